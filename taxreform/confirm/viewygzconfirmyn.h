#pragma once
// The Yunnan page: the project location from the ratio catalogue, in catalogue-number order.
#include "confirm/confirmframe.h"
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmYN : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmYN(QWidget *parent = nullptr);
    ~ViewYGZConfirmYN() override;

    void setProject(YGZProject *project);
    void loadProjectInfo();
    bool checkInput();

Q_SIGNALS:
    void sig_finished();

protected Q_SLOTS:
    void onTextChanged(QString text);
    void onStart();

private:
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
