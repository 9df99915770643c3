/*
 * Turns the tables of one opened pricing model into records of a shared query container. Rows
 * refer to each other by numeric IDs, so the read methods keep maps from those IDs to the uuids
 * they hand out, and later methods use the maps to link norms and details to bill items and
 * resources. That makes the call order part of the contract: titles, bill items, resources, norms,
 * then details, all for the same unit. A result of 3 means no container, -2 an absent table that
 * the caller has to judge, and 0 success. The rules given at construction select between the index
 * flow and two forms of comparison.
 */
#include "process/kpricingtablereader.h"
#include "kvncommon/kvnfiguretext.h"

#include "process/kfilefaults.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "ktb/ktbhandles.h"

#include <QSet>

#include <memory>
#include <utility>

namespace kce5 {

namespace {

const QString kDb = QStringLiteral("BusinessDB");
const QString kLabourUnit = QStringLiteral("工日");

// Gives a null table when the model has none of that name; callers test isNull before they read.
KTBTable table(const KTBModel &model, const char *name)
{
    return model.findTable(kDb, QString::fromLatin1(name));
}

// Fields are read by position, found once per table (-1 for an absent field): every record of a
// table shares its schema, and finding each name again for every record was most of the reading.
// A required field that is absent raises at its first read, as reading it by name did.
int column(const KTBTable &t, const char *name) { return t.fieldIndex(QString::fromLatin1(name)); }

// A number, 0 when the value is invalid (testInvalid) or the field is absent (optional).
double number(const KTBRecord &r, int field, bool testInvalid)
{
    if (testInvalid && r.isInvalidOf(field))
        return 0.0;
    return r.asFloatOf(field);
}

// The position is tested first, so a table without the field never has it read by -1.
double numberIfPresent(const KTBRecord &r, int field, bool testInvalid)
{
    return field >= 0 ? number(r, field, testInvalid) : 0.0;
}

QString textIfPresent(const KTBRecord &r, int field, bool testInvalid)
{
    if (field < 0 || (testInvalid && r.isInvalidOf(field)))
        return QString();
    return r.asStringOf(field);
}

// One lookup of the key: a large job's hashes hold hundreds of thousands of records, and finding
// the key a second time to insert it was a good part of the reading.
template <class Hash, class Record>
bool insertIfAbsent(Hash &hash, std::unique_ptr<Record> record)
{
    // The lookup creates an empty slot for a new key, so a null slot means the key was absent.
    // When the slot is taken, the record passed in is destroyed as the call ends. Callers
    // therefore copy what they still need beforehand and use their raw pointer only after a true
    // result.
    auto &slot = hash[record->uuid];
    if (slot)
        return false;
    slot = record.release();
    return true;
}

} // namespace

KReadRules indexFlowRules() { return KReadRules(); }

// Beyond what compareStepRules sets, bill codes are replaced by special prefix and top norm titles
// keep their own description.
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

// Leaves the special prefixes and the top norm title's description at their defaults. Otherwise it
// sets the same rules as compareFileRules.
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

// The name is stored before the lookup, so an error raised by the lookup or by the reading after
// it can be tied to this table.
KTBTable KPricingTableReader::take(const KTBModel &model, const char *name)
{
    m_table = QString::fromLatin1(name);
    return table(model, name);
}

// Works in two passes because a title may come before its parent in the table: the first makes the
// records and fills titleIds, the second sets the parent uuids. titleSeq belongs to the caller and
// runs on from unit to unit, so if the first unit has one root with number 1, the root of the next
// unit gets 2.
int KPricingTableReader::readBillItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName,
                                            KIdMap &titleIds, int &titleSeq)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "FBFX:BQItemTitle");
    if (t.isNull())
        return 0;
    // Parent IDs of this unit's titles, kept at their full width for the second pass.
    QList<QPair<KBQItemTitleRecord *, qint64>> children;
    const int cPid = column(t, "PID"), cDescription = column(t, "Description"), cAmount = column(t, "Amount"),
              cId = column(t, "BQItemTitleID");
    const int n = t.recordCount();
    // Description is not among these checks. Root rows take the node name instead, so a table of
    // root rows alone is read without that field.
    needField(t, "FBFX:BQItemTitle", cPid, "PID");
    needField(t, "FBFX:BQItemTitle", cAmount, "Amount");
    needField(t, "FBFX:BQItemTitle", cId, "BQItemTitleID");
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto titleOwned = std::make_unique<KBQItemTitleRecord>();
        auto *title = titleOwned.get();
        title->uuid = setCommonUuid();
        title->bidNodeUuid = bidNodeUuid;
        qint64 pid = -1;
        // A null PID marks a root title. It gets the next sequence number and carries the name of
        // the unit's node.
        if (!r.isNullOf(cPid)) {
            pid = r.asInt64Of(cPid);
            title->parentTitleId = int(pid);
            title->description = r.asStringOf(cDescription);
        } else {
            title->rootSeq = titleSeq++;
            title->description = nodeName;
        }
        title->amount = r.asFloatOf(cAmount);
        const qint64 id = r.asInt64Of(cId);
        // Copied before the record is handed over, because a refused record is destroyed and
        // titleIds still needs the uuid.
        const QString uuid = title->uuid;
        if (insertIfAbsent(m_container->billItemTitles, std::move(titleOwned))) {
            g_lstBQNormal.append(uuid);
            if (title->parentTitleId != -1)
                children.append({title, pid});
        }
        // When an ID occurs twice, the first row keeps it, so children attach to the first title.
        if (!titleIds.contains(id))
            titleIds.insert(id, uuid);
    }
    // A parent ID that matches no title leaves the child without a parent uuid; it is not an
    // error.
    for (const auto &child : children) {
        const auto it = titleIds.constFind(child.second);
        if (it != titleIds.constEnd())
            child.first->parentTitleUuid = it.value();
    }
    return 0;
}

// Besides the records this fills billItemIds and m_billCode9, which readNormItems needs to tie
// norms to their bill items. titleIds has to come from readBillItemTitles for the same unit.
int KPricingTableReader::readBillItems(const KTBModel &model, const QString &bidNodeUuid, const KIdMap &titleIds)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "FBFX:BQItem");
    if (t.isNull())
        return -2;
    // The IDs hold within one unit. Entries left from the unit before would tie this unit's norms
    // to foreign bill items.
    billItemIds.clear();
    m_billCode9.clear();
    QMap<QString, QString> special;
    // Taken once before the rows, so that the whole table is matched against the same prefixes.
    if (m_rules.specialBillPrefixes)
        special = g_mapProjSpecialBQItem.snapshot();
    const int cId = column(t, "BQItemID"), cCode = column(t, "Code"), cAddiCode = column(t, "AddiCode"),
              cUnit = column(t, "Unit"), cQuantity = column(t, "Quantity"), cAmount = column(t, "Amount"),
              cTitleId = column(t, "BQItemTitleID"), cDescription = column(t, "Description"), cSpec = column(t, "Spec"),
              cType = column(t, "BQItemType"), cRate = column(t, "Rate");
    for (const auto &f : {std::make_pair(cId, "BQItemID"), std::make_pair(cCode, "Code"), std::make_pair(cUnit, "Unit"),
                          std::make_pair(cQuantity, "Quantity"), std::make_pair(cAmount, "Amount")})
        needField(t, "FBFX:BQItem", f.first, f.second);
    // The title ID is demanded only under the rule that reads it.
    if (m_rules.titleMembership)
        needField(t, "FBFX:BQItem", cTitleId, "BQItemTitleID");
    const int n = t.recordCount();
    // The ID maps are only looked up: sized once instead of growing through every doubling.
    billItemIds.reserve(n);
    m_billCode9.reserve(n);
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto itemOwned = std::make_unique<KBQItemRecord>();
        auto *item = itemOwned.get();
        item->uuid = setCommonUuid();
        item->bidNodeUuid = bidNodeUuid;
        const qint64 id = r.asInt64Of(cId);
        // A repeated ID is overwritten here, so the last row wins, unlike the titles, where the
        // first one does.
        billItemIds.insert(id, item->uuid);
        const QString code = r.asStringOf(cCode);
        item->code = code;
        // The test always uses the code as read, not one already replaced. With the keys "01" and
        // "0101", the code "010101" matches both; "0101" sorts later, so its value becomes the
        // whole code.
        if (m_rules.specialBillPrefixes) {
            // Ascending key order: the last (greatest) matching prefix wins.
            for (auto it = special.cbegin(); it != special.cend(); ++it)
                if (code.startsWith(it.key()))
                    item->code = it.value();
        } else if (cAddiCode >= 0 && !r.isNullOf(cAddiCode)) {
            // The additional code goes in front: "A" and "010101001" make "A010101001".
            item->code = r.asStringOf(cAddiCode) + code;
        }
        item->unit = r.asStringOf(cUnit);
        item->quantity = r.asFloatOf(cQuantity);
        item->amount = r.asFloatOf(cAmount);
        // Keeps, for each title, the uuids of its items in table order. An item whose title ID is
        // unknown is kept as a record but joins no list.
        if (m_rules.titleMembership) {
            const auto title = titleIds.constFind(r.asInt64Of(cTitleId));
            if (title != titleIds.constEnd())
                m_container->bqItemsOfTitle[title.value()].append(item->uuid);
        }
        // Taken from the final code, after any replacement or added prefix: "A010101001" gives
        // "A01010100". A code shorter than nine characters is kept whole.
        item->code9 = item->code.left(9);
        item->description = textIfPresent(r, cDescription, false);
        item->spec = textIfPresent(r, cSpec, false);
        // Type and rate are optional; without the field the record keeps its initial value.
        if (cType >= 0)
            item->bqItemType = int(r.asInt64Of(cType));
        if (cRate >= 0)
            item->rate = r.asFloatOf(cRate);
        const QString uuid = item->uuid;
        // Copied before the handover. If the uuid was already present, the new item is gone and
        // the code of the stored item is used, so the map always agrees with the container.
        QString code9 = item->code9;
        if (!insertIfAbsent(m_container->billItems, std::move(itemOwned)))
            code9 = m_container->billItems.value(uuid)->code9;
        m_billCode9.insert(id, code9);
    }
    return 0;
}

// Gives the children of one parent their level codes, depth first and in table order, by adding a
// three-digit number to the parent's code. Under the prefix "002" the second child gets "002002",
// and its own first child "002002001". Three digits are a minimum width: the thousandth sibling
// gets "1000".
void KPricingTableReader::numberMeasureItems(qint64 parentId, const QString &prefix,
                                             const QHash<qint64, QList<KMeasureItemRecord *>> &children,
                                             QSet<qint64> &numbered)
{
    // An item that names itself or an ancestor as parent is numbered once, not forever.
    if (numbered.contains(parentId))
        return;
    // The set holds parent IDs, not items. If two items share an ID, their common children are
    // numbered under the first one only.
    numbered.insert(parentId);
    int k = 1;
    for (KMeasureItemRecord *child : children.value(parentId)) {
        child->levelCode = QStringLiteral("%1%2").arg(prefix).arg(k++, 3, 10, QLatin1Char('0'));
        numberMeasureItems(child->measureItemId, child->levelCode, children, numbered);
    }
}

// Adds one root record standing for the unit itself, then a record for each row, and numbers them
// at the end. A unit without this table gets no root either.
int KPricingTableReader::readMeasureItems(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName,
                                          int unitCounter)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "CSXM:MeasureItem");
    if (t.isNull())
        return 0;
    auto rootOwned = std::make_unique<KMeasureItemRecord>();
    auto *root = rootOwned.get();
    root->description = nodeName;
    root->bidNodeUuid = bidNodeUuid;
    // Sets the root apart from the top rows, whose parent ID is looked up as -1.
    root->parentId = -99;
    // The unit counter padded to three digits, so unit 7 starts its codes with "007".
    root->levelCode = QStringLiteral("%1").arg(unitCounter, 3, 10, QLatin1Char('0'));
    const QString rootLevel = root->levelCode;
    delete m_container->measureItems.value(root->uuid);
    m_container->measureItems.insert(root->uuid, rootOwned.release());

    QHash<qint64, QList<KMeasureItemRecord *>> children;
    const int cAmount = column(t, "Amount"), cQuantity = column(t, "Quantity"), cNormAmount = column(t, "NormAmount"),
              cRate = column(t, "Rate"), cCode = column(t, "Code"), cDescription = column(t, "Description"),
              cUnit = column(t, "unit"), cId = column(t, "MeasureItemID"), cPid = column(t, "PID"),
              cSpec = column(t, "Spec");
    const int n = t.recordCount();
    for (const auto &f : {std::make_pair(cAmount, "Amount"), std::make_pair(cQuantity, "Quantity"),
                          std::make_pair(cNormAmount, "NormAmount"), std::make_pair(cRate, "Rate"), std::make_pair(cCode, "Code"),
                          std::make_pair(cDescription, "Description"), std::make_pair(cUnit, "unit"),
                          std::make_pair(cId, "MeasureItemID"), std::make_pair(cPid, "PID")})
        needField(t, "CSXM:MeasureItem", f.first, f.second);
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto itemOwned = std::make_unique<KMeasureItemRecord>();
        auto *item = itemOwned.get();
        item->amount = r.asFloatOf(cAmount);
        item->quantity = r.asFloatOf(cQuantity);
        item->normAmount = r.asFloatOf(cNormAmount);
        item->rate = r.asFloatOf(cRate);
        item->code = r.asStringOf(cCode);
        item->description = r.asStringOf(cDescription);
        item->bidNodeUuid = bidNodeUuid;
        // Units are stored in lower case here, so "M2" becomes "m2"; bill items, resources and
        // norms keep theirs as written.
        item->unit = r.asStringOf(cUnit).toLower();
        item->measureItemId = int(r.asInt64Of(cId));
        // A null PID marks a top row, and such a row does not take over its Spec even where the
        // field exists.
        const bool pidNull = r.isNullOf(cPid);
        if (cSpec >= 0 && !pidNull)
            item->spec = r.asStringOf(cSpec);
        // Top rows gather under -1, the key at which the numbering starts. The map uses the
        // full-width ID, while the record holds it as an int.
        qint64 pid = -1;
        if (!pidNull) {
            pid = r.asInt64Of(cPid);
            item->parentId = int(pid);
        }
        // Keyed by the record's own uuid; a measure item replaces an entry of its key.
        KMeasureItemRecord *old = m_container->measureItems.value(item->uuid);
        if (old != item)
            delete old;
        m_container->measureItems.insert(item->uuid, itemOwned.release());
        children[pid].append(item);
    }
    QSet<qint64> numbered;
    // Runs after the loop because a child may stand before its parent in the table. Items that
    // cannot be reached from a top row get no level code.
    numberMeasureItems(-1, rootLevel, children, numbered);
    return 0;
}

// Has to run before the norms and details, which find their resource through resourceIds. It also
// collects the labour resources, from which the details take their rate.
int KPricingTableReader::readResources(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "Resource");
    if (t.isNull())
        return -2;
    // Resource IDs belong to one unit, so the map starts afresh for each resource table.
    resourceIds.clear();
    const int cId = column(t, "ResID"), cCostType = column(t, "CostTypeID"), cDbId = column(t, "DBID"),
              cDbItemId = column(t, "DBItemID"), cCode = column(t, "Code"), cUnit = column(t, "Unit"),
              cQuantity = column(t, "Quantity"), cDescription = column(t, "Description"),
              cMarketRate = column(t, "MarketRate");
    for (const auto &f : {std::make_pair(cId, "ResID"), std::make_pair(cCostType, "CostTypeID"), std::make_pair(cDbId, "DBID"),
                          std::make_pair(cDbItemId, "DBItemID"), std::make_pair(cCode, "Code"), std::make_pair(cUnit, "Unit"),
                          std::make_pair(cQuantity, "Quantity"), std::make_pair(cDescription, "Description"),
                          std::make_pair(cMarketRate, "MarketRate")})
        needField(t, "Resource", f.first, f.second);
    const int n = t.recordCount();
    resourceIds.reserve(n);
    for (int i = 0; i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto resOwned = std::make_unique<KResourceRecord>();
        auto *res = resOwned.get();
        res->uuid = setCommonUuid();
        res->bidNodeUuid = bidNodeUuid;
        const qint64 resId = r.asInt64Of(cId);
        resourceIds.insert(resId, res->uuid);
        res->resId = QString::number(resId);
        res->costTypeId = int(r.asInt64Of(cCostType));
        res->dbId = QString::number(r.asInt64Of(cDbId));
        res->dbItemId = QString::number(r.asInt64Of(cDbItemId));
        res->code = r.asStringOf(cCode);
        res->unit = r.asStringOf(cUnit);
        // An invalid quantity or market rate counts as 0 instead of being read.
        res->quantity = number(r, cQuantity, true);
        res->description = r.isInvalidOf(cDescription) ? QString() : r.asStringOf(cDescription);
        res->marketRate = number(r, cMarketRate, true);
        // Both conditions are needed: a resource measured in work days but of another cost type is
        // not labour, nor is one of cost type 1 in another unit.
        const bool labour = res->unit.contains(kLabourUnit) && res->costTypeId == 1;
        const QString uuid = res->uuid;
        // The insertion is tested first because res may be used only once the container has
        // accepted the record. labourResources then holds the same pointer as resources, so the
        // record must be freed through one of them only.
        if (insertIfAbsent(m_container->resources, std::move(resOwned)) && labour && !m_container->labourResources.contains(uuid))
            m_container->labourResources.insert(uuid, res);
    }
    return 0;
}

// Field positions of one norm table, found once for all its rows. The bill and the measure table
// share this layout and differ in the owner field and in the fields that make up the amount.
struct KPricingTableReader::NormColumns {
    explicit NormColumns(const KTBTable &t, bool fbfx)
        : id(column(t, "NormItemID")), owner(column(t, fbfx ? "BQItemID" : "MeasureItemID")), resId(column(t, "ResID")),
          dbId(column(t, "DBID")), dbItemId(column(t, "DBItemID")), code(column(t, "Code")), unit(column(t, "Unit")),
          quantity(column(t, "Quantity")), equipment(column(t, "NormEquipmentAmount")),
          normAmount(column(t, "NormAmount")), material(column(t, "NormPrimaryMaterialAmount")),
          amount(column(t, "Amount")), specialCode(column(t, "_Code")), description(column(t, "Description")),
          rate(column(t, "Rate")), usage(column(t, "Usage"))
    {
    }
    int id, owner, resId, dbId, dbItemId, code, unit, quantity, equipment, normAmount, material, amount, specialCode,
        description, rate, usage;
    // The fields read for every norm; a bill norm's owner is optional.
    void require(const KTBTable &t, const char *table, bool fbfx) const
    {
        for (const auto &f : {std::make_pair(id, "NormItemID"), std::make_pair(resId, "ResID"), std::make_pair(dbId, "DBID"),
                              std::make_pair(dbItemId, "DBItemID"), std::make_pair(code, "Code"), std::make_pair(unit, "Unit"),
                              std::make_pair(quantity, "Quantity")})
            needField(t, table, f.first, f.second);
        // The amount of a bill norm is made from three fields, that of a measure norm is read from
        // one, so each kind demands only its own.
        if (fbfx) {
            needField(t, table, equipment, "NormEquipmentAmount");
            needField(t, table, normAmount, "NormAmount");
            needField(t, table, material, "NormPrimaryMaterialAmount");
        } else {
            needField(t, table, owner, "MeasureItemID");
            needField(t, table, amount, "Amount");
        }
    }
    // Database ids repeat from norm to norm: their text is made again only when the id changes.
    struct NumberText {
        qint64 value = 0;
        QString text;
        const QString &of(qint64 v)
        {
            // The null test covers the first call: value starts at 0, so an ID of 0 would
            // otherwise pass as already converted. For the IDs 5, 5, 7 the text is made twice.
            if (text.isNull() || v != value) {
                value = v;
                text = QString::number(v);
            }
            // The reference points at the cached text, which changes with the next different ID,
            // so callers must copy it, as the norm records do.
            return text;
        }
    } dbIdText, dbItemIdText;
};

// Fills what both kinds of norm have in common; uuid, owner and kind are set by the caller. The
// columns are passed as non-const because their text caches change. An unknown resource ID leaves
// resourceUuid unset.
void KPricingTableReader::readNormCommon(const KTBRecord &r, NormColumns &c, KNormalItemRecord *norm, bool fbfx)
{
    const auto res = resourceIds.constFind(r.asInt64Of(c.resId));
    if (res != resourceIds.constEnd())
        norm->resourceUuid = res.value();
    norm->dbId = c.dbIdText.of(r.asInt64Of(c.dbId));
    norm->dbItemId = c.dbItemIdText.of(r.asInt64Of(c.dbItemId));
    norm->code = r.asStringOf(c.code);
    norm->unit = r.asStringOf(c.unit);
    norm->quantity = number(r, c.quantity, true);
    // An invalid part counts as 0, so one unusable field does not spoil the total of the other
    // two.
    if (fbfx)
        norm->amount = figureTotal(number(r, c.equipment, true), number(r, c.normAmount, true), number(r, c.material, true));
    else
        norm->amount = number(r, c.amount, true);
    norm->specialCode = textIfPresent(r, c.specialCode, false);
    // The index flow tests the description of measure norms; the comparison forms that of bill norms.
    const bool descriptionTest = m_rules.compareValidity ? fbfx : !fbfx;
    norm->description = textIfPresent(r, c.description, descriptionTest);
    norm->rate = numberIfPresent(r, c.rate, true);
    // Usage is read untested in one case only, that of measure norms in the index flow.
    const bool usageTest = fbfx || m_rules.compareValidity;
    norm->usage = numberIfPresent(r, c.usage, usageTest);
}

// Reads the measure norms first, then the bill norms, and keeps a separate ID map for each because
// the detail tables refer to them separately. Owners and resources are looked up in maps filled by
// the earlier readers of the same unit.
int KPricingTableReader::readNormItems(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable csxm = take(model, "CSXM:NormItem");
    if (csxm.isNull())
        return -2;
    csxmNormItemIds.clear();
    NormColumns measure(csxm, false);
    measure.require(csxm, "CSXM:NormItem", false);
    csxmNormItemIds.reserve(csxm.recordCount());
    for (int i = 0, n = csxm.recordCount(); i < n; ++i) {
        const KTBRecord r = csxm.records(i);
        auto normOwned = std::make_unique<KNormalItemRecord>();
        auto *norm = normOwned.get();
        norm->uuid = setCommonUuid();
        csxmNormItemIds.insert(r.asInt64Of(measure.id), norm->uuid);
        norm->bidNodeUuid = bidNodeUuid;
        // The kind tells whose uuid parentUuid is meant to hold: 2 for a measure item, 1 for a
        // bill item.
        norm->ownerKind = 2;
        const auto owner = measureItemIds.constFind(r.asInt64Of(measure.owner));
        if (owner != measureItemIds.constEnd())
            norm->parentUuid = owner.value();
        readNormCommon(r, measure, norm, false);
        insertIfAbsent(m_container->normItems, std::move(normOwned));
    }
    // A unit may lack bill norms: the absent table ends the reading with success, and the measure
    // norms stay.
    const KTBTable fbfx = take(model, "FBFX:NormItem");
    if (fbfx.isNull())
        return 0;
    fbfxNormItemIds.clear();
    m_fbfxNormCode9.clear();
    NormColumns bill(fbfx, true);
    bill.require(fbfx, "FBFX:NormItem", true);
    fbfxNormItemIds.reserve(fbfx.recordCount());
    m_fbfxNormCode9.reserve(fbfx.recordCount());
    for (int i = 0, n = fbfx.recordCount(); i < n; ++i) {
        const KTBRecord r = fbfx.records(i);
        auto normOwned = std::make_unique<KNormalItemRecord>();
        auto *norm = normOwned.get();
        norm->uuid = setCommonUuid();
        const qint64 id = r.asInt64Of(bill.id);
        fbfxNormItemIds.insert(id, norm->uuid);
        norm->bidNodeUuid = bidNodeUuid;
        norm->ownerKind = 1;
        // Without an owner field the bill norms are still read, only without a parent or bill
        // code.
        if (bill.owner >= 0) {
            const qint64 ownerId = r.asInt64Of(bill.owner);
            const auto owner = billItemIds.constFind(ownerId);
            if (owner != billItemIds.constEnd()) {
                norm->parentUuid = owner.value();
                // Filled in the same loop as billItemIds, so an ID found there has its code here
                // too. A norm with BQItemID 12 gets the uuid and the nine-character code of bill
                // item 12.
                norm->bqCode9 = m_billCode9.value(ownerId);
            }
        }
        readNormCommon(r, bill, norm, true);
        const QString uuid = norm->uuid;
        // As with bill items, the code is copied before the handover and taken from the stored
        // norm if the new one was refused. The details read it from m_fbfxNormCode9.
        QString code9 = norm->bqCode9;
        if (!insertIfAbsent(m_container->normItems, std::move(normOwned)))
            code9 = m_container->normItems.value(uuid)->bqCode9;
        m_fbfxNormCode9.insert(id, code9);
    }
    return 0;
}

// Reads one detail table, of bill norms or of measure norms, and links each row to its norm and
// resource. Norms and resources of the unit must have been read before; a row whose IDs are
// unknown is still kept, without the link.
int KPricingTableReader::readDetailTable(const KTBTable &t, const QString &bidNodeUuid, bool fbfx)
{
    // Each detail table searches only its own norms, so an ID used in both norm tables cannot link
    // a detail to the wrong kind.
    const KIdMap &norms = fbfx ? fbfxNormItemIds : csxmNormItemIds;
    // Quantity: the index flow tests it in bill details, the comparison forms in measure details;
    // the comparison forms read the bill detail amounts untested.
    const bool quantityTest = m_rules.compareValidity ? !fbfx : fbfx;
    const bool amountTest = !(m_rules.compareValidity && fbfx);
    const int cNorm = column(t, "NormItemID"), cRes = column(t, "ResID"), cQuantity = column(t, "Quantity"),
              cMarket = column(t, "MarketAmount"), cBudget = column(t, "BudgetAmount"), cUsage = column(t, "Usage");
    const char *const name = fbfx ? "FBFX:LMMDetail" : "CSXM:LMMDetail";
    needField(t, name, cNorm, "NormItemID");
    needField(t, name, cRes, "ResID");
    needField(t, name, cQuantity, "Quantity");
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto detailOwned = std::make_unique<KLMMDetailRecord>();
        auto *detail = detailOwned.get();
        detail->uuid = setCommonUuid();
        detail->bidNodeUuid = bidNodeUuid;
        const qint64 normId = r.asInt64Of(cNorm);
        const auto norm = norms.constFind(normId);
        if (norm != norms.constEnd()) {
            detail->normItemUuid = norm.value();
            if (fbfx) {
                // Only bill details carry a bill code. It comes from the norm, which in turn took
                // it from its bill item.
                const QString code9 = m_fbfxNormCode9.value(normId);
                if (!code9.isEmpty())
                    detail->bqCode9 = code9;
            }
        }
        const auto res = resourceIds.constFind(r.asInt64Of(cRes));
        if (res != resourceIds.constEnd())
            detail->resourceUuid = res.value();
        detail->quantity = number(r, cQuantity, quantityTest);
        detail->marketAmount = numberIfPresent(r, cMarket, amountTest);
        detail->budgetAmount = numberIfPresent(r, cBudget, amountTest);
        detail->usage = numberIfPresent(r, cUsage, amountTest);
        // The lookup gives null for a resource that is not labour. For labour the market rate is
        // copied into the detail, so later readers need not look up the resource.
        if (const KResourceRecord *labour = m_container->labourResources.value(detail->resourceUuid)) {
            detail->isLabour = true;
            detail->labourRate = labour->marketRate;
        }
        // Both values are copied because the record may be destroyed in the next call.
        const double quantity = detail->quantity;
        const QString resource = detail->resourceUuid;
        // A refused record must not be counted, and quantities of 0 or below are left out of the
        // sum.
        if (insertIfAbsent(m_container->lmmDetails, std::move(detailOwned)) && quantity > 0) {
            FigureTotal &sum = m_detailQuantities[resource];
            sum += quantity;
            // The container receives the running total after each detail: quantities 2 and 3 of
            // one resource store 2, then 5. The sum is a member, so measure and bill details of a
            // resource add up together.
            m_container->detailQuantityByResource[resource] = sum.value();
        }
    }
    return 0;
}

// Both detail tables have to be present. The totals go back to the resources only after both were
// read, because either table can add to the same resource.
int KPricingTableReader::readLmmDetails(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable csxm = take(model, "CSXM:LMMDetail");
    if (csxm.isNull())
        return -2;
    readDetailTable(csxm, bidNodeUuid, false);
    const KTBTable fbfx = take(model, "FBFX:LMMDetail");
    if (fbfx.isNull())
        return -2;
    readDetailTable(fbfx, bidNodeUuid, true);
    if (!m_container->detailQuantityByResource.isEmpty()) {
        // Goes over all resources of the container, those of earlier units too, and gives them
        // their stored total again. The labour unit alone excludes a resource here, whatever its
        // cost type, which is wider than the labour test in readResources.
        for (KResourceRecord *res : qAsConst(m_container->resources))
            if (!res->unit.contains(kLabourUnit))
                res->detailQuantity = m_container->detailQuantityByResource.value(res->uuid);
    }
    return 0;
}

// Takes all rows of the main summary, then adds from the nested trade summaries the rate types
// that the main one does not have.
int KPricingTableReader::readSummaries(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable summary = take(model, "Summary");
    if (summary.isNull())
        return -2;
    // Rate types of the main summary, compared as text. They take precedence over the same types
    // in the trade summaries.
    QSet<QString> seen;
    const int cType = column(summary, "GrossRateTypeID"), cAmount = column(summary, "Amount"),
              cCostCode = column(summary, "CostCode"), cDescription = column(summary, "Description");
    needField(summary, "Summary", cType, "GrossRateTypeID");
    needField(summary, "Summary", cAmount, "Amount");
    for (int i = 0, n = summary.recordCount(); i < n; ++i) {
        const KTBRecord r = summary.records(i);
        auto sOwned = std::make_unique<KSummaryRecord>();
        auto *s = sOwned.get();
        s->uuid = setCommonUuid();
        s->bidNodeUuid = bidNodeUuid;
        s->grossRateTypeId = r.asStringOf(cType);
        seen.insert(s->grossRateTypeId);
        s->amount = number(r, cAmount, true);
        s->costCode = textIfPresent(r, cCostCode, false);
        s->description = textIfPresent(r, cDescription, true);
        insertIfAbsent(m_container->summaries, std::move(sOwned));
    }
    const KTBTable trade = take(model, "TradeSummary");
    if (trade.isNull())
        return 0;
    // Both fields are optional: without IsRefered every trade counts as referred to, and without
    // SummaryDetail there is nothing nested to read.
    const int cReferred = column(trade, "IsRefered"), cDetail = column(trade, "SummaryDetail");
    for (int i = 0, n = trade.recordCount(); i < n; ++i) {
        const KTBRecord r = trade.records(i);
        if (cReferred >= 0) {
            // Only the comparison passes over an invalid mark; the index flow reads its boolean
            // value as it stands.
            if (m_rules.compareValidity && r.isInvalidOf(cReferred))
                continue;
            if (!r.asBooleanOf(cReferred))
                continue;
        }
        if (cDetail < 0 || r.isInvalidOf(cDetail))
            continue;
        // The field holds a whole table of its own, so its positions have to be found again for
        // each trade.
        const KTBTable nested = r.asTableOf(cDetail);
        const int cNestedType = column(nested, "GrossRateTypeID"), cNestedAmount = column(nested, "Amount");
        m_table = QStringLiteral("TradeSummary");
        needField(nested, "TradeSummary", cNestedType, "GrossRateTypeID");
        needField(nested, "TradeSummary", cNestedAmount, "Amount");
        // Made anew for each trade, so two trades can both add the same type. If the main summary
        // has the types 1 and 2 and a trade has 2, 3 and 3, that trade adds one record, for 3.
        QSet<QString> used;
        for (int j = 0, m = nested.recordCount(); j < m; ++j) {
            const KTBRecord d = nested.records(j);
            const QString type = d.asStringOf(cNestedType);
            if (seen.contains(type) || used.contains(type))
                continue;
            used.insert(type);
            auto sOwned = std::make_unique<KSummaryRecord>();
            auto *s = sOwned.get();
            s->uuid = setCommonUuid();
            s->bidNodeUuid = bidNodeUuid;
            s->grossRateTypeId = type;
            s->amount = number(d, cNestedAmount, true);
            insertIfAbsent(m_container->summaries, std::move(sOwned));
        }
    }
    return 0;
}

// Copies the unit's index information as name and value pairs. The table is optional, so its
// absence is a success.
int KPricingTableReader::readIndexInfo(const KTBModel &model, const QString &bidNodeUuid)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "ProjectIndexInfo");
    if (t.isNull())
        return 0;
    const int cName = column(t, "Name"), cId = column(t, "ProjectIndexInfoID"), cValue = column(t, "_Index_Value"),
              cIndex = column(t, "Index");
    needField(t, "ProjectIndexInfo", cName, "Name");
    needField(t, "ProjectIndexInfo", cId, "ProjectIndexInfoID");
    // The value comes from _Index_Value where that field exists, otherwise from Index. Only when
    // both are absent is a field reported, under the name Index.
    needField(t, "ProjectIndexInfo", cValue >= 0 ? cValue : cIndex, "Index");
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto infoOwned = std::make_unique<KIndexInfo>();
        auto *info = infoOwned.get();
        info->uuid = setCommonUuid();
        info->name = r.asStringOf(cName);
        info->bidNodeUuid = bidNodeUuid;
        info->indexInfoId = int(r.asInt64Of(cId));
        info->value = cValue >= 0 ? r.asStringOf(cValue) : r.asStringOf(cIndex);
        // Here a new record replaces one of the same key, unlike insertIfAbsent, which keeps the
        // old one. The old record is freed first because the map holds plain pointers, and
        // deleting null does nothing.
        delete m_container->indexInfos.value(info->uuid);
        m_container->indexInfos.insert(info->uuid, infoOwned.release());
    }
    return 0;
}

// Needs no second pass for parents, unlike the bill titles: a record keeps the parent's ID from
// the table, and its node uuid tells which unit that ID belongs to.
int KPricingTableReader::readNormItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &bidNodeId,
                                            const QString &nodeName)
{
    if (!m_container)
        return 3;
    const KTBTable t = take(model, "FBFX:NormItemTitle");
    if (t.isNull())
        return 0;
    const int cId = column(t, "NormItemTitleID"), cDescription = column(t, "Description"), cPid = column(t, "PID"),
              cNormAmount = column(t, "NormAmount"), cEquipment = column(t, "NormEquipmentAmount"),
              cMaterial = column(t, "NormPrimaryMaterialAmount");
    for (const auto &f : {std::make_pair(cId, "NormItemTitleID"), std::make_pair(cPid, "PID"),
                          std::make_pair(cNormAmount, "NormAmount"), std::make_pair(cEquipment, "NormEquipmentAmount"),
                          std::make_pair(cMaterial, "NormPrimaryMaterialAmount")})
        needField(t, "FBFX:NormItemTitle", f.first, f.second);
    // Where the rule tests the description, a missing field gives an empty text; otherwise it is
    // read for every row and has to exist.
    if (!m_rules.normTitleDescriptionValidity)
        needField(t, "FBFX:NormItemTitle", cDescription, "Description");
    for (int i = 0, n = t.recordCount(); i < n; ++i) {
        const KTBRecord r = t.records(i);
        auto titleOwned = std::make_unique<KNormalItemTitleRecord>();
        auto *title = titleOwned.get();
        title->uuid = setCommonUuid();
        title->normItemTitleId = r.asStringOf(cId);
        title->bidNodeUuid = bidNodeUuid;
        title->bidNodeId = bidNodeId;
        const QString description = m_rules.normTitleDescriptionValidity ? textIfPresent(r, cDescription, true)
                                                                          : r.asStringOf(cDescription);
        // A null PID marks a top title. It gets parent -1 and, unless the rule keeps its own text,
        // the name of the unit's node.
        if (r.isNullOf(cPid)) {
            title->parentId = -1;
            title->description = m_rules.topNormTitleOwnDescription ? description : nodeName;
        } else {
            title->parentId = int(r.asInt64Of(cPid));
            title->description = description;
        }
        // Built from the same three fields as the amount of a bill norm, with invalid ones counted
        // as 0.
        title->normAmount = figureTotal(number(r, cNormAmount, true), number(r, cEquipment, true), number(r, cMaterial, true));
        insertIfAbsent(m_container->normItemTitles, std::move(titleOwned));
    }
    return 0;
}

// Looks up one row of the project information by its description and returns its content. The flag
// tells a row with empty content from no row at all; callers that do not need this may pass null.
QString projectInfoContent(const KTBModel &model, const QString &description, bool *found)
{
    // Cleared at the start, so a caller can use one flag for several lookups without an earlier
    // hit showing through.
    if (found)
        *found = false;
    const KTBTable t = table(model, "ProjectInfo");
    // A project information of another form (fields instead of described rows) holds none of them.
    if (t.isNull() || t.fieldIndex(QStringLiteral("Description")) < 0 || t.fieldIndex(QStringLiteral("Content")) < 0)
        return QString();
    const KTBRecord r = t.locate(QStringLiteral("Description"), description);
    if (r.isNull())
        return QString();
    if (found)
        *found = true;
    return r.asString(QStringLiteral("Content"));
}

} // namespace kce5
