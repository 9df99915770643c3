#pragma once
// Page 1 of the civil-works flow window: the project facts of the check for the user to
// complete; its next step starts the extraction task with them.
#include "flows/widgets/kmxindexconfirmframe.h"

class KMXCalConfirmFrame : public KMXIndexConfirmFrame {
    Q_OBJECT
public:
    KMXCalConfirmFrame(const QString &uuid, QWidget *parent = nullptr);

    // Fills and builds the page from g_mapFloorFromExtractor; nothing for another uuid or a
    // project without check data.
    void setData(const QString &uuid) { showCheck(uuid); }
    QString categoryCode() const { return m_strCategoryCode; }

protected:
    QString rememberedCategory() const override;
    void watchParts() override;
    void recordChanges(const QString &name, const QString &floorText, const QString &underText) override;
    void keepCategory(const QString &code) override;
    void addAutoSave(QJsonObject &task) override;
    void recordStart(const QString &name, const QString &json) override;

private:
    QString m_strCategoryCode;
};
