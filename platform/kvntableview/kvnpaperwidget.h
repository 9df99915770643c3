#pragma once
// A paged sheet: one page on display, page buttons below it. Callers include
// "kvntableview/kvnpaperwidget.h".
#include "kvntableviewexport.h"

#include <QWidget>

class KVNTABLEVIEW_EXPORT KVNPaperWidget : public QWidget {
    Q_OBJECT
public:
    explicit KVNPaperWidget(QWidget *parent = nullptr);
    ~KVNPaperWidget() override;

    void setPageCount(int count);
    int pageCount() const { return m_pages; }
    // From 0.
    int curPageNo() const { return m_current; }
    void setCurPageNo(int page);

    QSize sizeHint() const override;

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect buttonRect(int page) const;

    int m_pages = 1;
    int m_current = 0;
};
