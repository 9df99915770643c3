#pragma once
// The Chongqing page: category and location; every bid node's overhead rate is found in the
// ratio catalogue through the trade's mapper name, stored on the node and recorded in "TempRate".
#include "confirm/confirmframe.h"
#include "confirm/ygzratioselector.h"
#include "core/ygzproject.h"
#include <QWidget>
#include <memory>

class ViewYGZConfirmCQ : public QWidget, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit ViewYGZConfirmCQ(QWidget *parent = nullptr);
    ~ViewYGZConfirmCQ() override;

    void setProject(YGZProject *project) override;
    void loadProjectInfo();
    bool checkInput();
    const YGZRatioManagerQC &ratioManager() const { return m_manager; }

Q_SIGNALS:
    void sig_finished();

public Q_SLOTS:
    void onStart();

protected Q_SLOTS:
    void onTextChanged(QString text);

private:
    void writeRates();

    YGZRatioManagerQC m_manager;
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
