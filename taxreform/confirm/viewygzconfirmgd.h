#pragma once
// The Guangdong page: the project category from the ratio catalogue, turned into rates by the rate-file getter.
#include "confirm/confirmframe.h"
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmGD : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmGD(QWidget *parent = nullptr);
    ~ViewYGZConfirmGD() override;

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
