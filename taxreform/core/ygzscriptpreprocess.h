#pragma once
// Prepares the business tables copied into the regional special model for the province's scripts:
// mixed resources replaced by their components, the province's preprocessing statements run, and
// the trades the project uses listed in "ProjectTrade".
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QString>
#include <QStringList>

class YGZScriptPreprocess : public YGZProjectManagerBase {
public:
    YGZScriptPreprocess() = default;
    ~YGZScriptPreprocess() override;
    YGZProject *project() const override { return YGZProjectManagerBase::project(); }
    void setProject(YGZProject *project) override { YGZProjectManagerBase::setProject(project); }

    // The tables the preprocessing needs copied; empty without a preprocessing row.
    QStringList requiredTables() const;
    void exec();
    void expandMixedResources(const QString &table);
    void expandRecord(const KTBRecord &master, const KTBTable &table, const KTBTable &components);
    void runScripts();
    void fillProjectTrade();

private:
    KTBModel specialModel() const;
    KTBTable specialTable(const QString &name) const;
};
