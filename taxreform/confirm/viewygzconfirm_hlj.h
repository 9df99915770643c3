#pragma once
// The Heilongjiang page: the nationwide page to the user; its start first appends every rate of
// the province's rate file.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirm_HLJ : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirm_HLJ(QWidget *parent = nullptr);
    ~ViewYGZConfirm_HLJ() override;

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
