#pragma once
// The pop-up's progress strip: the flow bar of the main window, shown only for pricing jobs, in
// the pricing program's look while the program was started from there.
#include "flows/widgets/kmxprogressbar.h"

class KMXKCE5ProgressBar : public KMXProgressBar {
    Q_OBJECT
public:
    KMXKCE5ProgressBar(const QString &uuid, QWidget *parent = nullptr);

    void setMode(int type) override;

public Q_SLOTS:
    void slot_sendCalStepNum(const QString &uuid, int nStep, int nPercent) override;
    void slot_startGetTemplate(const QString &uuid) override;

private:
    void applyKceLook();
};
