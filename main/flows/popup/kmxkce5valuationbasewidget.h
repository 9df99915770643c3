#pragma once
// The base of the pop-up's flow window: the title "科尔万造价罗盘—计价指标计算", a content frame
// for the flow above a light bottom bar with the two links to the contact and feedback windows.
#include "kyjkce5basewindow.h"

class KMXKCE5ValuationBaseWidget : public KYJKCE5BaseWindow {
    Q_OBJECT
public:
    explicit KMXKCE5ValuationBaseWidget(QWidget *parent = nullptr);
    ~KMXKCE5ValuationBaseWidget() override;

    void setContentLayout(QLayout *layout);
    void setMaxButtonVisible(bool visible);

public Q_SLOTS:
    void slot_touchmeClicked();
    void slot_viewBtnClicked();
    void slot_widgetZoom(bool maximised);

public:
    QPushButton *m_touchmeBtn = nullptr;
    QPushButton *m_viewBtn = nullptr;
    QFrame *m_pageFrame = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
};
