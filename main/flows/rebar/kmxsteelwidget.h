#pragma once
// The window of one rebar index job: the library extracts, calculates and uploads, and the
// service's result page saves the project to the user's index library.
#include "flows/widgets/kmxindexjobwidget.h"

class KMXSteelConfirmFrame;

class KMXSteelWidget : public KMXIndexJobWidget {
    Q_OBJECT
public:
    KMXSteelWidget(const QString &uuid, QWidget *parent = nullptr);

    KMXSteelConfirmFrame *confirmFrame() const;

protected:
    QUrl resultAddress(const QString &uuid) const override;
    bool startedForThisFlow() const override;
    kflows::ExtractorErrorLook errorLook(int code) const override;
};

namespace kflows {
// Registers the rebar window with the calculation page.
void registerRebarWindow();
} // namespace kflows
