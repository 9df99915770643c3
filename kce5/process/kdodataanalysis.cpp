#include "process/kdodataanalysis.h"

#include "archive/karchivelimits.h"

#include "process/kcontainer.h"
#include "process/kuploadanalysisdata.h"
#include "process/kworkfolders.h"
#include "service/kwebrequest.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"
#include "ktb/ktbtypes.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <quazip/quazip.h>

KKCEDataAnalyze::KKCEDataAnalyze(QObject *parent) : QObject(parent) {}

KKCEDataAnalyze::~KKCEDataAnalyze() = default;

void KKCEDataAnalyze::DoExtractorModel(KTBModel &model, QJsonObject &json)
{
    const KTBDatabase db = model.find(QStringLiteral("BusinessDB"));
    if (db.isNull())
        return;
    const KTBTables tables = db.tables();
    for (int i = 0, n = tables.count(); i < n; ++i) {
        KTBTable table = tables.items(i);
        const QJsonArray rows = ReadKTBTable(table);
        if (rows.isEmpty())
            continue;
        const QString space = table.nameSpace();
        json.insert(space.isEmpty() ? table.name() : space + QLatin1Char('_') + table.name(), rows);
    }
}

QJsonArray KKCEDataAnalyze::ReadKTBTable(KTBTable &table)
{
    QJsonArray rows;
    for (int i = 0, n = table.recordCount(); i < n; ++i) {
        const KTBRecord record = table.records(i);
        QJsonObject row;
        for (int f = 0, m = record.fieldCount(); f < m; ++f) {
            const KTBField field = record.fields(f);
            if (field.isInvalid())
                continue;
            const QString name = field.fieldName();
            switch (field.dataType()) {
            case dtString:
            case dtGUID:
                row.insert(name, field.asString());
                break;
            case dtLongInt:
            case dtShortInt:
            case dtByte:
            case dtSmallInt:
            case dtWord:
            case dtInt64:
            case dtUInt64:
                // The full 64-bit value; JSON numbers keep integers exactly up to 2^53.
                row.insert(name, double(field.asInt64()));
                break;
            case dtDouble:
            case dtDecimal:
                row.insert(name, field.asFloat());
                break;
            case dtTable: {
                KTBTable nested = field.asTable();
                const QJsonArray inner = ReadKTBTable(nested);
                if (!inner.isEmpty())
                    row.insert(name, inner);
                break;
            }
            default:
                break;
            }
        }
        rows.append(row);
    }
    return rows;
}

KDoDataAnalysis::KDoDataAnalysis(QString projectId, QObject *parent)
    : QObject(parent), m_projectId(projectId),
      m_workDir(kglobal::kmxCalculateDir() + QStringLiteral("KMXTemp/") + setCommonUuid()),
      m_account(kglobal::jobAccount())
{
}

KDoDataAnalysis::~KDoDataAnalysis()
{
    m_projectId.clear();
    m_workDir.clear();
    m_files.clear();
}

void KDoDataAnalysis::setProjFiles(QStringList files) { m_files = files; }

void KDoDataAnalysis::StartWork()
{
    auto *thread = new QThread;
    kwebreq::abortRequestsWhenEnded(thread);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    connect(thread, &QThread::started, this, &KDoDataAnalysis::slot_StartExtractor);
    moveToThread(thread);
    thread->start(QThread::InheritPriority);
}

void KDoDataAnalysis::UploadFileData(QJsonDocument doc)
{
    writeLog(QStringLiteral("raw project data of %1 uploaded (%2 models)")
                 .arg(m_projectId)
                 .arg(doc.object().value(QLatin1String("data")).toArray().size()));
    auto *upload = new KUploadAnalysisData;
    upload->uploadData(doc, m_account);
    delete upload;
}

void KDoDataAnalysis::slot_StartExtractor()
{
    QJsonArray pending;
    int done = 0;
    auto send = [&] {
        QJsonObject document{{QStringLiteral("mcisingleprojid"), m_projectId}, {QStringLiteral("data"), pending}};
        UploadFileData(QJsonDocument(document));
        pending = QJsonArray();
    };
    // Once the session the analysis was started in has ended, nothing more is read or sent.
    const auto goesOn = [this] { return kglobal::sessionGoesOn(m_account); };
    for (int j = 0; j < m_files.size() && goesOn(); ++j) {
        QString file = m_files.at(j);
        const QStringList paths = LoadKTBFiles(file, j);
        for (int k = 0; k < paths.size() && goesOn(); ++k) {
            KTBModel model;
            if (!getKTBModel(model, paths.at(k)))
                continue;
            QJsonObject json;
            try {
                KKCEDataAnalyze().DoExtractorModel(model, json);
            } catch (const KVNException &) {
                continue;
            }
            model = KTBModel();
            pending.append(json);
            ++done;
            if (goesOn() && (done % 5 == 0 || (j == m_files.size() - 1 && k == paths.size() - 1)))
                send();
        }
    }
    if (!pending.isEmpty() && goesOn())
        send();
    DeleteUnzipFolder(m_workDir);
    Q_EMIT sig_finished(m_projectId);
}

QStringList KDoDataAnalysis::LoadKTBFiles(QString &file, int index)
{
    // One folder per file: two files of the same name do not overwrite each other.
    const QString folder = kce5::fileWorkFolder(m_workDir, index);
    const eKCEFileType type = UnZipFile(file, folder);
    QStringList result;
    if (type == eKCEFileTop) {
        const QFileInfoList entries = QDir(folder).entryInfoList({QStringLiteral("*.ktb")}, QDir::Files);
        if (!entries.isEmpty())
            result.append(entries.first().absoluteFilePath());
    } else {
        QString dir = folder;
        LoadBidKTB(dir, result);
    }
    return result;
}

eKCEFileType KDoDataAnalysis::UnZipFile(QString &file, const QString &folder)
{
    QuaZip archive(file);
    archive.setFileNameCodec("GBK");
    if (!archive.open(QuaZip::mdUnzip))
        return eKCEFileTop;
    file = QDir::fromNativeSeparators(file);
    QDir().mkpath(folder);
    karchive::KArchiveBudget budget(QFileInfo(file).size());
    eKCEFileType result = eKCEFileTop;
    for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
        const QString name = archive.getCurrentFileName();
        if (name.contains(QLatin1String("KTBFiles")))
            result = eKCEFileFolder;
        // Entries are written flat into the file's folder, and only under names that stay in it.
        const QString target = kce5::safeEntryTarget(name);
        if (target.isEmpty())
            continue;
        if (kce5::extractCurrent(archive, budget, folder, target) == kce5::KExtract::Failed)
            writeLog(QStringLiteral("data analysis: entry \"%1\" of %2 not written").arg(name, file));
    }
    return result;
}

void KDoDataAnalysis::LoadBidKTB(QString &dir, QStringList &paths)
{
    KTBModel bid;
    const QString bidPath = kce5::findFileNoCase(dir, QStringLiteral("Bid.KTB"));
    if (bidPath.isEmpty() || !getKTBModel(bid, bidPath))
        return;
    try {
        const KTBTable nodes = bid.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
        for (int i = 0, n = nodes.recordCount(); i < n; ++i) {
            const KTBRecord r = nodes.records(i);
            if (r.asInt64(QStringLiteral("NodeType")) != 2)
                continue;
            // Unit models are named by the node's BidNodeID, not its record id.
            const QString path = kce5::findUnitModel(dir, r.asString(QStringLiteral("BidNodeID")));
            if (!path.isEmpty())
                paths.append(path);
        }
    } catch (const KVNException &) {
    }
}

void KDoDataAnalysis::DeleteUnzipFolder(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        DeleteTempDir(dir);
}
