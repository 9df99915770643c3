#pragma once
// The scrolling rows of a progress list. The rows belong to the content widget, which the
// scroll area owns and replaces on every rebuild.
#include <QList>
#include <QScrollArea>

class IKCompareProgressDataSource;
class KCompareProgressItem;
class QVBoxLayout;

class KCompareProgressWidget : public QScrollArea {
    Q_OBJECT
public:
    explicit KCompareProgressWidget(QWidget *parent = nullptr);

    void setDataSource(IKCompareProgressDataSource *source) { m_source = source; }
    IKCompareProgressDataSource *dataSource() const { return m_source; }
    const QList<KCompareProgressItem *> &rows() const { return m_rows; }
    void clearRows() { m_rows.clear(); }

    void rebuildRows();
    void fillRow(KCompareProgressItem *item, int row);

private:
    IKCompareProgressDataSource *m_source = nullptr;
    QVBoxLayout *m_layout = nullptr;
    QList<KCompareProgressItem *> m_rows;
};
