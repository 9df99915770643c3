#pragma once
// The small 354 x 220 pop-up: a grey title strip with a close cross over a content area. It
// deletes itself once closed.
#include "kyjbasewindow.h"

class KMXPopupBaseWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXPopupBaseWidget(QWidget *parent = nullptr);
    ~KMXPopupBaseWidget() override;

    void setTitle(const QString &text);
    void setContentLayout(QLayout *layout);
    void setTitleFrameStyle(const QString &style);
    void setTitleLabelStyle(const QString &style);

    QPushButton *m_popCloseBtn = nullptr;
    QLabel *m_popTitleLabel = nullptr;
    QFrame *m_contentFrame = nullptr;
    QFrame *m_popTitleFrame = nullptr;
};
