/*
 * Reads the checked units of a job's pricing files into the query container of the job's thread
 * data and sends progress as it goes. run takes the files in order and stops at the first code
 * above 0; queryFile then chooses between a project tree with one model per unit and a model that
 * is itself the unit. Both paths meet in readUnitTables, which calls the shared table reader in a
 * fixed order. A unit's node record is added to the container only after its tables were read.
 * Raised errors become fault codes here, with a detail text kept for the caller.
 */
#include "process/kgetquerykcedata.h"

#include "process/kfilefaults.h"
#include "process/kunitoptions.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QFileInfo>

#include <exception>

namespace {

const QString kBillRule = QStringLiteral("清单编制依据");
const QString kNormRule = QStringLiteral("定额编制依据");

} // namespace

// The reader starts with no container, and its read methods answer 3 until queryFile has set one.
KGetQueryKCEData::KGetQueryKCEData(const QString &uuid, const QStringList &files, const QStringList &modelPaths,
                                   const QString &workDir, QObject *parent)
    : QObject(parent), m_uuid(uuid), m_files(files), m_modelPaths(modelPaths), m_workDir(workDir),
      m_reader(nullptr, kce5::indexFlowRules())
{
    // The signal is passed on to a signal of the notice board. The string form of connect is
    // resolved at run time, so a plain QObject pointer is enough. Without a board the job runs
    // just the same.
    if (QObject *centre = kglobal::noticeBoardObject())
        connect(this, SIGNAL(sig_sendCalStepNum(QString,int,int)), centre, SIGNAL(sig_sendCalStepNum(QString,int,int)));
}

void KGetQueryKCEData::progress(int percent) { Q_EMIT sig_sendCalStepNum(m_uuid, 1, percent); }

int KGetQueryKCEData::run()
{
    progress(18);
    const int n = m_files.size();
    if (n == 0)
        return 0;
    // Whole percent per file, rounded down: three files get 33 each, so their steps end at 99 at
    // most.
    const int share = 100 / n;
    for (int i = 0; i < n; ++i) {
        // value(i) yields an empty path when there are fewer model paths than files, where at(i)
        // would be out of range.
        const int result = queryFile(m_files.at(i), m_modelPaths.value(i), share, i);
        // Only codes above 0 stop the job. A negative code, such as -2 for a project without its
        // node table, lets the next file be read.
        if (result > 0) {
            m_failedFile = m_files.at(i);
            progress(100);
            return result;
        }
    }
    return 0;
}

// Called from inside catch handlers only. The reader still holds the name of the table it took
// last, which goes into the detail text.
int KGetQueryKCEData::unitFault(const QString &unit)
{
    m_faultDetail = kce5::unitReadFaultDetail(unit, m_reader.currentTable());
    return kce5::kFaultLacksData;
}

int KGetQueryKCEData::queryFile(const QString &file, const QString &modelPath, int share, int index)
{
    m_threadData = g_pMapThreadData->value(m_uuid);
    if (!m_threadData)
        return 3;
    KKCEFileData *fileData = m_threadData->getKCEFileData(file);
    if (!fileData || !m_threadData->queryData)
        return 3;
    // Must come before any table is read, since the reader fills whatever container it was last
    // given.
    m_reader.setContainer(m_threadData->queryData);
    KTBModel model;
    if (!getKTBModel(model, modelPath)) {
        m_faultDetail = kce5::modelDamagedDetail(modelPath);
        return kce5::kFaultUnitDamaged;
    }
    QStringList checked;
    // A null node counts as unchecked, so the later use of a checked node's value needs no further
    // test.
    for (auto it = fileData->bidNodes.cbegin(); it != fileData->bidNodes.cend(); ++it)
        if (it.value() && it.value()->checked)
            checked.append(it.key());
    try {
        if (fileData->fileKind == 2)
            return readBidNodes(checked, model, index, share, kce5::fileWorkFolder(m_workDir, index));
        if (fileData->fileKind == 1 && !fileData->bidNodes.isEmpty()) {
            // A file of this kind is one unit, so the first node stands for the whole file. Left
            // unchecked, it adds nothing and still counts as success.
            const QString id = fileData->bidNodes.cbegin().key();
            if (!checked.contains(id))
                return 0;
            const QString unit = kce5::unitLabel(fileData->bidNodes.cbegin().value()->nodeName, modelPath);
            // This inner handler names the unit in the fault; the outer ones name the model, which
            // fits errors raised while the project tree is read.
            try {
                return readSingleUnit(model, share, index, id);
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

// The order matters: bill items look up the title IDs, norms look up bill items and resources, and
// details look up norms and resources. A code above 0 ends the unit at once, while -2 for an
// absent table is passed over except for the summary. For a single unit the reported fractions are
// parts of the file's share, otherwise parts of one node's step.
int KGetQueryKCEData::readUnitTables(const KTBModel &unit, const QString &bidNodeUuid, const QString &nodeName,
                                     const QString &nodeId, int unitCounter, bool single,
                                     const std::function<void(double)> &report)
{
    kce5::KIdMap titleIds;
    int r = m_reader.readBillItemTitles(unit, bidNodeUuid, nodeName, titleIds, m_titleSeq);
    if (r > 0)
        return r;
    report(single ? 0.45 : 0.42);
    if ((r = m_reader.readBillItems(unit, bidNodeUuid, titleIds)) > 0)
        return r;
    if (single)
        report(0.5);
    if ((r = m_reader.readMeasureItems(unit, bidNodeUuid, nodeName, unitCounter)) > 0)
        return r;
    if (single) {
        report(0.6);
    } else {
        report(0.45);
        report(0.5);
    }
    if ((r = m_reader.readResources(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.7 : 0.6);
    if ((r = m_reader.readNormItems(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.8 : 0.7);
    if ((r = m_reader.readLmmDetails(unit, bidNodeUuid)) > 0)
        return r;
    report(single ? 0.9 : 0.8);
    if ((r = m_reader.readSummaries(unit, bidNodeUuid)) > 0)
        return r;
    // Without its summary a unit has no cost: its figures would be missing from the project's.
    if (r == -2)
        throw kce5::KMissingData(QStringLiteral("Summary"));
    if ((r = m_reader.readIndexInfo(unit, bidNodeUuid)) > 0)
        return r;
    if (!single)
        report(0.9);
    return m_reader.readNormItemTitles(unit, bidNodeUuid, nodeId, nodeName);
}

int KGetQueryKCEData::readBidNodes(const QStringList &checkedIds, KTBModel &model, int index, int share,
                                   const QString &folder)
{
    const KTBTable nodes = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
    if (nodes.isNull())
        return -2;
    // Read for every unit node: a tree without them names what it lacks.
    for (const char *field : {"PID", "NodeName", "Amount"})
        kce5::needField(nodes, "BidNode", nodes.fieldIndex(QString::fromLatin1(field)), field);
    const int count = nodes.recordCount();
    if (count == 0)
        return 0;
    // The first 15 percent of a file's share lies before the nodes, and the rest is split over all
    // of them, skipped ones too. With two files (share 50), the second file (index 1), two nodes,
    // r = 1 and f = 0.5: part is 0.425, and 50 * (1 + 0.15 + 1.5 * 0.425) gives 89.
    const double part = 0.85 / count;
    QString billRule, normRule;
    int unitsRead = 0;
    // Counts only the units whose tables were read, so measure level codes have no gaps for
    // skipped nodes. It starts at 1 again in the next file.
    int unitCounter = 1;
    bool released = false;
    KQueryKCEData *container = m_threadData->queryData;
    for (int r = 0; r < count; ++r) {
        auto report = [&](double f) { progress(int(share * (index + 0.15 + (r + f) * part))); };
        const KTBRecord row = nodes.records(r);
        const QString bidNodeId = row.findField(QStringLiteral("BidNodeID")).isValid()
                                      ? row.asString(QStringLiteral("BidNodeID"))
                                      : QString();
        if (!checkedIds.contains(bidNodeId))
            continue;
        // A tree without the NodeType field has all its checked nodes taken as units (type 2).
        const int nodeType = row.findField(QStringLiteral("NodeType")).isValid() ? int(row.asInt64(QStringLiteral("NodeType"))) : 2;
        if (nodeType != 2)
            continue;
        auto *record = new KBidnodeRecord;
        record->nodeType = nodeType;
        record->uuid = setCommonUuid();
        record->bidNodeId = bidNodeId;
        record->parentId = row.asString(QStringLiteral("PID"));
        record->nodeName = row.asString(QStringLiteral("NodeName"));
        record->amount = row.asFloat(QStringLiteral("Amount"));
        // The project model is let go before the first unit model is opened, so the two are not
        // held together here. The loop goes on reading rows of nodes afterwards and so relies on
        // that handle staying readable. The caller's model is empty from here on.
        if (!released) {
            model = KTBModel();
            released = true;
        }
        report(0.05);
        KTBModel unit;
        const QString path = kce5::findUnitModel(folder, bidNodeId);
        const QString label = kce5::unitLabel(record->nodeName, path.isEmpty() ? QStringLiteral("KCE_%1.KTB").arg(bidNodeId) : path);
        // No model found gives the code for lacking data; a model that does not open gives the
        // code for a damaged one. The record is not yet in the container, so each early exit has
        // to delete it.
        if (path.isEmpty() || !getKTBModel(unit, path)) {
            m_faultDetail = path.isEmpty() ? kce5::unitAbsentDetail(label) : kce5::unitDamagedDetail(label);
            delete record;
            return path.isEmpty() ? kce5::kFaultLacksData : kce5::kFaultUnitDamaged;
        }
        bool found = false;
        const QString bill = kce5::projectInfoContent(unit, kBillRule, &found);
        if (found)
            billRule = bill;
        const QString norm = kce5::projectInfoContent(unit, kNormRule, &found);
        if (found)
            normRule = norm;
        ++unitsRead;
        report(0.35);
        bool hasEstiType = false;
        int result = 0;
        try {
            result = kce5::readUnitOptions(unit, record, &hasEstiType);
            // A unit without its options would end the reading of every unit after it.
            if (result == -2)
                throw kce5::KMissingData(QStringLiteral("Option"));
        } catch (const std::exception &) {
            delete record;
            return unitFault(label);
        }
        // m_estiType is a member, so the type of the first unit that states one binds the units of
        // later files as well; -1 means none seen yet. Units that state no type are not compared.
        if (result == 0 && hasEstiType) {
            if (m_estiType != -1 && m_estiType != record->estiType)
                result = 11;
            else
                m_estiType = record->estiType;
        }
        if (result != 0) {
            delete record;
            return result;
        }
        report(0.4);
        try {
            result = readUnitTables(unit, record->uuid, record->nodeName, bidNodeId, unitCounter, false, report);
        } catch (const std::exception &) {
            delete record;
            return unitFault(label);
        }
        ++unitCounter;
        if (result > 0) {
            delete record;
            return result;
        }
        unit = KTBModel();
        if (container->bidNodeRecords.contains(record->uuid))
            delete record;
        else
            container->bidNodeRecords.insert(record->uuid, record);
        progress(int(share * (index + 0.15 + (r + 1) * part)));
    }
    // The match result has room for one pair of rule names, so it is filled only when exactly one
    // unit was read. With several units it keeps what it had.
    if (unitsRead == 1 && m_threadData->matchResult) {
        m_threadData->matchResult->bqcalcrulename = billRule;
        m_threadData->matchResult->normcalcrulename = normRule;
    }
    return 0;
}

// Reads a model that is itself the unit. The node record gets its name from the project
// information and its amount from the summary, as there is no tree row to take them from.
int KGetQueryKCEData::readSingleUnit(KTBModel &model, int share, int index, const QString &nodeId)
{
    auto report = [&](double f) { progress(int(share * (index + f))); };
    auto *record = new KBidnodeRecord;
    record->uuid = setCommonUuid();
    bool found = false;
    const QString name = kce5::projectInfoContent(model, QStringLiteral("工程名称"), &found);
    if (found)
        record->nodeName = name;
    if (KMatchResult *match = m_threadData->matchResult) {
        const QString bill = kce5::projectInfoContent(model, kBillRule, &found);
        if (found)
            match->bqcalcrulename = bill;
        const QString norm = kce5::projectInfoContent(model, kNormRule, &found);
        if (found)
            match->normcalcrulename = norm;
    }
    report(0.2);
    record->nodeType = 2;
    record->bidNodeId = nodeId;
    int result = 0;
    try {
        const KTBTable summary = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
        // The unit was left out without a word, and the job then counted as read.
        if (summary.isNull())
            throw kce5::KMissingData(QStringLiteral("Summary"));
        // The first row of type 1 gives the unit's amount, and later ones are ignored. Without
        // such a row the amount keeps its initial value.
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
            result = readUnitTables(model, record->uuid, record->nodeName, nodeId, 1, true, report);
        }
    } catch (...) {
        delete record;
        throw;
    }
    if (result > 0 || result == -2) {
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
