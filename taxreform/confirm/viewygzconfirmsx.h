#pragma once
// The Shanxi page: the plain frame with its bands at fixed places.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmSX : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmSX(QWidget *parent = nullptr);
    ~ViewYGZConfirmSX() override;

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
