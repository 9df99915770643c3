#pragma once
// The frameless window in which the main program runs a tax-reform conversion: it hosts the
// library's main view on the chosen pricing files and uploads each result with the project's key
// figures. It closes with the main window and deletes itself when finished.
#include "flows/valuation/kmxvaluationbasewidget.h"
#include "view/viewygzmain.h"

#include <QByteArray>
#include <QPointer>

class KMXYGZMainWidget : public KMXValuationBaseWidget, public IYGZDelegate {
    Q_OBJECT
public:
    // files: the pricing files joined by "|", handed to the library unchanged.
    KMXYGZMainWidget(QWidget *parent, const QString &files);
    ~KMXYGZMainWidget() override;

    void onResultReady(const QString &json) override;
    bool eventFilter(QObject *object, QEvent *event) override;

    ViewYGZMain *view() const { return m_view; }
    QObject *mainWindow() const { return m_main; }
    // The compact JSON the upload sends before compression.
    QByteArray uploadRecord(const QString &json) const;
    // Time-out of one upload, in milliseconds (30 s unless set).
    static void setUploadTimeout(int milliseconds);
    static int uploadTimeout();

    // Makes the tax reform a window kind of the calculation page.
    static void registerFlowWindow();
    // The size the window opens at on a screen of this free area: the widest result table whole,
    // within the screen.
    static QSize initialSize(const QSize &available);

Q_SIGNALS:
    // The chosen files gave nothing to convert and the user has read why: the window closes and
    // whoever opened it asks for other files.
    void sig_chooseFilesAgain();

public Q_SLOTS:
    void onCloseButtonClicked();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QPointer<ViewYGZMain> m_view;
    QPointer<QObject> m_main;
};
