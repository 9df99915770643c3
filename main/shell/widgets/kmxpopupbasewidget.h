#pragma once
// The small 354 x 220 pop-up: a grey title strip with a close cross over a content area. It
// deletes itself once closed.
#include "kyjbasewindow.h"

namespace kshell {
// Fits what a pop-up's callers placed by hand into what the box shows of its content: a line
// too long for the box wraps, what follows it moves down and the box grows until its buttons
// clear the bottom edge.
void fitPopupContents(QWidget *box, QWidget *content);
} // namespace kshell

class KMXPopupBaseWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXPopupBaseWidget(QWidget *parent = nullptr);
    ~KMXPopupBaseWidget() override;

    void setTitle(const QString &text);
    void setContentLayout(QLayout *layout);
    void setTitleFrameStyle(const QString &style);
    void setTitleLabelStyle(const QString &style);

    // kshell::fitPopupContents over the content area; runs when the box is shown.
    void fitContents();

    QPushButton *m_popCloseBtn = nullptr;
    QLabel *m_popTitleLabel = nullptr;
    QFrame *m_contentFrame = nullptr;
    QFrame *m_popTitleFrame = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};
