#include "compare/kcompareopen.h"
#include "kvncommon/kvnfiguretext.h"

#include "process/kfilefaults.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"

#include "ktb/ktb.h"
#include "ktb/ktbexceptions.h"

#include "archive/karchivelimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStorageInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <optional>

namespace {

QMutex g_rootMutex;
std::optional<QString> g_root;

QString lastPart(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

enum class Extract { Ok, Skipped, Failed };

// Writes one entry under the last part of its name; nothing leaves the folder.
Extract extract(QuaZip &zip, const QString &folder, const QString &name, karchive::KArchiveBudget &budget,
                QString *written)
{
    const QString base = lastPart(name);
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String(".."))
        return Extract::Skipped;
    QuaZipFileInfo64 info;
    if (!zip.getCurrentFileInfo(&info))
        return Extract::Failed;
    // The declared sizes decide, by the suite's one rule, before the disk is touched.
    if (budget.admit(qint64(info.compressedSize), qint64(info.uncompressedSize), info.method == 0)
        != karchive::KVerdict::Ok)
        return Extract::Failed;
    const QStorageInfo storage(folder);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && qint64(info.uncompressedSize) > storage.bytesAvailable())
        return Extract::Failed;
    QuaZipFile entry(&zip);
    // Encrypted entries and ones that cannot be opened are skipped.
    if (!entry.open(QIODevice::ReadOnly))
        return Extract::Skipped;
    karchive::countEntryInflating();
    const QString target = folder + base;
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        entry.close();
        return Extract::Failed;
    }
    qint64 total = 0;
    char buffer[64 * 1024];
    while (true) {
        const qint64 n = entry.read(buffer, sizeof(buffer));
        if (n < 0) {
            entry.close();
            return Extract::Failed;
        }
        if (n == 0)
            break;
        karchive::countInflated(n);
        total += n;
        if (total > qint64(info.uncompressedSize) || out.write(buffer, n) != n) {
            entry.close();
            return Extract::Failed;
        }
    }
    entry.close();
    // A damaged entry shows in its check sum or its length.
    if (entry.getZipError() != UNZ_OK || total != qint64(info.uncompressedSize))
        return Extract::Failed;
    *written = target;
    return Extract::Ok;
}

void markOpened(KKCEFileData *file, const QString &path, int kind)
{
    file->fileName = fileNameOf(path);
    file->valid = true;
    file->fileKind = kind;
}

} // namespace

namespace kcompareopen {

QString workRoot()
{
    QMutexLocker lock(&g_rootMutex);
    return g_root.value_or(QDir::tempPath() + QStringLiteral("/KMXCalculate/"));
}

void setWorkRoot(const QString &root)
{
    QMutexLocker lock(&g_rootMutex);
    g_root = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
}

Unpacked unpack(const QString &filePath, const QString &workFolder, KKCEFileData *file)
{
    QString path = filePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return unpack(filePath, workFolder, path.endsWith(QLatin1String(".KCE5")), [file] { return file; });
}

Unpacked unpack(const QString &filePathIn, const QString &workFolder, bool kind5,
                const std::function<KKCEFileData *()> &fileForMainEntry)
{
    Unpacked out;
    QDir().mkpath(workFolder);
    QString filePath = filePathIn;
    filePath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    out.unzipFolder = workFolder + fileNameOf(filePath) + QLatin1Char('/');
    QDir().mkpath(out.unzipFolder);

    auto fail = [&](int code, const QString &detail = QString()) {
        DeleteTempDir(workFolder);
        out.result = code;
        out.detail = detail;
        out.mainModel.clear();
        return out;
    };
    try {
        QuaZip zip(filePath);
        if (!zip.open(QuaZip::mdUnzip)) {
            const kce5::KFault fault = kce5::containerFault(filePath);
            out.result = fault.code;
            out.detail = fault.detail;
            return out;
        }
        karchive::KArchiveBudget budget(QFileInfo(filePath).size());
        const QStringList names = zip.getFileNameList();
        // A quantity project holds model files too: named as what it is.
        if (const kce5::KFault other = kce5::otherKindFault(names); other.code)
            return fail(other.code, other.detail);
        bool folderMode = false;
        if (kind5) {
            bool any = false;
            for (const QString &n : names)
                any = any || n.contains(QLatin1String("KTBFiles"));
            if (!any)
                return fail(2, kce5::noProjectDataDetail());
        } else {
            bool counted = false;
            for (const QString &n : names) {
                const QString u = n.toUpper();
                if (u.contains(QLatin1String("KTBFILES"))) {
                    folderMode = true;
                    break;
                }
                counted = counted || u.contains(QLatin1String(".KTB"));
            }
            if (!folderMode && !counted)
                return fail(2, kce5::noProjectDataDetail());
        }
        for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
            const QString name = zip.getCurrentFileName();
            const QString upper = name.toUpper();
            bool main = false;
            bool take = false;
            int kind = 0;
            if (kind5) {
                main = name == QLatin1String("KTBFiles/KCE.KTB") || name == QLatin1String("KTBFiles/Bid.KTB");
                take = main
                       || ((name.contains(QLatin1String("KCE_")) || name.contains(QLatin1String("kce_")))
                           && (name.contains(QLatin1String(".KTB")) || name.contains(QLatin1String(".ktb"))));
                kind = name.contains(QLatin1String("KTBFiles/KCE.KTB")) ? 1 : 2;
            } else if (folderMode) {
                main = upper == QLatin1String("KTBFILES/KCE.KTB") || upper == QLatin1String("KTBFILES/BID.KTB");
                take = main || (upper.contains(QLatin1String("KCE_")) && upper.contains(QLatin1String(".KTB")));
                kind = name.contains(QLatin1String("KTBFiles/KCE.KTB")) ? 1 : 2;
            } else {
                take = upper.contains(QLatin1String(".KTB")) && !name.contains(QLatin1Char('/'))
                       && !name.contains(QLatin1Char('\\')) && !upper.contains(QLatin1String("CONFIG"));
                main = take;
                kind = 1;
            }
            if (!take)
                continue;
            if (main) {
                if (KKCEFileData *file = fileForMainEntry ? fileForMainEntry() : nullptr)
                    markOpened(file, filePath, kind);
            }
            QString written;
            const Extract e = extract(zip, out.unzipFolder, name, budget, &written);
            if (e == Extract::Failed)
                return fail(kce5::kFaultCut, kce5::entryDamagedDetail(name));
            if (e == Extract::Ok && main)
                out.mainModel = written;
        }
        if (zip.getZipError() != UNZ_OK)
            return fail(kce5::kFaultCut, QStringLiteral("压缩包的目录已损坏"));
    } catch (...) {
        return fail(1);
    }
    out.result = 0;
    return out;
}

int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file, int budget,
                  const std::function<void(int)> &progress)
{
    return readMainModel(modelFile, unzipFolder, file, budget, progress, true);
}

int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file, int budget,
                  const std::function<void(int)> &progress, bool withModelPaths)
{
    return readMainModel(modelFile, unzipFolder, file, budget, progress, withModelPaths, nullptr);
}

int readMainModel(const QString &modelFile, const QString &unzipFolder, KKCEFileData *file, int budget,
                  const std::function<void(int)> &progress, bool withModelPaths, QString *detail)
{
    auto report = [&](double fraction) {
        if (progress)
            progress(int(fraction * budget));
    };
    auto fault = [&](int code, const QString &why) {
        if (detail)
            *detail = why;
        return code;
    };
    KTBModel model;
    if (!getKTBModel(model, modelFile))
        return fault(kce5::kFaultUnitDamaged, kce5::modelDamagedDetail(modelFile));
    if (!file)
        return 0;
    auto lacks = [&](const kce5::KMissingData &missing) {
        return fault(kce5::kFaultLacksData, kce5::modelLacksDetail(modelFile, missing));
    };
    try {
        const KTBTable option = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option"));
        // Without its tables a model gives no project facts: a failed open, not a success.
        if (option.isNull())
            return lacks(kce5::KMissingData(QStringLiteral("Option")));
        for (const char *field : {"Region", "EstiType"})
            kce5::needField(option, "Option", option.fieldIndex(QString::fromLatin1(field)), field);
        const KTBRecord first = option.recordCount() > 0 ? option.records(0) : KTBRecord();
        QString region = first.isNull() ? QString() : first.asString(QStringLiteral("Region"));
        const QString mapped = g_mapProjCity.value(region.toLower(), QString());
        if (g_mapProjCity.contains(region.toLower()))
            region = mapped;
        file->region = region;
        file->estiType = first.isNull() ? 0 : int(first.asInt64(QStringLiteral("EstiType")));
        if (file->estiType != 1)
            return 2;
        file->valuationType = 0;
        report(0.15);
        if (file->fileKind == 2) {
            const KTBTable nodes = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("BidNode"));
            if (nodes.isNull())
                return lacks(kce5::KMissingData(QStringLiteral("BidNode")));
            for (const char *field : {"BidNodeID", "PID", "NodeName", "NodeType", "FloorArea"})
                kce5::needField(nodes, "BidNode", nodes.fieldIndex(QString::fromLatin1(field)), field);
            const int n = nodes.recordCount();
            const double step = n > 0 ? (0.7 - 0.15) / n : 0.0;
            // A node of type 1 without an area of its own: its record id and node id, as its
            // children may name it by either.
            QList<QPair<int, QString>> zeroUnits;
            for (int i = 0; i < n; ++i) {
                const KTBRecord r = nodes.records(i);
                if (r.isNull())
                    continue;
                auto *node = new KBidNodeData;
                // Parent ids name the parent's record id, which may differ from its BidNodeID.
                node->recordId = r.id();
                node->bidNodeId = r.asString(QStringLiteral("BidNodeID"));
                node->parentId = r.isNull(QStringLiteral("PID")) ? -1 : int(r.asInt64(QStringLiteral("PID")));
                node->nodeName = r.asString(QStringLiteral("NodeName"));
                node->nodeType = int(r.asInt64(QStringLiteral("NodeType")));
                node->floorArea = r.asFloat(QStringLiteral("FloorArea"));
                if (node->nodeType == 0) {
                    file->projectName = node->nodeName;
                    file->buildArea = node->floorArea;
                }
                report((i + 0.5) * step + 0.15);
                if (file->buildArea == 0.0 && node->nodeType == 1) {
                    file->buildArea = node->floorArea; // the first unit with an area: nothing to add it to
                    if (node->floorArea == 0.0 && zeroUnits.isEmpty())
                        zeroUnits << qMakePair(node->recordId, node->bidNodeId);
                }
                if (!file->bidNodes.contains(node->bidNodeId)) {
                    if (withModelPaths) {
                        // Found whatever the letter case of its entry ("kce_1003.ktb").
                        node->modelPath = kce5::findUnitModel(unzipFolder, node->bidNodeId);
                        if (node->modelPath.isEmpty())
                            node->modelPath = unzipFolder + QStringLiteral("KCE_") + node->bidNodeId + QStringLiteral(".KTB");
                    }
                    file->bidNodes.insert(node->bidNodeId, node);
                } else {
                    delete node;
                }
                report((i + 1) * step + 0.15);
            }
            FigureTotal area(file->buildArea);
            for (const auto &zero : qAsConst(zeroUnits)) {
                bool ok = false;
                const int parent = zero.second.toInt(&ok, 10);
                double largest = 0.0;
                bool any = false;
                // A child names its parent by the parent's record id, as the project tree reads
                // it, or by its node id.
                for (const KBidNodeData *node : qAsConst(file->bidNodes))
                    if (((zero.first != 0 && node->parentId == zero.first) || (ok && node->parentId == parent))
                        && (!any || node->floorArea > largest)) {
                        largest = node->floorArea;
                        any = true;
                    }
                if (any)
                    area += largest;
            }
            file->buildArea = area.value();
        } else if (file->fileKind == 1) {
            const KTBTable attributes = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("ProjectAttr"));
            if (!attributes.isNull() && attributes.recordCount() > 0) {
                const KTBRecord area = attributes.locate(QStringLiteral("ProjectAttrID"), QVariant(1005));
                if (!area.isNull()) {
                    bool ok = false;
                    const double value = area.asString(QStringLiteral("Content")).toDouble(&ok);
                    file->buildArea = ok ? value : 0.0;
                }
            }
            const QString id = setCommonUuid();
            auto *node = new KBidNodeData;
            report(0.2);
            const KTBTable info = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("ProjectInfo"));
            if (!info.isNull()) {
                const KTBRecord name = info.locate(QStringLiteral("Description"), QVariant(QStringLiteral("工程名称")));
                if (!name.isNull()) {
                    node->nodeName = name.asString(QStringLiteral("Content"));
                    file->projectName = node->nodeName;
                }
            }
            node->bidNodeId = id;
            report(0.6);
            node->parentId = -1;
            node->nodeType = 2;
            if (withModelPaths)
                node->modelPath = modelFile;
            if (!file->bidNodes.contains(id))
                file->bidNodes.insert(id, node);
            else
                delete node;
        }
    } catch (const kce5::KMissingData &missing) {
        return lacks(missing);
    } catch (const std::exception &) {
        // The model loaded whole: what it holds is not what a project's facts are read from.
        return fault(kce5::kFaultLacksData, kce5::modelUnreadableDetail(modelFile, QString()));
    } catch (...) {
        return fault(kce5::kFaultLacksData, kce5::modelUnreadableDetail(modelFile, QString()));
    }
    return 0;
}

int checkUnits(const KKCEFileData *file, QString *detail)
{
    if (!file)
        return 0;
    for (const KBidNodeData *node : file->nodesInFileOrder()) {
        if (!node || node->nodeType != 2)
            continue;
        const QString label = kce5::unitLabel(node->nodeName, node->modelPath);
        auto fault = [&](int code, const QString &why) {
            if (detail)
                *detail = why;
            return code;
        };
        if (!QFileInfo::exists(node->modelPath))
            return fault(kce5::kFaultLacksData, kce5::unitAbsentDetail(label));
        KTBModel unit;
        if (!getKTBModel(unit, node->modelPath))
            return fault(kce5::kFaultUnitDamaged, kce5::unitDamagedDetail(label));
        // The tables whose absence drops a unit from its project's figures.
        for (const char *table : {"Option", "Summary"})
            if (unit.findTable(QStringLiteral("BusinessDB"), QString::fromLatin1(table)).isNull())
                return fault(kce5::kFaultLacksData, kce5::unitLacksDetail(label, kce5::KMissingData(QString::fromLatin1(table))));
    }
    return 0;
}

} // namespace kcompareopen
