/*
 * Reads the chosen pricing archives and fills the conversion model with their item and unit nodes,
 * options, floor area and province. handleFiles() runs each file through unzipFile(), which
 * unpacks it and tells a bid from a single unit. A bid goes through copyItemNodes() and then
 * readUnitNodes(), which needs the id map the first one fills; a single unit is attached to a
 * shared item node. Failures do not stop the run: they are gathered per file in m_unreadable and
 * per unit in m_unreadableUnits. After the last file one ProjectInfo record is written and the
 * province's configuration loaded.
 */
#include "yfilehandler.h"
#include "kvncommon/kvnfiguretext.h"
#include "archive/karchivelimits.h"
#include "global/kglobalvars.h"
#include "lib/kfilecase.h"
#include "lib/klibraryname.h"
#include "process/kcontainer.h"
#include "ygzprogress.h"
#include "ygzproject.h"
#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <cmath>
#include <quazip/quazip.h>

namespace {

const QString kHandlerDB = QStringLiteral("DB");
const QString kHandlerBusinessDB = QStringLiteral("BusinessDB");
const QString kHandlerBidFolder = QStringLiteral("KTBFiles");

// The sub-folder of the folder whose name equals the given one without regard to case; the exact
// path when there is none.
QString folderIgnoringCase(const QString &folder, const QString &name)
{
    // The exact spelling is preferred, so on a case-sensitive file system it wins over a folder
    // that differs in case.
    const QString exact = QDir(folder).filePath(name);
    if (QFileInfo(exact).isDir())
        return exact;
    // Sorted by name, so of several folders differing only in case the same one is picked on every
    // run.
    const QStringList entries = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(folder).filePath(entry);
    return exact;
}

// Equal areas are kept once, by exact comparison, whichever file or unit they come from: 1200,
// 1200 and 800 leave 1200 and 800, which sum to 2000.
void addHandlerArea(QList<double> &areas, double area)
{
    if (!areas.contains(area))
        areas << area;
}

// A bid table's integer fields, also where a bid file stores them as texts.
int handlerIntOf(const KTBRecord &record, const QString &field)
{
    // Text that is empty or not a whole number reads as 0: " 12 " gives 12, "12.5" gives 0.
    return record.asString(field).trimmed().toInt();
}

// The record of the bid table with the BidNodeID, compared as numbers whatever the field's type.
KTBRecord handlerNodeOf(const KTBTable &table, int id)
{
    const int count = table.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = table.records(i);
        // A null id would read as 0 and match a search for node 0, so such rows are passed over.
        // With no match the caller gets a null record.
        if (!record.isNull(QStringLiteral("BidNodeID")) && handlerIntOf(record, QStringLiteral("BidNodeID")) == id)
            return record;
    }
    return KTBRecord();
}

double sumOfAreas(const QList<double> &values)
{
    FigureTotal sum;
    for (double v : values)
        sum += v;
    return sum.value();
}

} // namespace

YFileHandler::YFileHandler(YGZProject *project, QObject *parent)
    : QObject(parent), m_project(project), m_progress(new YGZProgressDelegate)
{
    // Without a project the work folder stays empty, and unzipFile() refuses to unpack into an
    // empty path.
    if (m_project) {
        m_workFolder = m_project->workFolder();
        m_ygzModel = m_project->ygzModel();
    }
}

YFileHandler::~YFileHandler()
{
    // Created without a parent, so nothing else would delete it.
    delete m_progress;
    m_ygzModel = KTBModel();
}

void YFileHandler::reportProgress(double value)
{
    qDebug() << "........" << value;
    m_progress->setValue(int(value));
}

// Maps a step's own 0 to 100 onto its slice of the whole bar. With base 1 and width 31, local 50
// gives 1 + 15.5 = 16.5, which reportProgress() cuts to 16.
void YFileHandler::stepProgress(double local) {
    reportProgress(m_stepBase + m_stepWidth * local / 100); // no figure summed: a progress step
}

// The reasons as the user reads them: what the file is, not how the reader failed.
QString YFileHandler::unreadableMissing() { return QStringLiteral("文件不存在"); }
QString YFileHandler::unreadableEmpty() { return QStringLiteral("文件是空的（0 字节），不是计价文件"); }
QString YFileHandler::unreadableNotPricing() { return QStringLiteral("不是计价文件：内容不是计价文件的压缩格式"); }
QString YFileHandler::unreadableQuantity() { return QStringLiteral("这是算量工程文件，不是计价文件"); }
QString YFileHandler::unreadableArchive() { return QStringLiteral("计价文件不完整或已损坏"); }
QString YFileHandler::unreadableNoProjectData() { return QStringLiteral("计价文件中没有找到工程数据"); }
QString YFileHandler::unreadableProjectData() { return QStringLiteral("工程数据读取失败"); }
QString YFileHandler::unreadableProjectData(const QString &why)
{
    // The short text stays at the front, because adviceFor() recognises this kind of reason by
    // that prefix.
    return unreadableProjectData() + QStringLiteral("：") + why;
}

// Works on the wording of the reason, so the texts above and the comparisons here must change
// together. Full matches come first, then the project-data prefix. A reason that matches neither,
// such as unreadableArchive() or the one for a work folder that could not be made, gets the last
// advice.
QString YFileHandler::adviceFor(const QString &reason)
{
    if (reason == unreadableNoProjectData() || reason == unreadableEmpty() || reason == unreadableNotPricing() ||
        reason == unreadableQuantity())
        return QStringLiteral("请确认选择的是正确的计价文件");
    if (reason == unreadableMissing())
        return QStringLiteral("请确认文件仍在原处后重新选择");
    // Within this group the word 缺少 in the reason decides the advice: the texts about a missing
    // table contain it, those about damaged or empty model files do not. New reason texts have to
    // keep to that.
    if (reason.startsWith(unreadableProjectData())) {
        // A whole model that lacks a table is no damage: it was saved without it.
        if (reason.contains(QStringLiteral("缺少")))
            return QStringLiteral("请确认它是计价软件保存的完整工程后重新选择");
        return QStringLiteral("请检查计价文件是否损坏");
    }
    return QStringLiteral("请确认文件完整后重新选择");
}

namespace {

// The engine's words for a file that is neither a binary model nor a model document, in the
// translation it raises with.
QString notModelFileText() { return QCoreApplication::translate("KTB", "The file is not a model file"); }

} // namespace

// An empty result means that nothing is lacking. A null model is reported like one without the
// table.
QString YFileHandler::unitModelLacks(const KTBModel &unit)
{
    // Every business-tax figure of a unit comes from its fee summary.
    if (unit.isNull() || unit.findTable(kHandlerBusinessDB, QStringLiteral("Summary")).isNull())
        return QStringLiteral("缺少营改增转换所需的费用汇总表（BusinessDB.Summary）");
    return QString();
}

// Has three outcomes that callers must tell apart: true for a usable model; false with a null unit
// when nothing could be loaded; false with a loaded unit when only a table needed for the
// conversion is absent. The last arises only if forConversion is set. reason may be null and is
// written on failure alone.
bool YFileHandler::loadUnitModel(KTBModel &unit, const QString &path, QString *reason, bool forConversion)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const auto fail = [&](const QString &why, bool keep = false) {
        if (!keep)
            unit = KTBModel();
        if (reason)
            *reason = why;
        return false;
    };
    // Absence and emptiness are tested before the loader runs, so that each gets its own reason
    // instead of the general one for damage.
    if (!info.isFile())
        return fail(QStringLiteral("模型文件 %1 不在计价文件中").arg(name));
    if (info.size() == 0)
        return fail(QStringLiteral("模型文件 %1 是空的").arg(name));
    QString engineReason;
    if (!loadModelFile(unit, path, true, &engineReason)) {
        // The engine's own words go to the log only (loadModelFile wrote them there).
        if (engineReason.startsWith(notModelFileText()))
            return fail(QStringLiteral("模型文件 %1 已损坏：内容不是模型数据").arg(name));
        return fail(QStringLiteral("模型文件 %1 不完整或已损坏").arg(name));
    }
    const QString lacks = forConversion ? unitModelLacks(unit) : QString();
    // A whole model that lacks a table stays loaded: the caller may still read what it holds.
    if (!lacks.isEmpty())
        return fail(QStringLiteral("模型文件 %1 %2").arg(name, lacks), true);
    return true;
}

void YFileHandler::addUnreadable(const QString &file, const QString &reason)
{
    qDebug() << "YFileHandler:" << QDir::toNativeSeparators(file) << reason;
    // The first reason for a file wins. When unzipFile() reports a precise one and returns an
    // empty path, handleFiles() still adds the general unreadableNoProjectData(); that second call
    // is logged but changes nothing.
    for (const UnreadableFile &known : qAsConst(m_unreadable))
        if (known.file == file)
            return;
    m_unreadable << UnreadableFile{file, reason};
}

QStringList YFileHandler::unreadableUnitLines(const QList<UnreadableUnit> &units, bool othersRead)
{
    // The result is a headline, one line for each unit and a closing advice. A unit line gives
    // file, unit name and reason; a unit without a name leaves the name out together with its
    // colon.
    QStringList lines{othersRead ? QStringLiteral("计价文件中有单位工程无法读取")
                                 : QStringLiteral("计价文件中的单位工程都无法读取，营改增转换无法开始")};
    for (const UnreadableUnit &unit : units) {
        QString line = QFileInfo(unit.file).fileName() + QStringLiteral("：");
        if (!unit.unitName.isEmpty())
            line += unit.unitName + QStringLiteral("：");
        lines << line + unit.reason;
    }
    return lines << (othersRead ? QStringLiteral("不含它们继续转换的结果只是其余单位工程之和；如需完整结果，请修复计价文件后重新选择")
                                : QStringLiteral("请检查计价文件是否损坏，修复后重新选择"));
}

void YFileHandler::handleFiles(const QStringList &files)
{
    // The handler's own results start afresh, but the conversion model is not emptied here: nodes
    // and the ProjectInfo record are added to what it already holds.
    m_unreadable.clear();
    m_unreadableUnits.clear();
    m_readableUnits = 0;
    const int n = files.size();
    m_stepBase = 1;
    // One percent at the start and five at the end are set aside. The other 94 are divided by the
    // number of files and by three, and the fraction is dropped: 31 for one file, 15 for two. The
    // test on n avoids a division by zero for an empty list.
    m_stepWidth = n > 0 ? std::trunc((100 - m_stepBase - 5) / n / 3) : 0;

    QString projectName;
    QString region;
    QList<double> floorAreas;
    KTBTable target = m_ygzModel.findTable(kHandlerDB, QStringLiteral("BidNode"));
    if (target.isNull() && n > 0)
        qDebug() << "YFileHandler: the conversion model has no BidNode table; nothing is read";

    for (const QString &file : files) {
        m_currentFile = file;
        reportProgress(1);
        if (target.isNull())
            continue;
        bool isBid = false;
        const QString path = unzipFile(file, isBid);
        m_stepBase += m_stepWidth; // no figure summed: a progress step
        // An empty path means that unpacking gave no model. The reason added here stays only if
        // unzipFile() has given none, as with an archive that holds no .KTB entry.
        if (path.isEmpty()) {
            addUnreadable(file, unreadableNoProjectData());
            continue;
        }
        // There is one try for each file: an exception from a model ends that file, and the loop
        // goes on with the next.
        try {
            if (isBid) {
                KTBModel bid;
                QString why;
                if (!loadModelFile(bid, path, true, &why)) {
                    addUnreadable(file, unreadableProjectData(
                                            why.startsWith(notModelFileText())
                                                ? QStringLiteral("模型文件 %1 已损坏：内容不是模型数据").arg(QFileInfo(path).fileName())
                                                : QStringLiteral("模型文件 %1 不完整或已损坏").arg(QFileInfo(path).fileName())));
                    continue;
                }
                const KTBTable source = bid.findTable(kHandlerBusinessDB, QStringLiteral("BidNode"));
                if (source.isNull()) {
                    addUnreadable(file, unreadableProjectData(QStringLiteral("模型文件 %1 缺少工程结构表（BusinessDB.BidNode）")
                                                                  .arg(QFileInfo(path).fileName())));
                    continue;
                }
                // A bid's name replaces whatever name was found before, while a single unit's name
                // is used only if there is none yet.
                projectName = projectNameOf(bid);
                // Maps the bid's BidNodeID values to those of the conversion model. It is made
                // anew for each file, since two bids may use the same numbers for different nodes.
                QHash<int, int> ids;
                copyItemNodes(source, target, ids);
                m_stepBase += m_stepWidth; // no figure summed: a progress step
                const QString bidFolder = path.left(path.lastIndexOf(QLatin1Char('/')));
                readUnitNodes(source, target, ids, bidFolder, floorAreas);
                m_stepBase += m_stepWidth; // no figure summed: a progress step
                const KTBTable option = bid.findTable(kHandlerBusinessDB, QStringLiteral("Option"));
                // The first non-empty region decides for the whole run; later files are not asked.
                if (region.isEmpty() && option.recordCount() > 0 && option.fieldIndex(QStringLiteral("Region")) >= 0)
                    region = option.records(0).asString(QStringLiteral("Region"));
            } else {
                KTBModel unit;
                QString why;
                const bool whole = loadUnitModel(unit, path, &why);
                // A null unit could not be loaded at all. A loaded one with whole == false is
                // judged further down, after the test for BusinessDB, so that a model of another
                // kind is not reported as a pricing file lacking a table. m_quantityArchive was
                // set by unzipFile() for this same file.
                if (unit.isNull()) {
                    addUnreadable(file, m_quantityArchive ? unreadableQuantity() : unreadableProjectData(why));
                    continue;
                }
                // A model of another kind (a quantity file's project model) holds no pricing unit.
                if (unit.find(kHandlerBusinessDB).isNull()) {
                    addUnreadable(file, m_quantityArchive ? unreadableQuantity() : unreadableNoProjectData());
                    continue;
                }
                // A pricing unit without the tables the conversion reads: whole, but not enough.
                if (!whole) {
                    addUnreadable(file, unreadableProjectData(why));
                    continue;
                }
                ++m_readableUnits;
                m_stepBase += m_stepWidth; // no figure summed: a progress step
                // Single-unit files hang under one item node marked with source 1: the first such
                // file creates it and later ones find it. Nodes copied from a bid carry source 0.
                KTBRecord item = target.locate(QStringLiteral("source"), 1);
                if (item.isNull()) {
                    item = target.newRecord();
                    item.setAsInteger(QStringLiteral("NodeType"), 1);
                    item.setAsString(QStringLiteral("NodeName"), QStringLiteral("单项工程"));
                    item.setAsInteger(QStringLiteral("source"), 1);
                    target.append(item);
                }
                m_stepBase += m_stepWidth; // no figure summed: a progress step
                // A bid lists a FloorArea for each unit in its node table; a single unit gives its
                // area in the first VarDict row instead.
                const KTBTable varDict = unit.findTable(kHandlerBusinessDB, QStringLiteral("VarDict"));
                if (varDict.recordCount() > 0 && varDict.fieldIndex(QStringLiteral("Value")) >= 0)
                    addHandlerArea(floorAreas, varDict.records(0).asFloat(QStringLiteral("Value")));
                QString unitName;
                const KTBTable info = unit.findTable(kHandlerBusinessDB, QStringLiteral("ProjectInfo"));
                if (!info.isNull() && info.fieldIndex(QStringLiteral("ProjectInfoID")) >= 0 &&
                    info.fieldIndex(QStringLiteral("Content")) >= 0) {
                    // The Content of row 1002 is used as the unit's name; without that row the
                    // node's name stays empty.
                    const KTBRecord name = info.locate(QStringLiteral("ProjectInfoID"), 1002);
                    if (!name.isNull())
                        unitName = name.asString(QStringLiteral("Content"));
                }
                if (projectName.isEmpty())
                    projectName = unitName;
                const KTBTable option = unit.findTable(kHandlerBusinessDB, QStringLiteral("Option"));
                if (region.isEmpty() && option.recordCount() > 0 && option.fieldIndex(QStringLiteral("Region")) >= 0)
                    region = option.records(0).asString(QStringLiteral("Region"));
                m_stepBase += m_stepWidth; // no figure summed: a progress step
                KTBRecord node = target.newRecord();
                node.setAsInteger(QStringLiteral("NodeType"), 2);
                node.setAsString(QStringLiteral("NodeName"), unitName);
                node.setAsString(QStringLiteral("NodeFileName"), path);
                // The item has been appended by now, either just above or for an earlier file, so
                // its BidNodeID can be read.
                node.setAsInteger(QStringLiteral("PID"), item.asInteger(QStringLiteral("BidNodeID")));
                node.setAsInteger(QStringLiteral("source"), 1);
                // The options are filled in before append(), so the node goes into the table
                // complete.
                readUnitOptions(unit, node);
                target.append(node);
            }
        } catch (const KVNException &e) {
            // A model of another shape than expected: what was copied before stays.
            qDebug() << "YFileHandler:" << file << e.message();
            addUnreadable(file, unreadableProjectData(QStringLiteral("工程数据的结构与计价文件不符")));
        }
    }

    if (!m_ygzModel.isNull()) {
        const KTBTable info = m_ygzModel.findTable(kHandlerDB, QStringLiteral("ProjectInfo"));
        if (!info.isNull()) {
            // One record is written for each call, even if no file could be read; the project name
            // is then empty and there are no areas to sum.
            KTBRecord record = info.newRecord();
            record.setAsString(QStringLiteral("ProjectName"), projectName);
            record.setAsFloat(QStringLiteral("FloorArea"), sumOfAreas(floorAreas));
            // Templates are looked up by province, so a region that names a city has to be turned
            // into its province first.
            region = provinceOfRegion(region);
            record.setAsString(QStringLiteral("Province"), region);
            const KTBTable templates = m_ygzModel.findTable(kHandlerDB, QStringLiteral("TemplateInfo"));
            const KTBRecord templ =
                templates.isNull() ? KTBRecord() : templates.locate(QStringLiteral("Province"), region);
            if (!templ.isNull() && m_project) {
                const QString name = templ.asString(QStringLiteral("Dir"));
                // An empty result is not dropped: checkProvinceConfig() below receives it and
                // reports the name as no folder name.
                const QString folder = m_project->extractConfig(name);
                if (!folder.isEmpty()) {
                    record.setAsString(QStringLiteral("ProvinceConfigFolder"), folder);
                    m_project->loadProvinceConfig(m_project->configFolderPath(folder));
                }
                checkProvinceConfig(region, name, folder);
            }
            info.append(record);
        }
    }
    reportProgress(100);
}

bool YFileHandler::hasUnitProjects(const KTBTable &nodes)
{
    // Any node whose type is not 1 counts as a unit, and the first one ends the search. A null
    // table gives false.
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) != 1)
            return true;
    return false;
}

// A province whose configuration library is missing or unpacked nothing has no fee files to
// convert with: the conversion stops before the confirmation page and says where it looked.
void YFileHandler::checkProvinceConfig(const QString &province, const QString &name, const QString &folder)
{
    // m_project is used here without a test, so a caller must have one, as handleFiles() makes
    // sure. The problems are tried in order and the first that applies is the one reported.
    const QString app = YGZProject::applicationFolder();
    const QString library = klib::libraryPath(app, QStringLiteral("lib") + name + QStringLiteral(".dll"));
    if (folder.isEmpty()) {
        m_project->setStartProblem(QStringLiteral("%1的配置名“%2”不是文件夹名").arg(province, name),
                                   QStringLiteral("查找位置：营改增模板的 TemplateInfo 表"));
        return;
    }
    const QString path = m_project->configFolderPath(folder);
    const QFileInfo info(path);
    if (!info.isDir()) {
        m_project->setStartProblem(QStringLiteral("缺少%1的配置库").arg(province),
                                   QStringLiteral("查找位置：%1、%2").arg(QDir::toNativeSeparators(library),
                                                                          QDir::toNativeSeparators(app + QLatin1Char('/') + name)));
        return;
    }
    // An empty folder is a problem only if it came from unpacking, that is, if the extracted
    // folder has this name. Any other existing folder is accepted without looking inside.
    const bool unpacked = !m_project->extractedConfigFolder().isEmpty() &&
                          QFileInfo(m_project->extractedConfigFolder()).fileName() == folder;
    if (unpacked && QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        m_project->setStartProblem(QStringLiteral("%1的配置库没有解出任何文件").arg(province),
                                   QStringLiteral("配置库：%1").arg(QDir::toNativeSeparators(library)));
}

// Returns the path of the model to read and tells through isBid which kind it is; an empty result
// means there is none. A non-empty path does not promise that the file exists, since it may be
// built from entry names alone. The loaders called by handleFiles() report a missing file.
QString YFileHandler::unzipFile(const QString &file, bool &isBid)
{
    stepProgress(1);
    QString result;
    isBid = false;
    // Reset for each file, because handleFiles() words its reasons by it and must not see the
    // previous archive's value.
    m_quantityArchive = false;

    const QFileInfo info(file);
    if (!info.isFile()) {
        addUnreadable(file, unreadableMissing());
        return result;
    }
    if (info.size() == 0) {
        addUnreadable(file, unreadableEmpty());
        return result;
    }
    QuaZip archive(file);
    // Set before any entry name is read, because names are decoded with it. The tests on those
    // names and the names of the unpacked files depend on the result.
    archive.setFileNameCodec("GBK");
    if (!archive.open(QuaZip::mdUnzip)) {
        // A zip archive begins with its first entry's header, or an empty one with its end
        // record: one that does is cut or damaged, or empty; anything else is no pricing file.
        QFile head(file);
        const QByteArray start = head.open(QIODevice::ReadOnly) ? head.read(4) : QByteArray();
        if (start == QByteArray("PK\x05\x06", 4))
            addUnreadable(file, unreadableNoProjectData());
        else
            addUnreadable(file, start == QByteArray("PK\x03\x04", 4) ? unreadableArchive() : unreadableNotPricing());
        return result;
    }
    // Backslashes are turned first so that a path in Windows form is cut at its last part too:
    // C:\jobs\a.zip gives a.zip. The checked name becomes the file's sub-folder in the work
    // folder.
    const QString slashed = QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString folderName = kce5::safeEntryTarget(slashed.mid(slashed.lastIndexOf(QLatin1Char('/')) + 1));
    const QString target = m_workFolder + QLatin1Char('/') + folderName;
    if (folderName.isEmpty() || m_workFolder.isEmpty() || !QDir().mkpath(target)) {
        addUnreadable(file, QStringLiteral("无法为计价文件建立工作文件夹"));
        archive.close();
        return result;
    }

    const int count = archive.getEntriesCount();
    // One budget, made from the archive's size, is handed to all entries and not renewed from one
    // to the next.
    karchive::KArchiveBudget budget(QFileInfo(file).size());
    bool damaged = false;
    if (count > 0) {
        const double stepBudget = 99 / count - 2;
        double local = 1;
        const auto add = [&](int k) {
            local += stepBudget >= k ? k : std::trunc(stepBudget); // no figure summed: a progress step
            stepProgress(local);
        };
        for (bool more = archive.goToFirstFile(); more; more = archive.goToNextFile()) {
            add(2);
            const QString name = archive.getCurrentFileName();
            QString trimmed = name;
            // A closing slash marks a folder entry. It is cut off so that "KTBFiles/" splits into
            // one part and not into a name and an empty one.
            const bool folderEntry = trimmed.endsWith(QLatin1Char('/'));
            if (folderEntry)
                trimmed.chop(1);
            // One folder level at most, every part a plain name, also after decoding.
            const QStringList parts = trimmed.split(QLatin1Char('/'));
            const QString leaf = kce5::safeEntryTarget(trimmed);
            QString subFolder;
            // "KTBFiles/KCE_3.KTB" has two parts and passes if both are plain names; "a/b/c.KTB"
            // has three and is refused.
            bool accepted = !leaf.isEmpty() && parts.size() <= 2;
            if (accepted && parts.size() == 2) {
                subFolder = kce5::safeEntryTarget(parts.first());
                accepted = !subFolder.isEmpty();
            }
            // Made here because an archive may list a file without an entry for its folder.
            if (accepted && !subFolder.isEmpty())
                QDir().mkpath(target + QLatin1Char('/') + subFolder);
            add(10);
            // The page stores of the quantity products sit beside their project model.
            if (name.toUpper().endsWith(QLatin1String(".QTY")))
                m_quantityArchive = true;
            if (accepted) {
                const QString upper = name.toUpper();
                // An entry with KTBFILES in its name, in any case, makes the archive a bid and
                // replaces a top-level model found earlier; from then on top-level models are
                // ignored. Without such an entry the last top-level .KTB wins.
                if (upper.contains(QLatin1String("KTBFILES"))) {
                    isBid = true;
                    result = target + QStringLiteral("/KTBFiles/Bid.KTB");
                } else if (!name.contains(QLatin1Char('/')) && upper.endsWith(QLatin1String(".KTB")) && !isBid) {
                    result = target + QLatin1Char('/') + leaf;
                }
            }
            add(15);
            if (!accepted) {
                // A refused entry is logged and left out but does not count as damage, and the
                // rest of the archive is still unpacked.
                qDebug() << "YFileHandler:" << QDir::toNativeSeparators(file) << "entry" << name
                         << "refused: it would leave its folder";
            } else if (folderEntry || name == kHandlerBidFolder) {
                // An entry named just KTBFiles is taken as a folder even without the closing
                // slash; written as a file, it would block the folder of that name.
                QDir().mkpath(target + QLatin1Char('/') + (subFolder.isEmpty() ? leaf : subFolder + QLatin1Char('/') + leaf));
            } else {
                const QString folder = subFolder.isEmpty() ? target : target + QLatin1Char('/') + subFolder;
                const kce5::KExtract extracted = kce5::extractCurrent(archive, budget, folder, leaf);
                if (extracted != kce5::KExtract::Ok) {
                    qDebug() << "YFileHandler:" << QDir::toNativeSeparators(file) << "entry" << name
                             << (extracted == kce5::KExtract::Skipped ? "cannot be opened" : "is damaged or too large");
                    // Of the two kinds of failure only Failed marks the archive as damaged; an
                    // entry that cannot be opened is passed over.
                    damaged = damaged || extracted == kce5::KExtract::Failed;
                }
            }
            add(20);
        }
        // The loop ends at the last entry and on a read error alike. The end-of-list code is the
        // normal end; any other error marks the archive as damaged.
        const int error = archive.getZipError();
        if (error != UNZ_OK && error != UNZ_END_OF_LIST_OF_FILE)
            damaged = true;
    }
    stepProgress(100);
    // A damaged archive does not end the work: the result is still returned, and what was unpacked
    // is read. If that fails too, this reason stays, being the first.
    if (damaged)
        addUnreadable(file, unreadableArchive());

    // Bid.KTB was only assumed from an entry's name, so the unpacked folder is searched now.
    // Without it the folder is taken to hold a single unit in KCE.KTB, and isBid goes back to
    // false. If that is absent as well, the returned path leads to no file and loadUnitModel()
    // gives the reason.
    if (isBid) {
        const QString bidFolder = folderIgnoringCase(target, kHandlerBidFolder);
        const QString bid = klib::findFileIgnoringCase(bidFolder, QStringLiteral("Bid.KTB"));
        if (QFileInfo(bid).isFile()) {
            result = bid;
        } else {
            isBid = false;
            const QString single = klib::findFileIgnoringCase(bidFolder, QStringLiteral("KCE.KTB"));
            result = QFileInfo(single).isFile() ? single : target + QStringLiteral("/KTBFiles/KCE.KTB");
        }
    }
    archive.close();
    return result;
}

QString YFileHandler::projectNameOf(KTBModel bidModel)
{
    // The project's own row is the one with NodeType 0; without it the name is empty.
    const KTBTable rows = bidModel.executeSQL(QStringLiteral("select NodeName from BidNode where NodeType=0"), false);
    if (rows.isNull() || rows.recordCount() < 1)
        return QString();
    return rows.records(0).asString(QStringLiteral("NodeName"));
}

void YFileHandler::copyItemNodes(KTBTable source, KTBTable &target, QHash<int, int> &ids)
{
    stepProgress(1);
    const int count = source.recordCount();
    if (count > 0) {
        double local = 1;
        const int per = 99 / count;
        const double stepBudget = per - 2;
        const auto add = [&](int k) {
            local += stepBudget >= k ? k : std::trunc(stepBudget); // no figure summed: a progress step
            stepProgress(local);
        };
        for (int i = 0; i < count; ++i) {
            const KTBRecord record = source.records(i);
            add(2);
            const int id = handlerIntOf(record, QStringLiteral("BidNodeID"));
            // Only rows with NodeType 1 are copied, and of several with the same id the first.
            // Parents of other types are added by readUnitNodes() when a unit needs one.
            if (handlerIntOf(record, QStringLiteral("NodeType")) == 1 && !ids.contains(id)) {
                KTBRecord node = target.newRecord();
                node.setAsInteger(QStringLiteral("NodeType"), 1);
                node.setAsString(QStringLiteral("NodeName"), record.asString(QStringLiteral("NodeName")));
                node.setAsInteger(QStringLiteral("source"), 0);
                target.append(node);
                add(10);
                // Read from the new node after append(): units are linked by the conversion
                // model's id, not by the one the bid used.
                ids.insert(id, node.asInteger(QStringLiteral("BidNodeID")));
            }
            local = std::trunc(local + per * 10.0);
            stepProgress(local);
        }
    }
    stepProgress(100);
}

// Gives each distinct unit row a node even when its model cannot be read, so the tree stays
// complete while m_unreadableUnits tells what failed. It must run after copyItemNodes(), whose ids
// link units to their items whatever the order of the rows; the map can grow here too.
void YFileHandler::readUnitNodes(KTBTable source, KTBTable &target, QHash<int, int> &ids, const QString &bidFolder,
                                 QList<double> &floorAreas)
{
    double local = 1;
    const auto step = [&] {
        local += 2; // no figure summed: a progress step
        stepProgress(local);
    };
    // A bid table naming one unit twice still gives one node.
    QSet<int> copied;
    const int count = source.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = source.records(i);
        step();
        if (handlerIntOf(record, QStringLiteral("NodeType")) != 2)
            continue;
        const int id = handlerIntOf(record, QStringLiteral("BidNodeID"));
        if (copied.contains(id)) {
            qDebug() << "YFileHandler: unit node" << id << "is listed twice; copied once";
            continue;
        }
        copied.insert(id);
        KTBRecord node = target.newRecord();
        node.setAsInteger(QStringLiteral("NodeType"), 2);
        node.setAsString(QStringLiteral("NodeName"), record.asString(QStringLiteral("NodeName")));
        // Unit 7 is looked for as KCE_7.KTB and then under any other spelling of case. When
        // neither is found modelFile may be empty, which the code below handles.
        QString modelFile = bidFolder + QStringLiteral("/KCE_") + QString::number(id) + QStringLiteral(".KTB");
        if (!QFileInfo(modelFile).isFile())
            modelFile = klib::findFileIgnoringCase(bidFolder, QFileInfo(modelFile).fileName());
        node.setAsString(QStringLiteral("NodeFileName"), modelFile);
        // A unit row with a null PID gives a node without a parent.
        if (!record.isNull(QStringLiteral("PID"))) {
            const int pid = handlerIntOf(record, QStringLiteral("PID"));
            if (ids.contains(pid)) {
                node.setAsInteger(QStringLiteral("PID"), ids.value(pid));
            } else {
                // The parent is not a copied item; it may be the project row with NodeType 0. An
                // item with its name is then made and entered in ids, so the next unit under that
                // parent uses it instead of making another. A parent that is absent, or is itself
                // a unit, leaves PID unset.
                const KTBRecord parent = handlerNodeOf(source, pid);
                if (!parent.isNull() && handlerIntOf(parent, QStringLiteral("NodeType")) != 2) {
                    KTBRecord item = target.newRecord();
                    item.setAsInteger(QStringLiteral("NodeType"), 1);
                    item.setAsString(QStringLiteral("NodeName"), parent.asString(QStringLiteral("NodeName")));
                    item.setAsInteger(QStringLiteral("source"), 0);
                    target.append(item);
                    const int itemId = item.asInteger(QStringLiteral("BidNodeID"));
                    ids.insert(pid, itemId);
                    node.setAsInteger(QStringLiteral("PID"), itemId);
                }
            }
        }
        node.setAsInteger(QStringLiteral("source"), 0);
        step();
        KTBModel unit;
        QString reason;
        QString modelName = QFileInfo(modelFile).fileName();
        // Keeps a file name for the message when no file was found.
        if (modelName.isEmpty())
            modelName = QStringLiteral("KCE_%1.KTB").arg(id);
        if (!modelFile.isEmpty() && loadUnitModel(unit, modelFile, &reason)) {
            readUnitOptions(unit, node);
            ++m_readableUnits;
        } else {
            if (modelFile.isEmpty())
                reason = QStringLiteral("模型文件 %1 不在计价文件中").arg(modelName);
            qDebug() << "YFileHandler: unit" << id << "of" << QDir::toNativeSeparators(m_currentFile)
                     << "cannot be read:" << QDir::toNativeSeparators(modelFile) << reason;
            // The options a whole model gives still help the confirmation page.
            if (!unit.isNull())
                readUnitOptions(unit, node);
            m_unreadableUnits << UnreadableUnit{m_currentFile, record.asString(QStringLiteral("NodeName")), modelName, reason};
        }
        target.append(node);
        // Taken from the bid's own row, so a unit whose model failed still counts towards the
        // floor area.
        addHandlerArea(floorAreas, record.asFloat(QStringLiteral("FloorArea")));
        step();
    }
    stepProgress(100);
}

// Changes the node in place and leaves the append to the caller. Only the first Option row counts,
// and without one the node stays as it was.
void YFileHandler::readUnitOptions(KTBModel &unitModel, KTBRecord &node)
{
    const KTBTable option = unitModel.findTable(kHandlerBusinessDB, QStringLiteral("Option"));
    if (option.recordCount() < 1)
        return;
    // Unit models of older versions lack some of these fields: those stay unset.
    const auto has = [](const KTBTable &table, const char *field) {
        return table.fieldIndex(QString::fromLatin1(field)) >= 0;
    };
    const KTBRecord first = option.records(0);
    const bool hasNormDb = has(option, "NormDBID");
    const bool hasTrade = has(option, "TradeID");
    // The zeros stand in for absent fields only. Each later use is guarded by hasNormDb or
    // hasTrade, so they are neither written to the node nor searched for.
    const int normDbId = hasNormDb ? first.asInteger(QStringLiteral("NormDBID")) : 0;
    const int tradeId = hasTrade ? first.asInteger(QStringLiteral("TradeID")) : 0;
    if (has(option, "TradeSummaryID")) {
        const int tradeSummaryId = first.asInteger(QStringLiteral("TradeSummaryID"));
        // The id is stored even if the unit's TradeSummary table has no description for it.
        node.setAsInteger(QStringLiteral("TradeSummaryID"), tradeSummaryId);
        const KTBTable summaries = unitModel.findTable(kHandlerBusinessDB, QStringLiteral("TradeSummary"));
        if (!summaries.isNull() && has(summaries, "TradeSummaryID") && has(summaries, "Description")) {
            const KTBRecord summary = summaries.locate(QStringLiteral("TradeSummaryID"), tradeSummaryId);
            if (!summary.isNull())
                node.setAsString(QStringLiteral("TradeSummaryDesc"), summary.asString(QStringLiteral("Description")));
        }
    }
    if (has(option, "BQTradeSummaryID"))
        node.setAsInteger(QStringLiteral("BQTradeSummaryID"), first.asInteger(QStringLiteral("BQTradeSummaryID")));
    const KTBTable trades = unitModel.findTable(kHandlerBusinessDB, QStringLiteral("Trade"));
    if (hasTrade && !trades.isNull() && has(trades, "TradeID") && has(trades, "TradeType") && has(trades, "Description")) {
        // One Trade row fills two fields of the node: its TradeType and its Description. If no row
        // has the id, both stay unset while NormTradeID is still written below.
        const KTBRecord trade = trades.locate(QStringLiteral("TradeID"), tradeId);
        if (!trade.isNull()) {
            node.setAsString(QStringLiteral("BQTradeName"), trade.asString(QStringLiteral("TradeType")));
            node.setAsString(QStringLiteral("NormTradeName"), trade.asString(QStringLiteral("Description")));
        }
    }
    if (hasNormDb)
        node.setAsInteger(QStringLiteral("DBID"), normDbId);
    if (hasTrade)
        node.setAsInteger(QStringLiteral("NormTradeID"), tradeId);
    // The lookup that follows needs both keys; with one absent it would search for a 0 that the
    // unit never gave.
    if (!hasNormDb || !hasTrade)
        return;
    // Asked of the conversion model, not of the unit's: ids 3 and 12 look for DBID=3 and
    // NormTradeID=12. Of several rows the first is used, and with none JFJS stays unset.
    const KTBTable conditions = m_ygzModel.executeSQL(
        ktbStatement(QStringLiteral("select * from RateCondition where (DBID=%1) and (NormTradeID=%2)"),
                     {normDbId, tradeId}),
        false);
    if (!conditions.isNull() && conditions.recordCount() > 0)
        node.setAsInteger(QStringLiteral("JFJS"), conditions.records(0).asInteger(QStringLiteral("JFJS")));
}

QString YFileHandler::provinceOfRegion(const QString &region)
{
    // The search runs on a local snapshot, so the iterator found stays valid until the return.
    const QMap<QString, QString> cities = g_mapProjCity.snapshot();
    // The region is lowered before the search, so the map has to hold its keys in lower case. A
    // region it does not know, perhaps already a province name, is returned unchanged.
    const auto found = cities.constFind(region.toLower());
    return found != cities.constEnd() ? found.value() : region;
}
