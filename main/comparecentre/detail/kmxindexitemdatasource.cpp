/*
 * Collects the names of a trade's quantity indices over the jobs of a comparison, each name once,
 * and sorts them by model order. load does all the work and has to run first; count and text just
 * read the list it leaves.
 */
#include "kmxindexitemdatasource.h"

#include "kmxcomparejobs.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

namespace {

// Takes, until none remain, the name of the smallest model order; on equal orders the one
// nearest the end of the list.
QStringList byModelOrder(QStringList left, int modelType)
{
    KCompareModelManager *model = KCompareModelManager::getInstance();
    QStringList sorted;
    while (!left.isEmpty()) {
        int best = 0;
        int bestOrder = model->getOrder(left.at(0), modelType);
        for (int i = 1; i < left.size(); ++i) {
            const int order = model->getOrder(left.at(i), modelType);
            // With <= a later name wins a tie: A, B, C with the orders 3, 1, 1 come out as C, B,
            // A.
            if (order <= bestOrder) {
                best = i;
                bestOrder = order;
            }
        }
        sorted << left.takeAt(best);
    }
    return sorted;
}

} // namespace

// ---- KMXQuantityIndexItemDataSource ----

void KMXQuantityIndexItemDataSource::load(const QString &windowId, const QString &trade)
{
    if (!kmxdetail::hasComparison(windowId))
        return;
    m_strWindowId = windowId;
    m_lstNames.clear();
    KCompareModelManager *model = KCompareModelManager::getInstance();
    for (const kmxdetail::Job &job : kmxdetail::jobsWithResults(windowId)) {
        // Belongs to the job, so the standard names below are looked up anew for each job.
        const int category = job.result->bqEstiStyle;
        const QList<KMatchResultChildRecord *> records = job.result->results;
        for (const KMatchResultChildRecord *record : records) {
            // Drops other model types and code lengths before the model is asked for any name.
            if (!record || record->modeltype != 2 || record->pbselementcode.size() != 6)
                continue;
            if (model->getTradeName(record->pbselementname, 2, 2) != trade)
                continue;
            const QString name = model->getStandElementName(record->pbselementname, 2, category);
            // Compares standard names, so an index found in several jobs is listed once.
            if (!m_lstNames.contains(name))
                m_lstNames << name;
        }
    }
    sortNames();
}

void KMXQuantityIndexItemDataSource::sortNames()
{
    m_lstNames = byModelOrder(m_lstNames, 2);
}

int KMXQuantityIndexItemDataSource::count()
{
    return m_lstNames.size();
}

QString KMXQuantityIndexItemDataSource::text(int i)
{
    // An index out of range gives an empty string.
    return m_lstNames.value(i);
}
