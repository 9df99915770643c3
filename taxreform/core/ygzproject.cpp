#include "ygzproject.h"
#include "lib/kfilecase.h"
#include "lib/klibraryloader.h"
#include "lib/klibraryname.h"
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QStandardPaths>
#include <QUuid>
#include <memory>

namespace {

QMutex g_folderLock;
QString g_applicationFolder;
// Taken when the library is loaded: a relative application folder is read from where the program
// started, whatever folder the process is in later.
const QString g_startFolder = QDir::currentPath();

QString absoluteFolder(const QString &folder)
{
    return QDir::fromNativeSeparators(QDir::cleanPath(QDir(g_startFolder).absoluteFilePath(QDir::fromNativeSeparators(folder))));
}

// The folder the library writes under: the given folder when it is a writable folder, else the
// same layout under the user's own data folder.
QString writableBase(const QString &folder, const QString &relative)
{
    const QFileInfo info(folder + relative);
    if (info.isDir() && info.isWritable())
        return info.absoluteFilePath();
    const QString own = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + relative;
    QDir().mkpath(own);
    qDebug() << "YGZProject:" << QDir::toNativeSeparators(info.absoluteFilePath())
             << "is not writable; using" << QDir::toNativeSeparators(own);
    return own;
}

// The export of a configuration library: unpacks the province configuration into the folder
// (zero-terminated UTF-16, ending in "/").
using ExtractConfigProc = void (*)(const char16_t *folder);

const QHash<QString, int> &provinceIndexes()
{
    static const QHash<QString, int> indexes = {
        {QStringLiteral("北京"), 0},  {QStringLiteral("重庆"), 1}, {QStringLiteral("云南"), 2},
        {QStringLiteral("山东"), 3},  {QStringLiteral("辽宁"), 4}, {QStringLiteral("河南"), 5},
        {QStringLiteral("黑龙江"), 6}, {QStringLiteral("甘肃"), 7}, {QStringLiteral("广东"), 8},
        {QStringLiteral("新疆"), 9},  {QStringLiteral("河北"), 10}, {QStringLiteral("山西"), 11},
        {QStringLiteral("湖北"), 12}};
    return indexes;
}

} // namespace

bool loadModelFile(KTBModel &model, const QString &path, bool flag, QString *reason)
{
    try {
        const KTBEngine engine =
            ktbEngine(klib::libraryPath(YGZProject::applicationFolder(), QStringLiteral("KTBEngine.dll")));
        model = engine.createModel(true, KXPEngine());
    } catch (const KVNException &e) {
        model = KTBModel();
        qDebug() << "loadModelFile:" << e.message();
        if (reason)
            *reason = e.message();
        return false;
    }
    try {
        model.setDelayBuildParser(false);
        KTBModelPersistent(model).loadFromFile(path, flag, flag);
    } catch (const KVNException &e) {
        qDebug() << "loadModelFile:" << QDir::toNativeSeparators(path) << e.message();
        if (reason)
            *reason = e.message();
        return false;
    }
    return true;
}

bool loadFeeModelFile(KTBModel &model, const QString &path, QString *reason)
{
    const qint64 size = QFileInfo(path).size();
    if (size > maxFeeFileSize) {
        model = KTBModel();
        qDebug() << "loadModelFile:" << QDir::toNativeSeparators(path) << "is too large:" << size << "bytes, at most"
                 << maxFeeFileSize;
        if (reason)
            *reason = QStringLiteral("文件过大（%1 字节，最多 %2 字节）").arg(size).arg(maxFeeFileSize);
        return false;
    }
    return loadModelFile(model, path, true, reason);
}

QString feeFileFailure(const QString &path, const QString &reason)
{
    // The engine's words stay in the log: the user reads what the file is.
    const QFileInfo info(path);
    QString why;
    if (info.size() > maxFeeFileSize)
        why = QStringLiteral("文件过大（%1 字节，最多 %2 字节）").arg(info.size()).arg(maxFeeFileSize);
    else if (info.size() == 0)
        why = QStringLiteral("文件是空的");
    else if (reason.startsWith(QCoreApplication::translate("KTB", "The file is not a model file")))
        why = QStringLiteral("内容不是费用文件的数据");
    else
        why = QStringLiteral("文件不完整或已损坏");
    qDebug() << "fee file" << QDir::toNativeSeparators(path) << "cannot be read:" << reason;
    return QStringLiteral("费用文件 %1 未能读取：%2：请重新安装营改增组件后重新转换").arg(info.fileName(), why);
}

// ---- YGZProject ----

YGZProject::YGZProject(QObject *parent) : QObject(parent), m_uuid(createUuid()) {}

YGZProject::~YGZProject() = default;

QString YGZProject::applicationFolder()
{
    {
        QMutexLocker lock(&g_folderLock);
        if (!g_applicationFolder.isEmpty())
            return g_applicationFolder;
    }
    // Hosts' tests cannot reach the library's own setting; they name the folder this way.
    const QString named = qEnvironmentVariable("KTR_APPLICATION_FOLDER");
    if (!named.isEmpty())
        return absoluteFolder(named);
    return QCoreApplication::applicationDirPath();
}

void YGZProject::setApplicationFolder(const QString &folder)
{
    QMutexLocker lock(&g_folderLock);
    g_applicationFolder = folder.isEmpty() ? QString() : absoluteFolder(folder);
}

QString YGZProject::createUuid()
{
    QString text = QUuid::createUuid().toString();
    text = text.mid(1, text.size() - 2);
    text.remove(QLatin1Char('-'));
    return text;
}

bool YGZProject::isPlainFolderName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    return true;
}

QString YGZProject::workFolder() const
{
    if (m_workBase.isEmpty())
        m_workBase = writableBase(applicationFolder(), QStringLiteral("/YGZ"));
    return m_workBase + QLatin1Char('/') + m_uuid;
}

QString YGZProject::ygzModelPath() const { return workFolder() + QStringLiteral("/YGZ.KTB"); }

QString YGZProject::templatePath() const
{
    return klib::findFileIgnoringCase(applicationFolder() + QStringLiteral("/YGZ"), QStringLiteral("YGZ.ktb"));
}

void YGZProject::prepareWorkFolder()
{
    if (m_files.isEmpty())
        return;
    const QString folder = workFolder();
    if (!QFileInfo(folder).exists())
        m_madeWorkFolder = QDir().mkdir(folder);
    qDebug() << "YGZProject: work folder" << folder << "model" << ygzModelPath() << "files" << m_files << "template"
             << templatePath();
    const QString source = templatePath();
    const bool found = QFileInfo(source).isFile();
    QFile::copy(source, ygzModelPath());
    if (!loadModelFile(m_ygzModel, ygzModelPath(), false)) {
        if (!found)
            setStartProblem(QStringLiteral("缺少营改增模板 YGZ.ktb"),
                            QStringLiteral("查找位置：") + QDir::toNativeSeparators(applicationFolder() + QStringLiteral("/YGZ/YGZ.ktb")));
        else
            setStartProblem(QStringLiteral("无法读取营改增模板"), QDir::toNativeSeparators(source));
    }
}

void YGZProject::setStartProblem(const QString &what, const QString &where)
{
    if (m_startProblem.isEmpty())
        m_startProblem = QStringList{what, where};
}

QString YGZProject::province() const
{
    const KTBTable info = m_ygzModel.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
    if (info.recordCount() < 1)
        return QString();
    return info.records(0).asString(QStringLiteral("Province"));
}

int YGZProject::provinceIndexOf(const QString &province) { return provinceIndexes().value(province, 0); }

int YGZProject::provinceIndex() const { return provinceIndexOf(province()); }

QString YGZProject::extractConfig(const QString &name)
{
    if (!isPlainFolderName(name)) {
        qDebug() << "YGZProject: the configuration name" << name
                 << "is no plain folder name; no configuration library or folder is used";
        return QString();
    }
    const QString app = applicationFolder();
    const QString library = klib::libraryPath(app, QStringLiteral("lib") + name + QStringLiteral(".dll"));
    if (!QFileInfo(library).isFile())
        return name;

    const QString folderName = createUuid();
    const QString folder = writableBase(app, QString()) + QLatin1Char('/') + folderName;
    if (!QFileInfo(folder).exists() && QDir().mkdir(folder)) {
        m_madeConfigFolder = true;
        QString error;
        std::unique_ptr<QLibrary> loaded = klib::loadLibrary(app, QStringLiteral("lib") + name + QStringLiteral(".dll"), &error);
        m_configLibrary = library;
        if (!loaded) {
            qDebug() << "YGZProject:" << error;
        } else if (auto extract = reinterpret_cast<ExtractConfigProc>(loaded->resolve("gExtractConfig"))) {
            const QString target = folder + QLatin1Char('/');
            extract(reinterpret_cast<const char16_t *>(target.utf16()));
        } else {
            qDebug() << "YGZProject:" << library << "has no export gExtractConfig";
        }
        // The library stays loaded: what it unpacked may still be reached through it.
    }
    m_extractedConfigFolder = folder;
    return folderName;
}

QString YGZProject::configFolderPath(const QString &name) const
{
    if (!isPlainFolderName(name))
        return QString();
    if (!m_extractedConfigFolder.isEmpty() && QFileInfo(m_extractedConfigFolder).fileName() == name)
        return m_extractedConfigFolder + QLatin1Char('/');
    return applicationFolder() + QLatin1Char('/') + name + QLatin1Char('/');
}

QString YGZProject::missingFeeFile(const QString &path) const
{
    const QFileInfo file(path);
    const QString folder = QDir::cleanPath(file.absolutePath());
    const bool unpacked = !m_extractedConfigFolder.isEmpty() && !m_configLibrary.isEmpty() &&
                          QDir::cleanPath(QFileInfo(m_extractedConfigFolder).absoluteFilePath()) == folder;
    // The library is named by its file, which lies in the application folder; an unpacked
    // folder's own path says nothing to the user.
    const QString where = unpacked ? QStringLiteral("%1的配置库 %2 没有解出它")
                                         .arg(province(), QFileInfo(m_configLibrary).fileName())
                                   : QStringLiteral("应在 %1").arg(QDir::toNativeSeparators(folder));
    return QStringLiteral("缺少费用文件 %1（%2）：请重新安装营改增组件后重新转换").arg(file.fileName(), where);
}

void YGZProject::loadProvinceConfig(const QString &folder)
{
    m_provinceConfigFolder = folder;
    if (folder.isEmpty())
        return;
    const QString source = klib::findFileIgnoringCase(folder, QStringLiteral("RegionalSpecial.KTB"));
    if (!QFileInfo(source).isFile())
        return;
    const QString copy = workFolder() + QStringLiteral("/RegionalSpecial.KTB");
    QFile::copy(source, copy);
    if (!loadModelFile(m_regionalSpecialModel, copy, false))
        m_regionalSpecialModel = KTBModel();
}

void YGZProject::clear()
{
    m_regionalSpecialModel = KTBModel();
    m_ygzModel = KTBModel();
    if (m_madeWorkFolder) {
        QDir(workFolder()).removeRecursively();
        m_madeWorkFolder = false;
    }
    if (m_madeConfigFolder) {
        QDir(m_extractedConfigFolder).removeRecursively();
        m_madeConfigFolder = false;
    }
}

// ---- YGZProjectManagerBase ----

YGZProjectManagerBase::~YGZProjectManagerBase() = default;
