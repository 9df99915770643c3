#pragma once
// Page 1 of the rebar flow window: the project facts of the check for the user to complete; its
// next step starts the extraction, index calculation and upload with them. Floor areas below 1
// show empty in the floor table.
#include "flows/widgets/kmxindexconfirmframe.h"

class KMXSteelConfirmFrame : public KMXIndexConfirmFrame {
    Q_OBJECT
public:
    KMXSteelConfirmFrame(const QString &uuid, QWidget *parent = nullptr);

    // Takes the floors of g_mapFloorFromExtractor and builds the page; nothing for another uuid
    // or a project without check data.
    void setCheckData(const QString &uuid) { showCheck(uuid); }

protected:
    QString rememberedCategory() const override;
    void watchParts() override;
    void recordChanges(const QString &name, const QString &floorText, const QString &underText) override;
    void keepCategory(const QString &code) override;
    void addAutoSave(QJsonObject &task) override;
    void recordStart(const QString &name, const QString &json) override;
};
