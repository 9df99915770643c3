#pragma once
// The progress list a page embeds: one row per file of its data source. The page reloads it when
// the files are known and refreshes a row when that file reports.
#include <QWidget>

class IKCompareProgressDataSource;
class KCompareProgressWidget;

namespace Ui {
class KCompareProgressView;
}

class KCompareProgressView : public QWidget {
    Q_OBJECT
public:
    KCompareProgressView(QWidget *parent, bool showTestBar);
    ~KCompareProgressView() override;

    void setDataSource(IKCompareProgressDataSource *source);
    void reload();
    // Nothing without a data source or for a row outside the list.
    void updateRow(int row);
    KCompareProgressWidget *progressWidget() const { return m_widget; }

public Q_SLOTS:
    void slot_onTest();

private:
    Ui::KCompareProgressView *m_ui;
    KCompareProgressWidget *m_widget;
};
