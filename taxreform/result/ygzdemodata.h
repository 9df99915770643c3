#pragma once
// The demonstration model "Data.KTB" of a province configuration folder: when the folder of the
// current project holds one, the result tabs show its ready-made tables.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QStringList>

class YGZDemoData : public YGZProjectManagerBase {
public:
    YGZDemoData();
    ~YGZDemoData() override;

    // Loads "Data.KTB" of the project's province folder; a project whose folder has none (or an
    // unreadable one) has no data, whatever an earlier project had.
    void setProject(YGZProject *project) override;
    bool hasData() const { return m_hasData; }
    KTBModel model() const { return m_model; }
    // The texts of the fourth and later fields of the first DB.ZJBF record.
    QStringList zjbfColumnTitles() const;

private:
    KTBModel m_model;
    bool m_hasData = false;
};
