#include "packages/kmxpackagefiles.h"

#include "ktbmodelinterfaces.h"
#include "ktbtableinterfaces.h"
#include "lib/klibraryname.h"
#include "storage/kmxdatastorage.h"
#include "text/kgbkcodec.h"
#include "vasto/vastofileutils.h"
#include "zip/vastozipfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

namespace {

QByteArray readWholeFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EVastoError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFile::NoError)
        throw EVastoError(QStringLiteral("Stream read error"));
    return bytes;
}

QByteArray upperAscii(const QByteArray &text)
{
    QByteArray result = text;
    for (char &c : result) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 32);
    }
    return result;
}

QIODevice *memoryStream(const QByteArray &bytes)
{
    auto *stream = new QBuffer;
    stream->setData(bytes);
    stream->open(QIODevice::ReadOnly);
    return stream;
}

// A relative entry name without "..", drive or root.
bool IsPlainEntryName(const QByteArray &name)
{
    QByteArray n = name;
    n.replace('\\', '/');
    if (n.isEmpty() || n.startsWith('/') || n.contains(':'))
        return false;
    for (const QByteArray &part : n.split('/')) {
        if (part == "..")
            return false;
    }
    return true;
}

// The part file names "ProjData_%2d.Qty": a blank stands before a one-digit number.
QByteArray partName(int k)
{
    return QByteArray("ProjData_") + QByteArray::number(k).rightJustified(2, ' ') + ".Qty";
}

// Loads the library for one call and unloads it afterwards, whatever the call does. One adapter
// call at a time in the process: checks of several projects run on threads of their own, and
// loading and unloading one library through several handles at once lost Qt's record of it.
class TAdapterLibrary {
public:
    explicit TAdapterLibrary(const QString &path) : m_lock(&adapterLock()), m_library(path)
    {
        m_library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    ~TAdapterLibrary()
    {
        if (m_library.isLoaded())
            m_library.unload();
    }
    QFunctionPointer Resolve(const char *name)
    {
        if (!m_library.load())
            return nullptr;
        return m_library.resolve(name);
    }

private:
    static QMutex &adapterLock()
    {
        static QMutex lock;
        return lock;
    }

    QMutexLocker m_lock; // before the library: released after it is unloaded
    QLibrary m_library;
};

} // namespace

TKRBExternalProperty::TKRBExternalProperty(const QByteArray &conditionFilter, const QByteArray &fieldName)
    : Condition(conditionFilter.contains('(') ? conditionFilter : "(" + conditionFilter + ")"), FieldName(fieldName)
{
}

QStringList AdapterLibraries(const QString &folder)
{
    QStringList libraries;
    if (QFileInfo(folder).isDir())
        FindFilesRecursive(klib::platformLibraryName(QStringLiteral("*.dll")), folder, libraries);
    return libraries;
}

// ---- rebar packages ----

TKRBFileManager::TKRBFileManager(const QString &packagePath) : m_packagePath(packagePath)
{
    Open();
}

TKRBFileManager::~TKRBFileManager()
{
    if (m_projectModel)
        m_projectModel->Release();
}

void TKRBFileManager::Open()
{
    if (!QFileInfo(m_packagePath).isFile()) {
        m_opened = false;
        return;
    }
    QByteArray collectResult;
    QByteArray anchors;
    try {
        QBuffer package;
        package.setData(readWholeFile(m_packagePath));
        package.open(QIODevice::ReadOnly);
        TIntf<IZipFile> zip = OpenZipStream(&package);
        TKMXDataStorage *storage = TKMXDataStorage::Instance();
        for (int i = 0; i < zip->Count(); ++i) {
            TIntf<IZipFileEntry> entry = zip->Entries(i);
            const QByteArray name = upperAscii(entry->Name());
            if (name == "PROJDATA.KTB") {
                IKTBModel *model = storage->LoadModelFromStream(entry->Data());
                if (m_projectModel)
                    m_projectModel->Release();
                m_projectModel = model;
            } else if (name == "COLLECTRESULT.QTY") {
                collectResult = entry->Data();
            } else if (name == "MANCHINEANCHOR.QTY") {
                anchors = entry->Data();
            }
        }
    } catch (...) {
        m_opened = false;
        return;
    }
    if (!m_projectModel) {
        m_opened = false;
        return;
    }
    QBuffer collectStream(&collectResult);
    collectStream.open(QIODevice::ReadOnly);
    QBuffer anchorStream(&anchors);
    anchorStream.open(QIODevice::ReadOnly);
    ReadRows(&collectStream, &anchorStream);
}

void TKRBFileManager::ReadRows(QIODevice *collectResult, QIODevice *anchors)
{
    IKTBTable *floorTable = m_projectModel->findTable(QStringLiteral("Business"), QStringLiteral("Floor"));
    if (!floorTable) {
        m_opened = false;
        return;
    }
    const QString folder = TKMXDataStorage::Instance()->ModuleFolder() + QStringLiteral("KRBAdapter");
    int tried = 0, raised = 0;
    for (const QString &path : AdapterLibraries(folder)) {
        TAdapterLibrary library(path);
        auto getRows = reinterpret_cast<TGetKRBQtyRecords>(library.Resolve("GetKRBQtyRecords"));
        if (!getRows)
            continue;
        ++tried;
        try {
            TKRBTotalDetailRecord rows;
            collectResult->seek(0);
            anchors->seek(0);
            getRows(&rows, collectResult, anchors, floorTable, 0);
            m_rows = std::move(rows);
            if (!m_rows.Bars.empty()) {
                m_rowsFound = true;
                break;
            }
        } catch (...) {
            // An adapter that cannot read the package leaves it to the next one.
            ++raised;
        }
    }
    // Results of no byte were never summed; results no adapter reads are damaged.
    m_rowsUnreadable = !m_rowsFound && tried > 0 && raised == tried && collectResult->size() > 0;
    floorTable->Release();
}

// ---- civil-works packages ----

TKVQFileManager::TKVQFileManager(const QString &packagePath) : m_packagePath(packagePath)
{
    try {
        Open();
        ReadQuantities();
    } catch (...) {
        // No destructor runs for a manager that never came to be.
        m_entryStreams.Clear();
        if (m_projectModel)
            m_projectModel->Release();
        m_projectModel = nullptr;
        throw;
    }
}

TKVQFileManager::~TKVQFileManager()
{
    m_entryStreams.Clear();
    if (m_projectModel)
        m_projectModel->Release();
}

void TKVQFileManager::Open()
{
    m_opened = true;
    m_packageStream.reset(memoryStream(readWholeFile(m_packagePath)));
    TIntf<IZipFile> zip = OpenZipStream(m_packageStream.get());
    TKMXDataStorage *storage = TKMXDataStorage::Instance();
    for (int i = 0; i < zip->Count(); ++i) {
        TIntf<IZipFileEntry> entry = zip->Entries(i);
        const QByteArray name = entry->Name();
        const bool isModel = vastohash::SameText(name, "ProjData.KTB");
        if (!isModel && !name.contains("Qty"))
            continue;
        // A part under a name that climbs out of the package is damage, not a missing part.
        if (!IsPlainEntryName(name))
            throw EVastoError(QStringLiteral("package %1: entry \"%2\" has a name that leaves the package")
                                  .arg(m_packagePath, kgbk::decode(name)));
        const QByteArray data = entry->Data();
        if (isModel) {
            IKTBModel *model = storage->LoadModelFromStream(data);
            if (m_projectModel)
                m_projectModel->Release();
            m_projectModel = model;
            if (!model)
                m_opened = false;
        }
        std::unique_ptr<QIODevice> stream(memoryStream(data));
        m_entryStreams.Add(name, stream.get());
        stream.release();
    }
    if (!m_projectModel)
        m_opened = false;
}

QString TKVQFileManager::AdapterFolder() const
{
    const QString root = TKMXDataStorage::Instance()->ModuleFolder() + QStringLiteral("KVQAdapter/");
    const QString extension = QFileInfo(m_packagePath).suffix();
    if (!extension.isEmpty()) {
        // Windows finds the folder whatever the letter case of the extension.
        for (const QString &name : QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (name.compare(extension, Qt::CaseInsensitive) == 0)
                return root + name + QLatin1Char('/');
        }
    }
    return root + QStringLiteral("KVQ9/");
}

void TKVQFileManager::ReadQuantities()
{
    QStringList libraries = AdapterLibraries(AdapterFolder());
    std::stable_sort(libraries.begin(), libraries.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    QStringList failures;
    for (int i = libraries.size() - 1; i >= 0; --i) {
        TAdapterLibrary library(libraries.at(i));
        auto getRows = reinterpret_cast<TGetQtyStreamRecords>(library.Resolve("GetQtyStreamRecords"));
        if (!getRows)
            continue;
        // The parts present, in number order; a missing part moves the later ones up.
        TKVQStreamList parts;
        QStringList names;
        for (int k = 0; k < 8; ++k) {
            if (QIODevice *part = m_entryStreams.Get(partName(k))) {
                part->seek(0);
                parts.push_back(part);
                names.append(QStringLiteral("part stream %1 is \"%2\"").arg(parts.size() - 1).arg(QString::fromLatin1(partName(k))));
            }
        }
        try {
            TKVQQtyRecordDynArray rows;
            getRows(&parts, &rows);
            m_qtyRows = std::move(rows);
            return;
        } catch (const std::exception &e) {
            // This adapter failed: the one before it in name order tries.
            failures.append(QStringLiteral("%1: %2 (%3)")
                                .arg(QFileInfo(libraries.at(i)).fileName(), QString::fromUtf8(e.what()),
                                     names.join(QStringLiteral(", "))));
        } catch (...) {
            failures.append(QStringLiteral("%1: unknown error").arg(QFileInfo(libraries.at(i)).fileName()));
        }
    }
    // No adapter read the parts: the package is damaged, which is not the same as empty.
    if (!failures.isEmpty()) {
        throw EVastoError(QStringLiteral("no adapter can read the parts of %1: %2")
                              .arg(m_packagePath, failures.join(QStringLiteral("; "))));
    }
}
