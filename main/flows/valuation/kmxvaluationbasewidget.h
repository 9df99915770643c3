#pragma once
// The fixed-size base window of the flow windows (1002 x 704): a content frame for the derived
// window's pages above a 30-pixel footer with the "联系我们" and "意见反馈" links.
#include "widgets/kyjbasewindow.h"

class QFrame;
class QLayout;
class QPushButton;
class QVBoxLayout;

class KMXValuationBaseWidget : public KYJBaseWindow {
    Q_OBJECT
public:
    explicit KMXValuationBaseWidget(QWidget *parent = nullptr);
    ~KMXValuationBaseWidget() override;

    // Installs the derived window's layout on the content frame, without margins.
    void setContentLayout(QLayout *layout);
    void showMaxButton(bool show);
    void setFooterVisible(bool visible);

    QPushButton *m_touchmeBtn = nullptr;
    QPushButton *m_viewBtn = nullptr;
    QFrame *m_contentFrame = nullptr;
    QFrame *m_footerFrame = nullptr;
    QVBoxLayout *m_baseLayout = nullptr;

public Q_SLOTS:
    void slot_touchmeClicked();
    void slot_viewBtnClicked();
    // Keeps both links at the right end of the footer, whatever the window's size now.
    void slot_widgetZoom(bool maximised);

private:
    void initUi();
    void setStyleSheets();
};
