#include "process/kpricingtablereader.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "ktb/ktbhandles.h"

#include <QSet>

namespace kce5 {

namespace {

const QString kDb = QStringLiteral("BusinessDB");
const QString kLabourUnit = QStringLiteral("工日");

KTBTable table(const KTBModel &model, const char *name)
{
    return model.findTable(kDb, QString::fromLatin1(name));
}

bool has(const KTBRecord &r, const QString &field) { return r.findField(field).isValid(); }

// A number, 0 when the value is invalid (testInvalid) or the field is absent (optional).
double number(const KTBRecord &r, const QString &field, bool testInvalid)
{
    if (testInvalid && r.isInvalid(field))
        return 0.0;
    return r.asFloat(field);
}

double numberIfPresent(const KTBRecord &r, const QString &field, bool testInvalid)
{
    return has(r, field) ? number(r, field, testInvalid) : 0.0;
}

QString textIfPresent(const KTBRecord &r, const QString &field, bool testInvalid)
{
    if (!has(r, field) || (testInvalid && r.isInvalid(field)))
        return QString();
    return r.asString(field);
}

template <class Hash, class Record>
bool insertIfAbsent(Hash &hash, Record *record)
{
    if (hash.contains(record->uuid)) {
        delete record;
        return false;
    }
    hash.insert(record->uuid, record);
    return true;
}

} // namespace

KReadRules indexFlowRules() { return KReadRules(); }

KReadRules compareFileRules()
{
    KReadRules rules;
    rules.specialBillPrefixes = true;
    rules.titleMembership = false;
    rules.compareValidity = true;
    rules.topNormTitleOwnDescription = true;
    rules.normTitleDescriptionValidity = true;
    return rules;
}

KReadRules compareStepRules()
{
    KReadRules rules;
    rules.titleMembership = false;
    rules.compareValidity = true;
    rules.normTitleDescriptionValidity = true;
    return rules;
}

KPricingTableReader::KPricingTableReader(KQueryKCEData *container, const KReadRules &rules)
    : m_container(container), m_rules(rules)
{
}

int KPricingTableReader::readBillItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName,
                                            KIdMap &titleIds, int &titleSeq)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "FBFX:BQItemTitle");
    if (t.isNull())
        return 0;
    // Parent IDs of this unit's titles, kept at their full width for the second pass.
    QList<QPair<KBQItemTitleRecord *, qint64>> children;
    const int n = t.recordCount();
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *title = new KBQItemTitleRecord;
        title->uuid = setCommonUuid();
        title->bidNodeUuid = bidNodeUuid;
        qint64 pid = -1;
        if (!r.isNull(QStringLiteral("PID"))) {
            pid = r.asInt64(QStringLiteral("PID"));
            title->parentTitleId = int(pid);
            title->description = r.asString(QStringLiteral("Description"));
        } else {
            title->rootSeq = titleSeq++;
            title->description = nodeName;
        }
        title->amount = r.asFloat(QStringLiteral("Amount"));
        const qint64 id = r.asInt64(QStringLiteral("BQItemTitleID"));
        const QString uuid = title->uuid;
        if (insertIfAbsent(m_container->billItemTitles, title)) {
            g_lstBQNormal.append(uuid);
            if (title->parentTitleId != -1)
                children.append({title, pid});
        }
        if (!titleIds.contains(id))
            titleIds.insert(id, uuid);
    }
    for (const auto &child : children) {
        const auto it = titleIds.constFind(child.second);
        if (it != titleIds.constEnd())
            child.first->parentTitleUuid = it.value();
    }
    return 0;
}

int KPricingTableReader::readBillItems(const KTBModel &model, const QString &bidNodeUuid, const KIdMap &titleIds)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "FBFX:BQItem");
    if (t.isNull())
        return -2;
    billItemIds.clear();
    QMap<QString, QString> special;
    if (m_rules.specialBillPrefixes)
        special = g_mapProjSpecialBQItem.snapshot();
    const int n = t.recordCount();
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *item = new KBQItemRecord;
        item->uuid = setCommonUuid();
        item->bidNodeUuid = bidNodeUuid;
        billItemIds.insert(r.asInt64(QStringLiteral("BQItemID")), item->uuid);
        const QString code = r.asString(QStringLiteral("Code"));
        item->code = code;
        if (m_rules.specialBillPrefixes) {
            // Ascending key order: the last (greatest) matching prefix wins.
            for (auto it = special.cbegin(); it != special.cend(); ++it)
                if (code.startsWith(it.key()))
                    item->code = it.value();
        } else if (has(r, QStringLiteral("AddiCode")) && !r.isNull(QStringLiteral("AddiCode"))) {
            item->code = r.asString(QStringLiteral("AddiCode")) + code;
        }
        item->unit = r.asString(QStringLiteral("Unit"));
        item->quantity = r.asFloat(QStringLiteral("Quantity"));
        item->amount = r.asFloat(QStringLiteral("Amount"));
        if (m_rules.titleMembership) {
            const auto title = titleIds.constFind(r.asInt64(QStringLiteral("BQItemTitleID")));
            if (title != titleIds.constEnd())
                m_container->bqItemsOfTitle[title.value()].append(item->uuid);
        }
        item->code9 = item->code.left(9);
        item->description = textIfPresent(r, QStringLiteral("Description"), false);
        item->spec = textIfPresent(r, QStringLiteral("Spec"), false);
        if (has(r, QStringLiteral("BQItemType")))
            item->bqItemType = int(r.asInt64(QStringLiteral("BQItemType")));
        if (has(r, QStringLiteral("Rate")))
            item->rate = r.asFloat(QStringLiteral("Rate"));
        insertIfAbsent(m_container->billItems, item);
    }
    return 0;
}

void KPricingTableReader::numberMeasureItems(qint64 parentId, const QString &prefix,
                                             const QHash<qint64, QList<KMeasureItemRecord *>> &children,
                                             QSet<qint64> &numbered)
{
    // An item that names itself or an ancestor as parent is numbered once, not forever.
    if (numbered.contains(parentId))
        return;
    numbered.insert(parentId);
    int k = 1;
    for (KMeasureItemRecord *child : children.value(parentId)) {
        child->levelCode = QStringLiteral("%1%2").arg(prefix).arg(k++, 3, 10, QLatin1Char('0'));
        numberMeasureItems(child->measureItemId, child->levelCode, children, numbered);
    }
}

int KPricingTableReader::readMeasureItems(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName,
                                          int unitCounter)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "CSXM:MeasureItem");
    if (t.isNull())
        return 0;
    auto *root = new KMeasureItemRecord;
    root->description = nodeName;
    root->bidNodeUuid = bidNodeUuid;
    root->parentId = -99;
    root->levelCode = QStringLiteral("%1").arg(unitCounter, 3, 10, QLatin1Char('0'));
    const QString rootLevel = root->levelCode;
    delete m_container->measureItems.value(root->uuid);
    m_container->measureItems.insert(root->uuid, root);

    QHash<qint64, QList<KMeasureItemRecord *>> children;
    const int n = t.recordCount();
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *item = new KMeasureItemRecord;
        item->amount = r.asFloat(QStringLiteral("Amount"));
        item->quantity = r.asFloat(QStringLiteral("Quantity"));
        item->normAmount = r.asFloat(QStringLiteral("NormAmount"));
        item->rate = r.asFloat(QStringLiteral("Rate"));
        item->code = r.asString(QStringLiteral("Code"));
        item->description = r.asString(QStringLiteral("Description"));
        item->bidNodeUuid = bidNodeUuid;
        item->unit = r.asString(QStringLiteral("unit")).toLower();
        item->measureItemId = int(r.asInt64(QStringLiteral("MeasureItemID")));
        const bool pidNull = r.isNull(QStringLiteral("PID"));
        if (has(r, QStringLiteral("Spec")) && !pidNull)
            item->spec = r.asString(QStringLiteral("Spec"));
        qint64 pid = -1;
        if (!pidNull) {
            pid = r.asInt64(QStringLiteral("PID"));
            item->parentId = int(pid);
        }
        // Keyed by the record's own uuid; a measure item replaces an entry of its key.
        KMeasureItemRecord *old = m_container->measureItems.value(item->uuid);
        if (old != item)
            delete old;
        m_container->measureItems.insert(item->uuid, item);
        children[pid].append(item);
    }
    QSet<qint64> numbered;
    numberMeasureItems(-1, rootLevel, children, numbered);
    return 0;
}

int KPricingTableReader::readResources(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "Resource");
    if (t.isNull())
        return -2;
    resourceIds.clear();
    const int n = t.recordCount();
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *res = new KResourceRecord;
        res->uuid = setCommonUuid();
        res->bidNodeUuid = bidNodeUuid;
        const qint64 resId = r.asInt64(QStringLiteral("ResID"));
        resourceIds.insert(resId, res->uuid);
        res->resId = QString::number(resId);
        res->costTypeId = int(r.asInt64(QStringLiteral("CostTypeID")));
        res->dbId = QString::number(r.asInt64(QStringLiteral("DBID")));
        res->dbItemId = QString::number(r.asInt64(QStringLiteral("DBItemID")));
        res->code = r.asString(QStringLiteral("Code"));
        res->unit = r.asString(QStringLiteral("Unit"));
        res->quantity = number(r, QStringLiteral("Quantity"), true);
        res->description = r.isInvalid(QStringLiteral("Description")) ? QString() : r.asString(QStringLiteral("Description"));
        res->marketRate = number(r, QStringLiteral("MarketRate"), true);
        const bool labour = res->unit.contains(kLabourUnit) && res->costTypeId == 1;
        const QString uuid = res->uuid;
        if (insertIfAbsent(m_container->resources, res) && labour && !m_container->labourResources.contains(uuid))
            m_container->labourResources.insert(uuid, res);
    }
    return 0;
}

void KPricingTableReader::readNormCommon(const KTBRecord &r, KNormalItemRecord *norm, bool fbfx)
{
    const auto res = resourceIds.constFind(r.asInt64(QStringLiteral("ResID")));
    if (res != resourceIds.constEnd())
        norm->resourceUuid = res.value();
    norm->dbId = QString::number(r.asInt64(QStringLiteral("DBID")));
    norm->dbItemId = QString::number(r.asInt64(QStringLiteral("DBItemID")));
    norm->code = r.asString(QStringLiteral("Code"));
    norm->unit = r.asString(QStringLiteral("Unit"));
    norm->quantity = number(r, QStringLiteral("Quantity"), true);
    if (fbfx)
        norm->amount = number(r, QStringLiteral("NormEquipmentAmount"), true) + number(r, QStringLiteral("NormAmount"), true) +
                       number(r, QStringLiteral("NormPrimaryMaterialAmount"), true);
    else
        norm->amount = number(r, QStringLiteral("Amount"), true);
    norm->specialCode = textIfPresent(r, QStringLiteral("_Code"), false);
    // The index flow tests the description of measure norms; the comparison forms that of bill norms.
    const bool descriptionTest = m_rules.compareValidity ? fbfx : !fbfx;
    norm->description = textIfPresent(r, QStringLiteral("Description"), descriptionTest);
    norm->rate = numberIfPresent(r, QStringLiteral("Rate"), true);
    const bool usageTest = fbfx || m_rules.compareValidity;
    norm->usage = numberIfPresent(r, QStringLiteral("Usage"), usageTest);
}

int KPricingTableReader::readNormItems(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable csxm = table(model, "CSXM:NormItem");
    if (csxm.isNull())
        return -2;
    csxmNormItemIds.clear();
    for (int i = 0, n = csxm.recordCount(); i < n; ++i) {
        const KTBRecord r = csxm.records(i);
        auto *norm = new KNormalItemRecord;
        norm->uuid = setCommonUuid();
        csxmNormItemIds.insert(r.asInt64(QStringLiteral("NormItemID")), norm->uuid);
        norm->bidNodeUuid = bidNodeUuid;
        norm->ownerKind = 2;
        const auto owner = measureItemIds.constFind(r.asInt64(QStringLiteral("MeasureItemID")));
        if (owner != measureItemIds.constEnd())
            norm->parentUuid = owner.value();
        readNormCommon(r, norm, false);
        insertIfAbsent(m_container->normItems, norm);
    }
    const KTBTable fbfx = table(model, "FBFX:NormItem");
    if (fbfx.isNull())
        return 0;
    fbfxNormItemIds.clear();
    for (int i = 0, n = fbfx.recordCount(); i < n; ++i) {
        const KTBRecord r = fbfx.records(i);
        auto *norm = new KNormalItemRecord;
        norm->uuid = setCommonUuid();
        fbfxNormItemIds.insert(r.asInt64(QStringLiteral("NormItemID")), norm->uuid);
        norm->bidNodeUuid = bidNodeUuid;
        norm->ownerKind = 1;
        if (has(r, QStringLiteral("BQItemID"))) {
            const auto owner = billItemIds.constFind(r.asInt64(QStringLiteral("BQItemID")));
            if (owner != billItemIds.constEnd()) {
                norm->parentUuid = owner.value();
                if (const KBQItemRecord *item = m_container->billItems.value(owner.value()))
                    norm->bqCode9 = item->code9;
            }
        }
        readNormCommon(r, norm, true);
        insertIfAbsent(m_container->normItems, norm);
    }
    return 0;
}

int KPricingTableReader::readDetailTable(const KTBTable &t, const QString &bidNodeUuid, bool fbfx)
{
    const KIdMap &norms = fbfx ? fbfxNormItemIds : csxmNormItemIds;
    // Quantity: the index flow tests it in bill details, the comparison forms in measure details;
    // the comparison forms read the bill detail amounts untested.
    const bool quantityTest = m_rules.compareValidity ? !fbfx : fbfx;
    const bool amountTest = !(m_rules.compareValidity && fbfx);
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *detail = new KLMMDetailRecord;
        detail->uuid = setCommonUuid();
        detail->bidNodeUuid = bidNodeUuid;
        const auto norm = norms.constFind(r.asInt64(QStringLiteral("NormItemID")));
        if (norm != norms.constEnd()) {
            detail->normItemUuid = norm.value();
            const KNormalItemRecord *item = m_container->normItems.value(norm.value());
            if (item && !item->bqCode9.isEmpty())
                detail->bqCode9 = item->bqCode9;
        }
        const auto res = resourceIds.constFind(r.asInt64(QStringLiteral("ResID")));
        if (res != resourceIds.constEnd())
            detail->resourceUuid = res.value();
        detail->quantity = number(r, QStringLiteral("Quantity"), quantityTest);
        detail->marketAmount = numberIfPresent(r, QStringLiteral("MarketAmount"), amountTest);
        detail->budgetAmount = numberIfPresent(r, QStringLiteral("BudgetAmount"), amountTest);
        detail->usage = numberIfPresent(r, QStringLiteral("Usage"), amountTest);
        if (const KResourceRecord *labour = m_container->labourResources.value(detail->resourceUuid)) {
            detail->isLabour = true;
            detail->labourRate = labour->marketRate;
        }
        const double quantity = detail->quantity;
        const QString resource = detail->resourceUuid;
        if (insertIfAbsent(m_container->lmmDetails, detail) && quantity > 0)
            m_container->detailQuantityByResource[resource] += quantity;
    }
    return 0;
}

int KPricingTableReader::readLmmDetails(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable csxm = table(model, "CSXM:LMMDetail");
    if (csxm.isNull())
        return -2;
    readDetailTable(csxm, bidNodeUuid, false);
    const KTBTable fbfx = table(model, "FBFX:LMMDetail");
    if (fbfx.isNull())
        return -2;
    readDetailTable(fbfx, bidNodeUuid, true);
    if (!m_container->detailQuantityByResource.isEmpty()) {
        for (KResourceRecord *res : qAsConst(m_container->resources))
            if (!res->unit.contains(kLabourUnit))
                res->detailQuantity = m_container->detailQuantityByResource.value(res->uuid);
    }
    return 0;
}

int KPricingTableReader::readSummaries(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable summary = table(model, "Summary");
    if (summary.isNull())
        return -2;
    QSet<QString> seen;
    for (int i = 0, n = summary.recordCount(); i < n; ++i) {
        const KTBRecord r = summary.records(i);
        auto *s = new KSummaryRecord;
        s->uuid = setCommonUuid();
        s->bidNodeUuid = bidNodeUuid;
        s->grossRateTypeId = r.asString(QStringLiteral("GrossRateTypeID"));
        seen.insert(s->grossRateTypeId);
        s->amount = number(r, QStringLiteral("Amount"), true);
        s->costCode = textIfPresent(r, QStringLiteral("CostCode"), false);
        s->description = textIfPresent(r, QStringLiteral("Description"), true);
        insertIfAbsent(m_container->summaries, s);
    }
    const KTBTable trade = table(model, "TradeSummary");
    if (trade.isNull())
        return 0;
    for (int i = 0, n = trade.recordCount(); i < n; ++i) {
        const KTBRecord r = trade.records(i);
        if (has(r, QStringLiteral("IsRefered"))) {
            if (m_rules.compareValidity && r.isInvalid(QStringLiteral("IsRefered")))
                continue;
            if (!r.asBoolean(QStringLiteral("IsRefered")))
                continue;
        }
        if (!has(r, QStringLiteral("SummaryDetail")) || r.isInvalid(QStringLiteral("SummaryDetail")))
            continue;
        const KTBTable nested = r.asTable(QStringLiteral("SummaryDetail"));
        QSet<QString> used;
        for (int j = 0, m = nested.recordCount(); j < m; ++j) {
            const KTBRecord d = nested.records(j);
            const QString type = d.asString(QStringLiteral("GrossRateTypeID"));
            if (seen.contains(type) || used.contains(type))
                continue;
            used.insert(type);
            auto *s = new KSummaryRecord;
            s->uuid = setCommonUuid();
            s->bidNodeUuid = bidNodeUuid;
            s->grossRateTypeId = type;
            s->amount = number(d, QStringLiteral("Amount"), true);
            insertIfAbsent(m_container->summaries, s);
        }
    }
    return 0;
}

int KPricingTableReader::readIndexInfo(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "ProjectIndexInfo");
    if (t.isNull())
        return 0;
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *info = new KIndexInfo;
        info->uuid = setCommonUuid();
        info->name = r.asString(QStringLiteral("Name"));
        info->bidNodeUuid = bidNodeUuid;
        info->indexInfoId = int(r.asInt64(QStringLiteral("ProjectIndexInfoID")));
        info->value = has(r, QStringLiteral("_Index_Value")) ? r.asString(QStringLiteral("_Index_Value"))
                                                            : r.asString(QStringLiteral("Index"));
        delete m_container->indexInfos.value(info->uuid);
        m_container->indexInfos.insert(info->uuid, info);
    }
    return 0;
}

int KPricingTableReader::readNormItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &bidNodeId,
                                            const QString &nodeName)
{
    if (!m_container)
        return 3;
    const KTBTable t = table(model, "FBFX:NormItemTitle");
    if (t.isNull())
        return 0;
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto *title = new KNormalItemTitleRecord;
        title->uuid = setCommonUuid();
        title->normItemTitleId = r.asString(QStringLiteral("NormItemTitleID"));
        title->bidNodeUuid = bidNodeUuid;
        title->bidNodeId = bidNodeId;
        const QString description = m_rules.normTitleDescriptionValidity
                                        ? textIfPresent(r, QStringLiteral("Description"), true)
                                        : r.asString(QStringLiteral("Description"));
        if (r.isNull(QStringLiteral("PID"))) {
            title->parentId = -1;
            title->description = m_rules.topNormTitleOwnDescription ? description : nodeName;
        } else {
            title->parentId = int(r.asInt64(QStringLiteral("PID")));
            title->description = description;
        }
        title->normAmount = number(r, QStringLiteral("NormAmount"), true) + number(r, QStringLiteral("NormEquipmentAmount"), true) +
                            number(r, QStringLiteral("NormPrimaryMaterialAmount"), true);
        insertIfAbsent(m_container->normItemTitles, title);
    }
    return 0;
}

QString projectInfoContent(const KTBModel &model, const QString &description, bool *found)
{
    if (found)
        *found = false;
    const KTBTable t = table(model, "ProjectInfo");
    if (t.isNull())
        return QString();
    const KTBRecord r = t.locate(QStringLiteral("Description"), description);
    if (r.isNull())
        return QString();
    if (found)
        *found = true;
    return r.asString(QStringLiteral("Content"));
}

} // namespace kce5
