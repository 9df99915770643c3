#pragma once
// The nationwide page: the plain frame, for every province without a page of its own.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmCommon : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmCommon(QWidget *parent = nullptr);
    ~ViewYGZConfirmCommon() override;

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
