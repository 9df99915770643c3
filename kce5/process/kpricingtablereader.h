#pragma once
// The table readers of a unit pricing model, shared by the index-flow query and the two
// comparison queries. They turn the tables of database "BusinessDB" into the records of the
// job's query container; the queries differ only in a few per-field rules (KReadRules) and in
// which readers run in which order.
//
// Every reader returns 0 when it read its table(s), -2 when a required table is absent and 3 when
// there is no container. A table that has records but lacks a field read for each raises
// KMissingData (kfilefaults.h); an exception of the engine while reading passes through. Nothing is sized from what the model claims: records are read one at a time.
#include "kdokce5file_global.h"
#include "kvncommon/kvnfiguretext.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <QList>
#include <QSet>

class KTBModel;
class KTBRecord;
class KTBTable;
class KQueryKCEData;
class KMeasureItemRecord;
class KNormalItemRecord;

namespace kce5 {

// Model IDs ("BQItemID", "ResID", ...) to the uuid of the record made from them. The IDs are kept
// as 64-bit values: two IDs that differ only above bit 31 stay apart.
using KIdMap = QHash<qint64, QString>;

struct KReadRules {
    // Bill items: "AddiCode" put before "Code" (the index flow and the comparison step), or the
    // special-bill-item prefixes of g_mapProjSpecialBQItem instead (the comparison file query).
    bool specialBillPrefixes = false;
    // Bill items are listed under their title in bqItemsOfTitle (the index flow only).
    bool titleMembership = true;
    // The comparison queries' validity tests: CSXM norm "Usage", FBFX norm "Description", CSXM
    // detail "Quantity", an invalid "IsRefered" of a trade summary counting as not referred; and
    // the FBFX detail amounts read without a test.
    bool compareValidity = false;
    // Top norm titles: false takes the given node name as their description (the index flow and
    // the comparison step pass the unit's or project's name), true keeps their own.
    bool topNormTitleOwnDescription = false;
    // Norm titles with a parent: "" for an invalid "Description" (the comparison forms).
    bool normTitleDescriptionValidity = false;
};

// The rules of the index-flow query, of the comparison file query and of the comparison step.
KDOKCE5FILE_EXPORT KReadRules indexFlowRules();
KDOKCE5FILE_EXPORT KReadRules compareFileRules();
KDOKCE5FILE_EXPORT KReadRules compareStepRules();

class KDOKCE5FILE_EXPORT KPricingTableReader {
public:
    KPricingTableReader(KQueryKCEData *container, const KReadRules &rules);

    void setContainer(KQueryKCEData *container)
    {
        m_container = container;
        m_detailQuantities.clear();
    }
    KQueryKCEData *container() const { return m_container; }

    // "FBFX:BQItemTitle" (optional). Top titles take the node name and the next titleSeq; the
    // title IDs go to titleIds (the first title of an ID wins).
    int readBillItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName,
                           KIdMap &titleIds, int &titleSeq);
    // "FBFX:BQItem" (required). Fills billItemIds.
    int readBillItems(const KTBModel &model, const QString &bidNodeUuid, const KIdMap &titleIds);
    // "CSXM:MeasureItem" (optional), under a root of the unit numbered by unitCounter.
    int readMeasureItems(const KTBModel &model, const QString &bidNodeUuid, const QString &nodeName, int unitCounter);
    // "Resource" (required). Fills resourceIds.
    int readResources(const KTBModel &model, const QString &bidNodeUuid);
    // "CSXM:NormItem" (required) and "FBFX:NormItem" (optional). Fills the two norm ID maps.
    int readNormItems(const KTBModel &model, const QString &bidNodeUuid);
    // "CSXM:LMMDetail" and "FBFX:LMMDetail" (both required), then the detail totals of the
    // resources.
    int readLmmDetails(const KTBModel &model, const QString &bidNodeUuid);
    // "Summary" (required) and "TradeSummary" (optional).
    int readSummaries(const KTBModel &model, const QString &bidNodeUuid);
    // "ProjectIndexInfo" (optional).
    int readIndexInfo(const KTBModel &model, const QString &bidNodeUuid);
    // "FBFX:NormItemTitle" (optional).
    int readNormItemTitles(const KTBModel &model, const QString &bidNodeUuid, const QString &bidNodeId,
                           const QString &nodeName);

    // The ID maps of the unit being read; each reader empties its own first. The measure-item map
    // is looked up by the measure norms and filled by no reader.
    KIdMap billItemIds, measureItemIds, fbfxNormItemIds, csxmNormItemIds, resourceIds;

    // The table the readers took last ("Resource", "FBFX:BQItem"): what a failure was reading.
    QString currentTable() const { return m_table; }

    // Level codes: each child of parentId, in table order, gets prefix + its number in three digits,
    // then its own children under it.
    void numberMeasureItems(qint64 parentId, const QString &prefix,
                            const QHash<qint64, QList<KMeasureItemRecord *>> &children, QSet<qint64> &numbered);

private:
    struct NormColumns;
    void readNormCommon(const KTBRecord &r, NormColumns &columns, KNormalItemRecord *norm, bool fbfx);
    int readDetailTable(const KTBTable &t, const QString &bidNodeUuid, bool fbfx);

    KTBTable take(const KTBModel &model, const char *name);

    KQueryKCEData *m_container;
    // The container's quantities of details per resource, each gathered as one total over the
    // units read into it.
    QHash<QString, FigureTotal> m_detailQuantities;
    KReadRules m_rules;
    QString m_table;
    // The code9 of each bill item ID beside billItemIds, and of each bill norm ID beside
    // fbfxNormItemIds: norms and bill details take it without a look-up by uuid. Measure norms
    // have none.
    KIdMap m_billCode9, m_fbfxNormCode9;
};

// The Content of the "ProjectInfo" row whose "Description" is the text; found is false when the
// table or the row is absent.
KDOKCE5FILE_EXPORT QString projectInfoContent(const KTBModel &model, const QString &description, bool *found = nullptr);

} // namespace kce5
