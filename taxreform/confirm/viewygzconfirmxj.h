#pragma once
// The Xinjiang page: project category (left out when the trades allow none) and template; project
// rates from the province's rate file, trade rates from the regional tree.
#include "confirm/confirmframe.h"
#include <QStringList>
#include <QWidget>
#include <memory>

class YGZProject;

class ViewYGZConfirmXJ : public QWidget {
    Q_OBJECT
public:
    explicit ViewYGZConfirmXJ(QWidget *parent = nullptr);
    ~ViewYGZConfirmXJ() override;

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
    void loadRateFile();
    void writeRates();
    KTBModel rateModel;
    std::unique_ptr<ygzconfirm::ConfirmFrame> m_frame;
};
