#pragma once
// The frameless window in which the main window's horizontal-comparison command runs the
// comparison window. It closes with the comparison, when its close button is confirmed, or with
// the main window, and deletes itself when closed.
#include "flows/valuation/kmxvaluationbasewidget.h"

#include <QPointer>
#include <QStringList>

class KDiffViewTest;

class KMXHXDBMainWidget : public KMXValuationBaseWidget {
    Q_OBJECT
public:
    explicit KMXHXDBMainWidget(QWidget *parent = nullptr);
    ~KMXHXDBMainWidget() override;

    void openFiles(const QStringList &paths);
    bool eventFilter(QObject *object, QEvent *event) override;

    KDiffViewTest *diffView() const { return m_diff; }
    QWidget *mainWindow() const { return m_main; }
    // The host belongs to no comparison of the centre: its id is empty.
    QString compareWinId() const { return QString(); }

    // Makes the comparison a window kind of the calculation page.
    static void registerFlowWindow();

public Q_SLOTS:
    void slot_closeWidget();
    void slot_closeWidget_md();

private:
    QPointer<KDiffViewTest> m_diff;
    QPointer<QWidget> m_main;
};
