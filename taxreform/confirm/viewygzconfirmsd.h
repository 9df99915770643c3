#pragma once
// The Shandong page: category (required) and place from the ratio catalogue, turned into rates by the rate-file getter.
#include "confirm/confirmframe.h"
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmSD : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmSD(QWidget *parent = nullptr);
    ~ViewYGZConfirmSD() override;

    void setProject(YGZProject *project);
    void loadProjectInfo();
    bool checkInput();

Q_SIGNALS:
    void sig_finished();

protected Q_SLOTS:
    // The page's check, without touching the button.
    bool isValid();
    void onTextChanged(QString text);
    void onStart();

private:
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
