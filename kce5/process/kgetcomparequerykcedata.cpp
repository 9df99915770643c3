/*
 * Loads the units ticked in a file's node tree into the query container of a comparison job.
 * queryFile finds the job, opens the model and branches by file kind: a project opens one model
 * per chosen unit, while a single-unit file is itself the unit. Both paths build a KBidnodeRecord,
 * run the same chain of table readers under its uuid, and insert the record only after that chain
 * has ended. The shared m_reader needs its container set before a read, and its current table
 * later helps to word a fault. Exceptions end up as an error code plus m_faultDetail.
 */
#include "process/kgetcomparequerykcedata.h"

#include "process/kfilefaults.h"
#include "process/kunitoptions.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QFileInfo>

#include <functional>

KGetCompareQueryKCEData::KGetCompareQueryKCEData(const QString &winUuid, const QString &uuid, const QString &file,
                                                 const QString &modelPath, const QString &nodeModelDir, QObject *parent)
    : QObject(parent), m_winUuid(winUuid), m_uuid(uuid), m_file(file), m_modelPath(modelPath),
      m_nodeModelDir(nodeModelDir), m_reader(nullptr, kce5::compareFileRules())
{
    // Signal is chained to signal by signature text, so both signatures must stay identical in
    // spelling; a mismatch shows up only at run time. Without a centre the progress goes unheard
    // and the query still runs.
    if (QObject *centre = kglobal::noticeBoardObject())
        connect(this, SIGNAL(sig_sendCompareCalStepNum(QString,QString,int,int)), centre,
                SIGNAL(sig_sendCompareCalStepNum(QString,QString,int,int)));
}

void KGetCompareQueryKCEData::progress(int percent) { Q_EMIT sig_sendCompareCalStepNum(m_winUuid, m_uuid, 1, percent); }

// Call it only from inside a catch block: the detail is worded from the exception being handled,
// with the reader's current table as the place where the reading stood.
int KGetCompareQueryKCEData::unitFault(const QString &unit)
{
    m_faultDetail = kce5::unitReadFaultDetail(unit, m_reader.currentTable());
    return kce5::kFaultLacksData;
}

int KGetCompareQueryKCEData::run()
{
    progress(18);
    const int r = queryFile(m_file, m_modelPath, 100, 0);
    // A failed read reports no 100 %: the centre takes a file at 100 % for one that opened.
    return r <= 0 ? 0 : r;
}

int KGetCompareQueryKCEData::queryFile(const QString &file, const QString &modelPath, int scale, int base)
{
    // Cleared first, so that a failed lookup leaves null and not the job of an earlier call. The
    // job is found by window id, then by job id, and is not owned here.
    m_threadData = nullptr;
    if (KThreadDataHash *jobs = g_pMapCompareThreadData->value(m_winUuid))
        m_threadData = jobs->value(m_uuid);
    if (!m_threadData)
        return 3;
    KKCEFileData *fileData = m_threadData->getKCEFileData(file);
    if (!fileData || !m_threadData->queryData)
        return 3;
    m_reader.setContainer(m_threadData->queryData);
    KTBModel model;
    if (!getKTBModel(model, modelPath)) {
        m_faultDetail = kce5::modelDamagedDetail(modelPath);
        return kce5::kFaultUnitDamaged;
    }
    // The ticked node ids decide what is read; with none ticked, neither kind of file has a unit
    // read.
    QStringList selected;
    for (auto it = fileData->bidNodes.cbegin(); it != fileData->bidNodes.cend(); ++it)
        if (it.value() && it.value()->checked)
            selected.append(it.key());
    try {
        if (fileData->fileKind == 2)
            return readBidNodes(selected, model, base, scale);
        if (fileData->fileKind == 1 && !fileData->bidNodes.isEmpty()) {
            const QString key = fileData->bidNodes.cbegin().key();
            if (!selected.contains(key))
                return 0;
            const QString unit = kce5::unitLabel(fileData->bidNodes.cbegin().value()->nodeName, modelPath);
            // This inner handler names the unit, whereas the outer ones speak of the project's own
            // model. readBidNodes likewise turns its units' reading exceptions into codes itself,
            // so what reaches the outer handlers from there concerns the project's tree.
            try {
                return readSingleUnit(model, scale, base, key);
            } catch (const std::exception &) {
                return unitFault(unit);
            }
        }
        return 0;
    } catch (const kce5::KMissingData &missing) {
        // The project's tree itself lacks what the query reads.
        m_faultDetail = kce5::modelLacksDetail(modelPath, missing);
        return kce5::kFaultLacksData;
    } catch (const std::exception &) {
        m_faultDetail = kce5::modelUnreadableDetail(modelPath, m_reader.currentTable());
        return kce5::kFaultLacksData;
    }
}

namespace {

// The six readers of a comparison unit, progress(f) at the points of the unit's kind (a single
// unit reports each point one reader later than a unit of a bid project).
int readCompareUnit(kce5::KPricingTableReader &reader, const KTBModel &unit, const QString &bidNodeUuid,
                    const QString &key, const QString &nodeName, bool single, const std::function<void(double)> &report)
{
    // A positive result ends the unit at once. A negative one from this reader or the next three
    // lets the chain go on, so a unit may lack those tables and still be compared.
    int r = reader.readBillItems(unit, bidNodeUuid, kce5::KIdMap());
    if (r > 0)
        return r;
    report(single ? 0.5 : 0.45);
    report(single ? 0.6 : 0.5);
    if ((r = reader.readResources(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.7 : 0.6);
    if ((r = reader.readNormItems(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.8 : 0.7);
    if ((r = reader.readLmmDetails(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.9 : 0.8);
    // The missing summary is raised and not returned, because run() turns negative results into 0
    // and the file would pass as read.
    if ((r = reader.readSummaries(unit, bidNodeUuid)) > 0)
        return r;
    // Without its summary a unit has no cost to compare.
    if (r == -2)
        throw kce5::KMissingData(QStringLiteral("Summary"));
    if (!single)
        report(0.9);
    return reader.readNormItemTitles(unit, bidNodeUuid, key, nodeName);
}

} // namespace

int KGetCompareQueryKCEData::readBidNodes(const QStringList &selected, KTBModel &model, int base, int scale)
{
    const KTBTable nodes = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    if (nodes.isNull())
        return -2;
    // Read for every unit node: a tree without them names what it lacks.
    for (const char *field : {"PID", "NodeName", "Amount"})
        kce5::needField(nodes, "BidNode", nodes.fieldIndex(QString::fromLatin1(field)), field);
    const int count = nodes.recordCount();
    // needField checks only tables that have records, so an empty tree gets through it and ends
    // here, before the division by count.
    if (count == 0)
        return 0;
    const double s = 0.85 / count;
    bool released = false;
    KQueryKCEData *container = m_threadData->queryData;
    for (int i = 0; i < count; ++i) {
        // The first 15 % stand for the opening, and the rows share the other 85 % equally, skipped
        // rows included. With 4 rows s is 0.2125, so the second row (i = 1) at f = 0.4 gives (1.4
        // * 0.2125 + 0.15) * 100 = 44.75, sent as 44.
        auto report = [&](double f) { progress(int(((i + f) * s + 0.15 + base) * scale)); };
        const KTBRecord row = nodes.records(i);
        const QString bidNodeId =
            row.findField(QStringLiteral("BidNodeID")).isValid() ? row.asString(QStringLiteral("BidNodeID")) : QString();
        if (!selected.contains(bidNodeId))
            continue;
        // A row without a NodeType counts as a unit (2); rows of another type are passed over even
        // when ticked.
        const int nodeType = row.findField(QStringLiteral("NodeType")).isValid() ? int(row.asInt64(QStringLiteral("NodeType"))) : 2;
        if (nodeType != 2)
            continue;
        auto *record = new KBidnodeRecord;
        record->nodeType = nodeType;
        record->uuid = setCommonUuid();
        record->bidNodeId = bidNodeId;
        // These three fields are read unchecked because needField has vouched for their columns
        // before the loop; BidNodeID and NodeType are tested row by row instead.
        record->parentId = row.asString(QStringLiteral("PID"));
        record->nodeName = row.asString(QStringLiteral("NodeName"));
        record->amount = row.asFloat(QStringLiteral("Amount"));
        // The project's model is let go once, before the first unit model is opened. Later rows
        // are still read through `nodes`, so that table handle has to outlive the model handle.
        if (!released) {
            model = KTBModel();
            released = true;
        }
        report(0.05);
        KTBModel unit;
        const QString path = kce5::findUnitModel(m_nodeModelDir, bidNodeId);
        // Without a path the label falls back on a made-up model name, so a nameless unit 1003 is
        // still reported by its number.
        const QString label = kce5::unitLabel(record->nodeName, path.isEmpty() ? QStringLiteral("KCE_%1.KTB").arg(bidNodeId) : path);
        if (path.isEmpty() || !getKTBModel(unit, path)) {
            m_faultDetail = path.isEmpty() ? kce5::unitAbsentDetail(label) : kce5::unitDamagedDetail(label);
            delete record;
            return path.isEmpty() ? kce5::kFaultLacksData : kce5::kFaultUnitDamaged;
        }
        report(0.35);
        int result = 0;
        try {
            bool hasEstiType = false;
            result = kce5::readUnitOptions(unit, record, &hasEstiType);
            // A unit without its options ended the reading of every unit after it, in silence.
            if (result == -2)
                throw kce5::KMissingData(QStringLiteral("Option"));
            // The first unit that states an estimate type sets the type for the rest: with types
            // 1, 1, 2 the third unit ends the run with 11. Units that state none are not compared.
            if (result == 0 && hasEstiType) {
                if (m_estiType != -1 && m_estiType != record->estiType)
                    result = 11;
                else
                    m_estiType = record->estiType;
            }
            if (result == 0) {
                report(0.4);
                result = readCompareUnit(m_reader, unit, record->uuid, bidNodeId, record->nodeName, false, report);
            }
        } catch (const std::exception &) {
            delete record;
            return unitFault(label);
        }
        if (result > 0 || result == -2) {
            delete record;
            return result;
        }
        unit = KTBModel();
        // Insertion hands the record over to the container. If the uuid is already there, the
        // earlier record stays and this one is deleted.
        if (container->bidNodeRecords.contains(record->uuid))
            delete record;
        else
            container->bidNodeRecords.insert(record->uuid, record);
        progress(int(((i + 1) * s + 0.15 + base) * scale));
    }
    return 0;
}

int KGetCompareQueryKCEData::readSingleUnit(KTBModel &model, int scale, int base, const QString &key)
{
    auto report = [&](double f) { progress(int((base + f) * scale)); };
    auto *record = new KBidnodeRecord;
    record->uuid = setCommonUuid();
    record->nodeType = 2;
    int result = 0;
    try {
        bool found = false;
        const QString name = kce5::projectInfoContent(model, QStringLiteral("工程名称"), &found);
        // Without the project name the record keeps its initial nodeName; the label in fault texts
        // comes from the file's node tree instead.
        if (found)
            record->nodeName = name;
        record->bidNodeId = key;
        report(0.2);
        const KTBTable summary = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
        // The file counted as read with nothing of it: compared as a project without cost.
        if (summary.isNull())
            throw kce5::KMissingData(QStringLiteral("Summary"));
        // The first record with GrossRateTypeID 1 gives the amount: for ids 3, 1, 1 with amounts
        // 10, 500, 700 it is 500. With no such record the amount keeps its initial value.
        for (int i = 0, n = summary.recordCount(); i < n; ++i) {
            const KTBRecord r = summary.records(i);
            if (r.findField(QStringLiteral("GrossRateTypeID")).isValid() &&
                r.asInt64(QStringLiteral("GrossRateTypeID")) == 1) {
                record->amount = r.asFloat(QStringLiteral("Amount"));
                break;
            }
        }
        report(0.3);
        bool hasEstiType = false;
        result = kce5::readUnitOptions(model, record, &hasEstiType);
        if (result == -2)
            throw kce5::KMissingData(QStringLiteral("Option"));
        if (result == 0) {
            report(0.4);
            result = readCompareUnit(m_reader, model, record->uuid, key, record->nodeName, true, report);
        }
    } catch (...) {
        // The record is not in the container yet, so it is freed here. The exception goes on
        // unchanged to queryFile, which knows the unit's label.
        delete record;
        throw;
    }
    if (result != 0) {
        delete record;
        return result;
    }
    model = KTBModel();
    KQueryKCEData *container = m_threadData->queryData;
    if (container->bidNodeRecords.contains(record->uuid))
        delete record;
    else
        container->bidNodeRecords.insert(record->uuid, record);
    return 0;
}
