#pragma once
// The Hebei page: the project location from the ratio catalogue; a location is required.
#include "confirm/confirmframe.h"
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmHB : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmHB(QWidget *parent = nullptr);
    ~ViewYGZConfirmHB() override;

    void setProject(YGZProject *project);
    void loadProjectInfo();
    bool checkInput();

Q_SIGNALS:
    void sig_finished();

private Q_SLOTS:
    void onTextChanged(QString text);
    void onStart();

private:
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
