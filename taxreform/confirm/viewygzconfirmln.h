#pragma once
// The Liaoning page: location, division and category from the ratio catalogue.
#include "confirm/confirmframe.h"
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmLN : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmLN(QWidget *parent = nullptr);
    ~ViewYGZConfirmLN() override;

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
