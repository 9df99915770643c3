#include "process/kdokce5file.h"
#include "kvncommon/kvnfiguretext.h"

#include "archive/karchivelimits.h"

#include "calc/kcalculator.h"
#include "process/kcontainer.h"
#include "process/kfilefaults.h"
#include "process/kgetquerykcedata.h"
#include "process/kworkfolders.h"
#include "process/kxmlconverter.h"
#include "service/kexamination.h"
#include "service/ktemplatefetch.h"
#include "service/kuploads.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <quazip/quazip.h>

#include <exception>
#include <memory>
#include <utility>

namespace {

QString fileNameOf(const QString &path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Connects a signal of the sender to the message centre's signal or slot of that signature.
void toCentre(QObject *sender, const char *signal, const char *member)
{
    if (QObject *centre = kglobal::noticeBoardObject())
        QObject::connect(sender, signal, centre, member);
}

void fromCentre(const char *signal, QObject *receiver, const char *slot)
{
    if (QObject *centre = kglobal::noticeBoardObject())
        QObject::connect(centre, signal, receiver, slot);
}

} // namespace

KDoKCE5File::KDoKCE5File(QStringList files, QObject *parent) : QObject(parent), m_uuid(setCommonUuid()), m_files(files)
{
    if (g_pMapThreadData) {
        auto *data = new KThreadData;
        data->uuid = m_uuid;
        // Made on the GUI thread before the job's thread starts: the job keeps this account.
        data->account = kglobal::jobAccount();
        g_pMapThreadData->insert(m_uuid, data);
    }
    fromCentre(SIGNAL(sig_getTemplateOk(QString)), this, SLOT(slot_startCalculate(QString)));
    fromCentre(SIGNAL(sig_matchCalcResultOK(QString)), this, SLOT(slot_startCheck(QString)));
    connect(this, &KDoKCE5File::sig_CalculateOK, this, &KDoKCE5File::slot_matchCalcResult);
    toCentre(this, SIGNAL(sig_error(QString,QString,int)), SLOT(slot_popOpenKCE5FileError(QString,QString,int)));
    fromCentre(SIGNAL(sig_startupLoadData(QString)), this, SLOT(slot_upLoadData(QString)));
    fromCentre(SIGNAL(sig_getProblemDatas(QString)), this, SLOT(slot_getProblemTerms(QString)));
    fromCentre(SIGNAL(sig_getCheckDatas(QString)), this, SLOT(slot_getExaminationScore(QString)));
}

KDoKCE5File::~KDoKCE5File() = default;

void KDoKCE5File::fail(const QString &file, int type)
{
    // Written before the report leaves this thread: the window reads it on the report.
    if (KThreadData *data = g_pMapThreadData ? g_pMapThreadData->value(m_uuid) : nullptr)
        data->faultDetail = std::exchange(m_faultDetail, QString());
    Q_EMIT sig_error(m_uuid, file, type);
    Q_EMIT sig_quit(m_uuid);
}

int KDoKCE5File::fault(const kce5::KFault &f)
{
    m_faultDetail = f.detail;
    return f.code;
}

void KDoKCE5File::slot_openKCE5File()
{
    Q_EMIT sig_sendCalStepNum(m_uuid, 0, 0);
    const int n = m_files.size();
    QString suffixes;
    if (n > 0) {
        const int share = 100 / n;
        int valuationType = -1;
        for (int i = 0; i < n; ++i) {
            m_fileIndex = i;
            // On this platform a back-slash belongs to a file name: the rewrite keeps the text.
            m_files[i] = QDir::fromNativeSeparators(m_files.at(i));
            QString &file = m_files[i];
            m_tempDir = kglobal::kmxLocalPath(QStringLiteral("C:/KMXCalculate/") + m_uuid + QLatin1Char('/'));
            g_mapTempDir.insert(m_uuid, m_tempDir);
            int result;
            if (file.endsWith(QLatin1String(".xml"))) {
                QString outDir = kce5::fileWorkFolder(m_tempDir, i);
                result = XmlToKtb(file, outDir);
                m_workDir = m_tempDir;
                // Without the conversion tool nothing of the document is read: that is the
                // reason, not a damaged model.
                if (result == -1)
                    result = fault({1, QStringLiteral("程序目录中没有招标文件的转换工具（XMLParser），无法读取 .xml 文件")});
                // The tool says only that it failed: the document tells why.
                else if (result > 0 && m_faultDetail.isEmpty())
                    result = fault(kce5::bidDocumentFault(file));
            } else if (file.contains(QLatin1String(".KCE5"))) {
                result = UnZip(file, m_tempDir);
            } else {
                result = Q4UnZip(file, m_tempDir);
            }
            if (result > 0) {
                fail(file, result);
                return;
            }
            Q_EMIT sig_sendCalStepNum(m_uuid, 0, int((i + 0.1) * share));
            const int previous = valuationType;
            result = OpenKTBFile(m_modelPath, file, valuationType, share, i);
            // A unit that cannot be read is said now, not after the user has worked on the tree.
            if (result <= 0)
                result = checkUnits(file, i);
            if (result > 0) {
                fail(file, result);
                return;
            }
            if (previous != -1 && previous != valuationType) {
                fail(file, 4);
                return;
            }
            if (!suffixes.isEmpty())
                suffixes += QLatin1String("||");
            suffixes += QFileInfo(file).suffix();
        }
    }
    if (KThreadData *data = g_pMapThreadData->value(m_uuid))
        if (data->matchResult)
            data->matchResult->filetype = suffixes;
    GetUploadFlag();
    Q_EMIT sig_getFileDataOK(m_uuid);
}

void KDoKCE5File::GetUploadFlag()
{
    // The checker answers once, or never on a network error; it goes with its answer, the worker
    // or the end of the job's thread. A job told to quit before the answer would otherwise leave
    // its network thread running into the program's exit.
    auto *checker = new KUploadDataFlagChecker(this);
    connect(checker, &KUploadDataFlagChecker::sig_NeedUploadData, this, &KDoKCE5File::slot_NeedUploadData);
    connect(checker, &KUploadDataFlagChecker::sig_NeedUploadData, checker, &QObject::deleteLater);
    if (QThread *job = QThread::currentThread(); job != qApp->thread())
        connect(job, &QThread::finished, checker, &QObject::deleteLater);
    checker->getDataFlag();
}

void KDoKCE5File::slot_NeedUploadData(bool bNeedUpload)
{
    if (bNeedUpload)
        Q_EMIT sig_getBidNodeModel(m_uuid, m_files);
}

int KDoKCE5File::UnZip(QString &file, QString &workDir) { return unpack(file, workDir, false); }

int KDoKCE5File::Q4UnZip(QString &file, QString &workDir) { return unpack(file, workDir, true); }

int KDoKCE5File::unpack(QString &file, QString &workDir, bool kind4)
{
    m_workDir = workDir;
    try {
        QuaZip archive(file);
        archive.setFileNameCodec("GBK");
        if (!archive.open(QuaZip::mdUnzip))
            return fault(kce5::containerFault(file));
        karchive::KArchiveBudget budget(QFileInfo(file).size());
        file = QDir::fromNativeSeparators(file);
        const QString folder = kce5::fileWorkFolder(workDir, m_fileIndex);
        if (!QDir().mkpath(folder))
            return 1;
        const QString fileName = fileNameOf(file);
        KThreadData *data = g_pMapThreadData->value(m_uuid);
        auto addFileData = [&](int kind) {
            if (!data)
                return;
            auto *fileData = new KKCEFileData;
            fileData->fileName = fileName;
            fileData->valid = true;
            fileData->fileKind = kind;
            delete data->fileDatas.value(file);
            data->fileDatas.insert(file, fileData);
        };

        const QStringList names = archive.getFileNameList();
        // A quantity project holds model files too: it is named as what it is, not read as a
        // pricing file without data.
        if (const kce5::KFault other = kce5::otherKindFault(names); other.code) {
            DeleteTempDir(m_tempDir);
            return fault(other);
        }
        bool qualifies = false, hasFolder = false;
        for (const QString &name : names) {
            const QString upper = name.toUpper();
            if (!kind4) {
                qualifies = qualifies || name.contains(QLatin1String("KTBFiles"));
            } else {
                qualifies = qualifies || upper.contains(QLatin1String(".KTB")) || upper.contains(QLatin1String("KTBFILES"));
                hasFolder = hasFolder || upper.contains(QLatin1String("KTBFILES"));
            }
        }
        if (!qualifies) {
            DeleteTempDir(m_tempDir);
            return fault({2, kce5::noProjectDataDetail()});
        }
        for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
            const QString name = archive.getCurrentFileName();
            const QString upper = name.toUpper();
            bool extract = false, main = false;
            if (!kind4) {
                if (name == QLatin1String("KTBFiles/KCE.KTB") || name == QLatin1String("KTBFiles/Bid.KTB")) {
                    addFileData(name.contains(QLatin1String("KTBFiles/KCE.KTB")) ? 1 : 2);
                    extract = main = true;
                } else if ((name.contains(QLatin1String("KCE_")) || name.contains(QLatin1String("kce_"))) &&
                           (name.contains(QLatin1String(".KTB")) || name.contains(QLatin1String(".ktb")))) {
                    extract = true;
                }
                main = main || name == QLatin1String("KTBFiles/KCE.ktb") || name == QLatin1String("KTBFiles/Bid.ktb");
            } else if (hasFolder) {
                if (upper == QLatin1String("KTBFILES/KCE.KTB") || upper == QLatin1String("KTBFILES/BID.KTB")) {
                    addFileData(upper.contains(QLatin1String("KTBFILES/KCE.KTB")) ? 1 : 2);
                    extract = main = true;
                } else if (upper.contains(QLatin1String("KCE_")) && upper.contains(QLatin1String(".KTB"))) {
                    extract = true;
                }
            } else if (upper.contains(QLatin1String(".KTB")) && !name.contains(QLatin1Char('/')) &&
                       !name.contains(QLatin1Char('\\')) && !upper.contains(QLatin1String("CONFIG"))) {
                addFileData(1);
                extract = main = true;
            }
            if (!extract)
                continue;
            // Names that would leave the folder, or name nothing, are not written.
            const QString target = kce5::safeEntryTarget(name);
            if (target.isEmpty()) {
                writeLog(QStringLiteral("pricing file %1: entry \"%2\" refused").arg(file, name));
                continue;
            }
            const kce5::KExtract result = kce5::extractCurrent(archive, budget, folder, target);
            if (result == kce5::KExtract::Skipped)
                continue;
            if (result == kce5::KExtract::Failed) {
                DeleteTempDir(m_tempDir);
                // A bad check sum or length, or more than the entry may honestly expand to.
                return fault({kce5::kFaultCut, kce5::entryDamagedDetail(target)});
            }
            if (main)
                m_modelPath = folder + target;
        }
        if (archive.getZipError() != UNZ_OK && archive.getZipError() != UNZ_END_OF_LIST_OF_FILE) {
            DeleteTempDir(m_tempDir);
            return fault({kce5::kFaultCut, QStringLiteral("压缩包的目录已损坏")});
        }
        if (!m_modelPaths.contains(m_modelPath))
            m_modelPaths.append(m_modelPath);
        return 0;
    } catch (...) {
        // Reported once, by the caller, for the file being unpacked.
        return 1;
    }
}

int KDoKCE5File::XmlToKtb(QString &file, QString &outDir)
{
    int result;
    {
        kce5::KXmlConverter loader;
        QDir().mkpath(outDir);
        result = loader.convert(file, outDir);
    }
    KThreadData *data = g_pMapThreadData->value(m_uuid);
    if (data) {
        auto *fileData = new KKCEFileData;
        fileData->fileName = fileNameOf(file);
        fileData->valid = true;
        fileData->fileKind = 2;
        delete data->fileDatas.value(file);
        data->fileDatas.insert(file, fileData);
    }
    m_modelPath = QDir(outDir).filePath(QStringLiteral("Bid.KTB"));
    if (!m_modelPaths.contains(m_modelPath))
        m_modelPaths.append(m_modelPath);
    return result;
}

int KDoKCE5File::OpenKTBFile(const QString &modelPath, const QString &file, int &valuationType, int share, int index)
{
    KTBModel model;
    if (!getKTBModel(model, modelPath)) {
        writeLog(QStringLiteral("getKTBModel Error Type : ") + QString::number(17));
        return fault({kce5::kFaultUnitDamaged, kce5::modelDamagedDetail(modelPath)});
    }
    // A whole model without the tables of a project: nothing of it could be listed or priced.
    const auto lacks = [&](const QString &table) {
        return fault({kce5::kFaultLacksData, kce5::modelLacksDetail(modelPath, kce5::KMissingData(table))});
    };
    try {
        KThreadData *data = g_pMapThreadData->value(m_uuid);
        KKCEFileData *fileData = data ? data->getKCEFileData(file) : nullptr;
        const QString db = QStringLiteral("BusinessDB");
        const KTBTable option = model.findTable(db, QStringLiteral("Option"));
        if (option.isNull())
            return lacks(QStringLiteral("Option"));
        if (fileData && option.recordCount() > 0) {
            const KTBRecord r = option.records(0);
            if (r.findField(QStringLiteral("Region")).isValid())
                fileData->region = r.asString(QStringLiteral("Region"));
            const QString city = g_mapProjCity.value(fileData->region.toLower());
            if (g_mapProjCity.contains(fileData->region.toLower()))
                fileData->region = city;
            if (r.findField(QStringLiteral("EstiType")).isValid())
                fileData->estiType = int(r.asInt64(QStringLiteral("EstiType")));
            fileData->valuationType = fileData->estiType == 1 ? 0 : 1;
            valuationType = fileData->valuationType;
        }
        Q_EMIT sig_sendCalStepNum(m_uuid, 0, int(share * (index + 0.15)));
        if (!fileData)
            return 0;
        if (fileData->fileKind == 2) {
            const KTBTable nodes = model.findTable(db, QStringLiteral("BidNode"));
            if (nodes.isNull())
                return lacks(QStringLiteral("BidNode"));
            const int c = nodes.recordCount();
            const double part = c > 0 ? 0.55 / c : 0.0;
            QList<double> areas;
            for (int j = 0; j < c; ++j) {
                const KTBRecord r = nodes.records(j);
                auto *node = new KBidNodeData;
                // Models of other writers may lack a field: it reads as empty.
                auto has = [&r](const char *field) { return r.findField(QString::fromLatin1(field)).isValid(); };
                node->recordId = r.id();
                node->parentId = !has("PID") || r.isNull(QStringLiteral("PID")) ? -1 : int(r.asInt64(QStringLiteral("PID")));
                if (has("BidNodeID"))
                    node->bidNodeId = r.asString(QStringLiteral("BidNodeID"));
                if (has("NodeName"))
                    node->nodeName = r.asString(QStringLiteral("NodeName"));
                if (has("NodeType"))
                    node->nodeType = int(r.asInt64(QStringLiteral("NodeType")));
                if (has("FloorArea") && !r.isInvalid(QStringLiteral("FloorArea")))
                    node->floorArea = r.asFloat(QStringLiteral("FloorArea"));
                if (node->nodeType == 0)
                    fileData->projectName = node->nodeName;
                Q_EMIT sig_sendCalStepNum(m_uuid, 0, int((index + 0.15 + (j + 0.5) * part) * share));
                if (node->nodeType == 2 && !areas.contains(node->floorArea))
                    areas.append(node->floorArea);
                if (fileData->bidNodes.contains(node->bidNodeId))
                    delete node;
                else
                    fileData->bidNodes.insert(node->bidNodeId, node);
                Q_EMIT sig_sendCalStepNum(m_uuid, 0, int((index + 0.15 + (j + 1) * part) * share));
            }
            FigureTotal sum;
            for (double a : qAsConst(areas))
                sum += a;
            fileData->buildArea = sum.value();
        } else if (fileData->fileKind == 1) {
            const KTBTable attr = model.findTable(db, QStringLiteral("ProjectAttr"));
            if (!attr.isNull() && attr.recordCount() > 0) {
                const KTBRecord r = attr.locate(QStringLiteral("ProjectAttrID"), 1005);
                if (!r.isNull())
                    fileData->buildArea = r.asString(QStringLiteral("Content")).toDouble();
            }
            auto *node = new KBidNodeData;
            node->bidNodeId = setCommonUuid();
            Q_EMIT sig_sendCalStepNum(m_uuid, 0, int(share * (index + 0.2)));
            const KTBTable info = model.findTable(db, QStringLiteral("ProjectInfo"));
            if (!info.isNull()) {
                const KTBRecord r = info.locate(QStringLiteral("Description"), QStringLiteral("工程名称"));
                if (!r.isNull()) {
                    node->nodeName = r.asString(QStringLiteral("Content"));
                    fileData->projectName = node->nodeName;
                }
            }
            Q_EMIT sig_sendCalStepNum(m_uuid, 0, int(share * (index + 0.6)));
            node->parentId = -1;
            node->nodeType = 2;
            fileData->bidNodes.insert(node->bidNodeId, node);
        }
        return 0;
    } catch (const kce5::KMissingData &missing) {
        return fault({kce5::kFaultLacksData, kce5::modelLacksDetail(modelPath, missing)});
    } catch (const std::exception &) {
        // The model loaded whole: what it holds is not what a project's tree is read from.
        return fault({kce5::kFaultLacksData, kce5::modelUnreadableDetail(modelPath, QString())});
    }
}

int KDoKCE5File::checkUnits(const QString &file, int index)
{
    KThreadData *data = g_pMapThreadData->value(m_uuid);
    const KKCEFileData *fileData = data ? data->getKCEFileData(file) : nullptr;
    if (!fileData || fileData->fileKind != 2)
        return 0;
    const QString folder = kce5::fileWorkFolder(m_tempDir, index);
    for (const KBidNodeData *node : fileData->nodesInFileOrder()) {
        if (!node || node->nodeType != 2)
            continue;
        const QString path = kce5::findUnitModel(folder, node->bidNodeId);
        const QString label = kce5::unitLabel(node->nodeName, path.isEmpty() ? QStringLiteral("KCE_%1.KTB").arg(node->bidNodeId) : path);
        if (path.isEmpty())
            return fault({kce5::kFaultLacksData, kce5::unitAbsentDetail(label)});
        KTBModel unit;
        if (!getKTBModel(unit, path))
            return fault({kce5::kFaultUnitDamaged, kce5::unitDamagedDetail(label)});
        // The tables the query cannot read a unit without.
        for (const char *table : {"Option", "Summary"})
            if (unit.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(table)).isNull())
                return fault({kce5::kFaultLacksData, kce5::unitLacksDetail(label, kce5::KMissingData(QString::fromLatin1(table)))});
    }
    return 0;
}

void KDoKCE5File::slot_nextGetQueryData(const QString &strUUID)
{
    if (strUUID != m_uuid)
        return;
    KGetQueryKCEData query(m_uuid, m_files, m_modelPaths, m_workDir);
    const int result = query.run();
    if (result <= 0) {
        Q_EMIT sig_sendCalStepNum(m_uuid, 1, 100);
        Q_EMIT sig_getQueryDataOK(m_uuid);
    } else {
        // The file the query failed on, not the job's first.
        m_faultDetail = query.faultDetail();
        fail(query.failedFile().isEmpty() ? m_files.value(0) : query.failedFile(), result);
    }
}

void KDoKCE5File::slot_startGetTemplate(const QString &strUUID)
{
    if (strUUID != m_uuid)
        return;
    auto *fetch = new KGetProjTempletPar(m_uuid, g_pMapThreadData->value(m_uuid));
    toCentre(fetch, SIGNAL(sig_getTemplateOk(QString)), SIGNAL(sig_getTemplateOk(QString)));
    toCentre(fetch, SIGNAL(sig_sendCalStepNum(QString,int,int)), SIGNAL(sig_sendCalStepNum(QString,int,int)));
    toCentre(fetch, SIGNAL(sig_error(QString,QString,int)), SIGNAL(sig_popOpenKCE5FileError(QString,QString,int)));
    connect(fetch, &KGetProjTempletPar::sig_finished, fetch, &QObject::deleteLater);
    fetch->getData();
}

void KDoKCE5File::slot_startCalculate(const QString &strUUID)
{
    if (strUUID != m_uuid)
        return;
    int result = 6;
    if (std::unique_ptr<KCalculator> calculator{createCalculator(m_uuid)}) {
        toCentre(calculator->m_progressDelegate, SIGNAL(valueChanged(QString,int,int)),
                 SIGNAL(sig_sendCalStepNum(QString,int,int)));
        result = calculator->run();
    }
    if (result <= 0) {
        Q_EMIT sig_sendCalStepNum(m_uuid, 2, 83);
        Q_EMIT sig_CalculateOK(m_uuid);
    } else {
        fail(m_files.value(0), result);
    }
}

void KDoKCE5File::slot_matchCalcResult(const QString &strUUID)
{
    if (strUUID == m_uuid)
        (new KMatchingCalcResults(m_uuid))->uploadData();
}

void KDoKCE5File::slot_startCheck(const QString &strUUID)
{
    if (strUUID == m_uuid)
        new KStartCheck(m_uuid);
}

void KDoKCE5File::slot_upLoadData(QString strUUID)
{
    if (strUUID == m_uuid)
        new KUploadDatas(m_uuid);
}

void KDoKCE5File::slot_getProblemTerms(const QString &strUUID)
{
    if (strUUID == m_uuid)
        new KGetProblemTerm(m_uuid);
}

void KDoKCE5File::slot_getExaminationScore(const QString &strUUID)
{
    if (strUUID == m_uuid)
        new KGetExaminationScore(m_uuid);
}
