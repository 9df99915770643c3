/*
 * Reads a list of plug-in libraries from an XML file in a folder, loads them and calls their
 * "Register" export with the expression engine. Construction does both steps, and destruction
 * calls "UnRegister" over the same paths. Problems never raise here: an unreadable list is logged
 * and leaves no paths, and a library that cannot be loaded or lacks the export is passed over.
 */
#include "krtcustomfuncregister.h"
#include "lib/klibraryloader.h"
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QXmlStreamReader>

namespace {

const char kListFile[] = "KRTKXPExtension.xml";
// A plug-in list is a few lines; anything far larger or deeper is not one.
const qint64 kMaxListBytes = 1 << 20;
// The root element counts as depth 1, so 32 nested elements pass and a 33rd is refused.
const int kMaxListDepth = 32;

using KRTRegisterProc = void (*)(KXPEngine);

// Nesting deeper than a list can need is refused before the document is built.
bool tooDeep(const QByteArray &document)
{
    QXmlStreamReader reader(document);
    int depth = 0;
    // Malformed XML also ends this loop and returns false; the later parse then reports the error
    // with its line and column.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && ++depth > kMaxListDepth)
            return true;
        if (token == QXmlStreamReader::EndElement)
            --depth;
    }
    return false;
}

} // namespace

CKRTCustomFuncRegister::CKRTCustomFuncRegister(const KXPEngine &engine, const QString &folder)
    : m_engine(engine), m_folder(folder.isEmpty() ? klib::programFolder() : folder)
{
    // Has to run first, since loading walks the paths this fills.
    readFuncNameFromXml();
    loadExtendFunction();
}

CKRTCustomFuncRegister::~CKRTCustomFuncRegister()
{
    // Must precede the clearing, because it walks the same paths; m_engine must still be usable
    // here.
    unLoadExtendFunction();
    m_libraryPaths.clear();
}

QStringList CKRTCustomFuncRegister::readFuncNameFromXml(const QByteArray &content, const QString &folder,
                                                        QString *error)
{
    QStringList paths;
    // Size is tested first, so oversized content is not scanned for depth.
    if (content.size() > kMaxListBytes || tooDeep(content)) {
        if (error)
            *error = QStringLiteral("too large or nested too deep");
        return paths;
    }
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(content, &message, &line, &column)) {
        if (error)
            *error = QStringLiteral("line %1, column %2: %3").arg(line).arg(column).arg(message);
        return paths;
    }
    const QDomElement root = document.documentElement();
    // Looks at direct children of the root only, whatever the root is called. List order is kept,
    // and a file named twice is registered twice.
    for (QDomNode node = root.firstChild(); !node.isNull(); node = node.nextSibling()) {
        const QDomElement e = node.toElement();
        if (e.isNull() || e.tagName().compare(QLatin1String("Extension"), Qt::CaseInsensitive) != 0)
            continue;
        const QString name = e.attribute(QStringLiteral("FileName"));
        // Only files inside the folder are loaded and run; others are skipped as missing ones are.
        const QString path = klib::folderEntryPath(folder, name);
        if (!path.isEmpty())
            paths << path;
        else if (!name.isEmpty() && QFileInfo::exists(QDir(folder).filePath(name)))
            qWarning().noquote() << "custom-function library outside the program folder skipped:" << name;
    }
    return paths;
}

void CKRTCustomFuncRegister::readFuncNameFromXml()
{
    const QString path = QDir(m_folder).filePath(QString::fromLatin1(kListFile));
    QFile file(path);
    // A missing list is the usual case and says nothing.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return;
    QString error;
    // Reads one byte past the limit so that a larger file fails the size check: 1048576 bytes are
    // accepted, while 1048577 are refused instead of being parsed cut short.
    m_libraryPaths = readFuncNameFromXml(file.read(kMaxListBytes + 1), m_folder, &error);
    if (!error.isEmpty())
        qWarning().noquote() << "custom-function list" << path << "not read:" << error;
}

void *CKRTCustomFuncRegister::getFuncFromDll(const QString &path, const char *exportName)
{
    if (!QFileInfo(path).isFile())
        return nullptr;
    // The library stays loaded when the object goes: its functions must stay callable.
    QLibrary library(path);
    if (!library.load())
        return nullptr;
    return reinterpret_cast<void *>(library.resolve(exportName));
}

// The path is resolved anew for both exports, in list order; a null result skips that library and
// the rest still run.
void CKRTCustomFuncRegister::callEach(const char *exportName)
{
    for (const QString &path : qAsConst(m_libraryPaths))
        if (auto proc = reinterpret_cast<KRTRegisterProc>(getFuncFromDll(path, exportName)))
            proc(m_engine);
}

void CKRTCustomFuncRegister::loadExtendFunction() { callEach("Register"); }

void CKRTCustomFuncRegister::unLoadExtendFunction() { callEach("UnRegister"); }
