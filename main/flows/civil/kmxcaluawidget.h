#pragma once
// The window of one civil-works index job; its result page is the service's examination page,
// from which the indices are saved to the user's index library.
#include "flows/widgets/kmxindexjobwidget.h"

class KMXCalConfirmFrame;

class KMXCaluaWidget : public KMXIndexJobWidget {
    Q_OBJECT
public:
    KMXCaluaWidget(const QString &uuid, QWidget *parent = nullptr);

    KMXCalConfirmFrame *confirmFrame() const;

protected:
    QUrl resultAddress(const QString &uuid) const override;
    bool startedForThisFlow() const override;
    kflows::ExtractorErrorLook errorLook(int code) const override;
};

namespace kflows {
// Registers the civil-works window with the calculation page (once).
void registerCivilWorksWindow();
} // namespace kflows
