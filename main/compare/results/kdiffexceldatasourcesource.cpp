// The part of the workbook's data source that reads the comparison window's data source; apart
// from the rest, so that the fuzz target builds the workbook without the window.
#include "kdiffexceldatasource.h"

#include "kdiffdatasource.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"

void KDiffExcelDatasource::setSource(KDiffDataSource *source)
{
    if (!source || source->controllers().isEmpty())
        return;
    KDiffDataSource::Rows projects;
    source->projectList(projects);
    QList<KMatchResult *> results;
    for (const std::vector<QString> &project : projects) {
        KCompareController *controller = source->controllers().value(project.at(0), nullptr);
        if (controller)
            results << controller->dataSource()->getMatchResult();
    }
    setMatchResults(results);
}
