/*
 * Feeds histograms from a comparison's match results, one bar per project. Both sources keep only
 * job ids and look the result up again at each read, so they hold no pointer to a result that may
 * have gone. The total-cost source collects its ids when it is made; the index source collects
 * them in selectIndex, which must therefore run before it has any bars.
 */
#include "kmxcomparehistogramsources.h"

#include "kmxcomparejobs.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kmatchresult.h"

namespace {

// The first quantity record of a project whose standard name is the index's.
const KMatchResultChildRecord *quantityRecord(const KMatchResult *result, const QString &index)
{
    // The result must not be null; value() checks that before calling.
    KCompareModelManager *model = KCompareModelManager::getInstance();
    for (const KMatchResultChildRecord *record : result->results) {
        // Null entries and records of another model type are passed over. The first match ends the
        // search, so later records with the same standard name are not read.
        if (!record || record->modeltype != 2)
            continue;
        if (model->getStandElementName(record->pbselementname, 2, result->bqEstiStyle) == index)
            return record;
    }
    return nullptr;
}

QStringList idsOf(const QList<kmxdetail::Job> &jobs)
{
    QStringList ids;
    for (const kmxdetail::Job &job : jobs)
        ids << job.id;
    return ids;
}

} // namespace

KMXHistogramCompareDataSource::KMXHistogramCompareDataSource(const QString &compareWinId)
    : m_strCompareWinId(compareWinId)
    , m_lstJobIds(idsOf(kmxdetail::jobsWithRecords(compareWinId)))
{
}

int KMXHistogramCompareDataSource::count()
{
    return m_lstJobIds.size();
}

QString KMXHistogramCompareDataSource::name(int i)
{
    // QStringList::value gives an empty id for an index out of range, where operator[] would be
    // invalid.
    const KMatchResult *result = kmxdetail::matchResultOf(m_strCompareWinId, m_lstJobIds.value(i));
    return result ? result->name : QString();
}

double KMXHistogramCompareDataSource::value(int i)
{
    const KMatchResult *result = kmxdetail::matchResultOf(m_strCompareWinId, m_lstJobIds.value(i));
    // A project without a result reads as -1, which keeps it apart from a price of 0.
    return result ? result->unitprice : -1;
}

QString KMXHistogramCompareDataSource::title()
{
    return QStringLiteral("工程总单方对比");
}

QString KMXHistogramCompareDataSource::unit()
{
    return QStringLiteral("（元/m2）");
}

KMXHistogramIndexDataSource::KMXHistogramIndexDataSource(const QString &compareWinId)
    : m_strCompareWinId(compareWinId)
{
}

int KMXHistogramIndexDataSource::count()
{
    return m_lstJobIds.size();
}

QString KMXHistogramIndexDataSource::name(int i)
{
    const KMatchResult *result = kmxdetail::matchResultOf(m_strCompareWinId, m_lstJobIds.value(i));
    return result ? result->name : QString();
}

double KMXHistogramIndexDataSource::value(int i)
{
    const KMatchResult *result = kmxdetail::matchResultOf(m_strCompareWinId, m_lstJobIds.value(i));
    if (!result)
        return -1;
    const KMatchResultChildRecord *record = quantityRecord(result, m_strIndexName);
    return record ? record->unitindex : -1;
}

QString KMXHistogramIndexDataSource::title()
{
    return m_strIndexName + QStringLiteral("单方含量对比");
}

QString KMXHistogramIndexDataSource::unit()
{
    // A unit of "m3" reads as "(m3)".
    return QLatin1Char('(') + m_strUnit + QLatin1Char(')');
}

void KMXHistogramIndexDataSource::selectIndex(const QString &name)
{
    m_strIndexName = name;
    // Cleared first, so that selecting a second index does not list the projects twice.
    m_lstJobIds.clear();
    for (const kmxdetail::Job &job : kmxdetail::jobsWithRecords(m_strCompareWinId)) {
        m_lstJobIds << job.id;
        // The last project added that has the index decides the unit.
        if (const KMatchResultChildRecord *record = quantityRecord(job.result, name))
            m_strUnit = record->unit;
    }
}
