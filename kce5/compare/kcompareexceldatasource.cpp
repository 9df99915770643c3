/*
 * Builds a workbook's columns from the jobs of one comparison window. The window's job table is
 * looked up once on construction and only borrowed; reload turns jobs into columns, and
 * matchOfColumn leads from a column back to its results.
 */
#include "compare/kcompareexceldatasource.h"

#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

KCompareExcelDatasource::KCompareExcelDatasource(const QString &windowId) : KCompareWorkbookSource("工程总造价")
{
    // With no global table or an unknown window id the pointer stays null, and reload and
    // matchOfColumn then do nothing.
    if (g_pMapCompareThreadData)
        m_pFileTable = g_pMapCompareThreadData->value(windowId, nullptr);
}

KCompareExcelDatasource::~KCompareExcelDatasource() = default;

KMatchResult *KCompareExcelDatasource::matchOfColumn(int column) const
{
    if (!m_pFileTable || column < 0 || column >= m_columns.size())
        return nullptr;
    KThreadData *data = m_pFileTable->value(m_columns.at(column), nullptr);
    return data ? data->matchResult : nullptr;
}

void KCompareExcelDatasource::reload()
{
    if (!m_pFileTable)
        return;
    startRows();
    // One column per project with results, in the order the projects were added, named by its job.
    const auto files = m_pFileTable->snapshot();
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        KMatchResult *match = it.value() ? it.value()->matchResult : nullptr;
        if (match && !match->results.isEmpty())
            addProject(match, it.key());
    }
    orderRows();
}
