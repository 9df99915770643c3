#pragma once
// The Gansu page: project category and site class, turned into the rates of three rate files.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmGS : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmGS(QWidget *parent = nullptr);
    ~ViewYGZConfirmGS() override;

    void setProject(YGZProject *project);
    void loadProjectInfo();
    bool checkInput();
    QStringList projectCategories() const;

Q_SIGNALS:
    void sig_finished();

protected Q_SLOTS:
    void onTextChanged(QString text);
    void onStart();

private:
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
