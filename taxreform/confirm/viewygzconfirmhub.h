#pragma once
// The Hubei page: place and type; the place sets the calculation method, and every rate of the
// province's rate file is appended.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmHUB : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmHUB(QWidget *parent = nullptr);
    ~ViewYGZConfirmHUB() override;

    void setProject(YGZProject *project);
    void loadProjectInfo();
    bool checkInput();

Q_SIGNALS:
    void sig_finished();

protected Q_SLOTS:
    void onTextChanged(QString text);
    void onStart();

private:
    void writeCalculationMethod();
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
