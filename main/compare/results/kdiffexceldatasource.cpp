#include "kdiffexceldatasource.h"

#include "global/kmatchresult.h"

KDiffExcelDatasource::KDiffExcelDatasource() : KCompareWorkbookSource("总平米造价") {}

KMatchResult *KDiffExcelDatasource::matchOfColumn(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return nullptr;
    return m_matchResults.value(m_columns.at(column).toInt(), nullptr);
}

void KDiffExcelDatasource::reload()
{
    if (m_matchResults.isEmpty())
        return;
    startRows();
    // A column per project with results, named by its place in the list.
    for (int index = 0; index < m_matchResults.size(); ++index) {
        KMatchResult *match = m_matchResults.at(index);
        if (match && !match->results.isEmpty())
            addProject(match, QString::number(index));
    }
    orderRows();
}
