/*
 * Holds the result pages of a report and moves them to and from files, as plain or zipped XML. A
 * page owns its grids, a container owns its pages and the format pool their cells refer to, and a
 * list shares reference-counted containers and numbers their pages in one sequence. Saving writes
 * the text directly and turns to a DOM when the writer meets a part it cannot lay out. Loading
 * unzips, checks the text, tries one pass of a stream reader and then the DOM. A load that fails
 * midway brings a container's old content back and leaves a list as it was.
 */
#include "krtpagecontainer.h"
#include "krterrors.h"
#include "krtimage.h"
#include "krtmetadata.h"
#include "krtpagexml.h"
#include "krtxmltext.h"
#include "kvnxml/kvnxml.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <stdexcept>

namespace {

const char *const kPcOutOfRange = "存取访问越界！";
const char *const kPcBadContainer = "文件格式非法";
const char *const kPcBadList = "XML 格式非法";
const char *const kPcBadArchive = "压缩数据已损坏";
const char *const kPcMissingFile = "选择文件[%s]不存在！";
const char *const kPcCannotRead = "无法读取文件[%1]：%2";
const char *const kPcCannotWrite = "无法写入文件[%1]：%2";
const char *const kPcTooLarge = "文件[%1]太大";
const char *const kPcNoMemory = "内存不足，无法读取文件[%1]";
// Largest result file read, zipped or plain.
constexpr qint64 kPcMaxFileSize = qint64(512) * 1024 * 1024;

[[noreturn]] void pcRaise(const char *text) { krtError(QString::fromUtf8(text), -1); }

// The refusal of a file that is no such document, with the reason after the lead text.
[[noreturn]] void pcRaiseWhy(const char *lead, const QString &reason)
{
    krtError(reason.isEmpty() ? QString::fromUtf8(lead) : QString::fromUtf8(lead) + QStringLiteral("：") + reason, -1);
}

// Lets xmlFaultReason work out the reason from the content and the expected root name. A caller
// that has run a parser adds its message and position; the others leave them empty and 0.
[[noreturn]] void pcRaiseWhy(const char *lead, const QByteArray &content, const char *root,
                             const QString &error = QString(), int line = 0, int column = 0)
{
    pcRaiseWhy(lead, krt::xmlFaultReason(content, {root}, error, line, column));
}

// The document's text in the file's form: zipped, or as it is.
QByteArray pcFormatted(QByteArray bytes, KRTFileFormat format)
{
    if (format != ffCompressed)
        return bytes;
    // The buffer works on bytes itself, which is a by-value copy, so zipping in place leaves the
    // caller's array alone.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    if (!zipStream(&buffer, QString()))
        krtError(QString::fromUtf8(kPcCannotWrite).arg(QStringLiteral("zip"), QStringLiteral("zip")), -1);
    buffer.close();
    return bytes;
}

QByteArray pcDocumentBytes(const QDomDocument &doc, KRTFileFormat format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    saveXMLDocument(doc, &buffer);
    buffer.close();
    return pcFormatted(bytes, format);
}

// The text the DOM saver gives for a root element of that name filled by writeBody, written
// straight; a part the text writer does not lay out sends the whole file through the DOM.
template <class Body, class Dom>
QByteArray pcFileBytes(const char *root, const Body &writeBody, const Dom &dom, KRTFileFormat format)
{
    QByteArray text;
    try {
        krtpagexml::Writer writer(text);
        writer.declaration();
        writer.start(root);
        writeBody(writer);
        writer.end();
    } catch (const krtpagexml::NotPlain &) {
        // text may hold half a file when NotPlain is thrown. It is dropped and the whole document
        // is built again from an empty DOM, so the result does not mix the two routes.
        QDomDocument doc = createXMLDocument(true, true);
        QDomElement element = doc.createElement(QString::fromLatin1(root));
        doc.appendChild(element);
        dom(element);
        return pcDocumentBytes(doc, format);
    }
    return pcFormatted(text, format);
}

// File bytes as XML text, unzipped first when they are an archive; false for a damaged archive.
bool pcXmlText(const QByteArray &bytes, QByteArray &content)
{
    // Starts as a shared copy; Qt detaches it on the first write, so unzipping in place does not
    // touch bytes.
    content = bytes;
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadWrite);
    if (isZipStream(&buffer)) {
        bool ok = false;
        // A throw from the unzipper counts as damage just like a false return, so callers raise
        // one and the same format error for both.
        try {
            ok = unZipStream(&buffer, QString());
        } catch (...) {
            ok = false;
        }
        if (!ok)
            return false;
    }
    buffer.close();
    return true;
}

// The document element of XML text; text that is not well-formed gives a null element and the
// parser's reason.
QDomElement pcRoot(const QByteArray &content, QDomDocument &doc, QString &error, int &line, int &column)
{
    if (!doc.setContent(content, &error, &line, &column))
        return QDomElement();
    return doc.documentElement();
}

// Child names match as findChildNode matches them: ASCII letters without regard to case.
bool pcSameName(const QStringRef &a, QLatin1String b)
{
    if (a.isEmpty() || a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // Both sides are folded to lower case: 'P' is 80 and becomes 80 + 32 = 112, 'p', so
        // "PAGES" matches "Pages". Characters outside A to Z have to be equal as they are.
        ushort x = a.at(i).unicode();
        ushort y = uchar(b.at(i).toLatin1());
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

[[noreturn]] void pcBadStream() { pcRaise(kPcBadContainer); }

void pcCopyAttributes(const QXmlStreamReader &r, QDomElement &e)
{
    for (const QXmlStreamAttribute &a : r.attributes())
        e.setAttribute(a.qualifiedName().toString(), a.value().toString());
}

// The element the reader stands on, whole, as the DOM parser would have built it (whitespace-only
// text dropped); the reader ends on its end tag.
QDomElement pcCopyElement(QXmlStreamReader &r, QDomDocument &doc)
{
    QDomElement top = doc.createElement(r.qualifiedName().toString());
    pcCopyAttributes(r, top);
    // at is the element being filled and depth the number of open elements, top included. For an
    // element with one empty child depth goes 1, 2, 1, 0.
    QDomElement at = top;
    int depth = 1;
    while (depth > 0) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartElement: {
            QDomElement child = doc.createElement(r.qualifiedName().toString());
            pcCopyAttributes(r, child);
            at.appendChild(child);
            at = child;
            ++depth;
            break;
        }
        case QXmlStreamReader::EndElement:
            // For top itself this gives a null element, since top is not attached to a parent, but
            // depth reaches 0 at the same time and the loop ends.
            at = at.parentNode().toElement();
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // CDATA is kept even when it is only white space; ordinary text needs some other
            // character to be kept. Comments and processing instructions go to the default branch
            // and are skipped.
            if (r.isCDATA())
                at.appendChild(doc.createCDATASection(r.text().toString()));
            else if (!r.isWhitespace())
                at.appendChild(doc.createTextNode(r.text().toString()));
            break;
        // Running out of text inside the loop means top was not closed. pcBadStream does not
        // return, so control does not fall into the default branch.
        case QXmlStreamReader::Invalid:
        case QXmlStreamReader::EndDocument:
            pcBadStream();
        default:
            break;
        }
    }
    return top;
}


// Moves the reader onto the document element when it has the given name; false for a DTD (its
// entities are the DOM parser's business), another name or a reader error.
bool pcStreamRoot(QXmlStreamReader &r, QLatin1String name)
{
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::Invalid:
            return false;
        case QXmlStreamReader::StartElement:
            // The first start element is the document element, so its name decides. Case matters
            // here, unlike for the child names that pcSameName compares.
            return r.qualifiedName() == name;
        default:
            break;
        }
    }
    return false;
}

// After the document element: true when the rest of the text is well-formed.
bool pcStreamEnd(QXmlStreamReader &r)
{
    // Both comments and stray content can follow the document element; only reading to the end
    // shows whether the text is still well-formed.
    while (!r.atEnd())
        r.readNext();
    return !r.hasError();
}

// What the failed load held is gone by now; the message needs little.
[[noreturn]] void pcNoMemory(const QString &fileName) { krtError(QString::fromUtf8(kPcNoMemory).arg(fileName), -1); }

QByteArray pcReadFile(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        krtErrorFmt(QString::fromUtf8(kPcMissingFile), fileName, -1);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        krtError(QString::fromUtf8(kPcCannotRead).arg(fileName, file.errorString()), -1);
    // A file of exactly the limit is read; one byte more is refused before readAll allocates
    // memory for it.
    if (file.size() > kPcMaxFileSize)
        krtError(QString::fromUtf8(kPcTooLarge).arg(fileName), -1);
    return file.readAll();
}

void pcWriteFile(const QString &fileName, const QByteArray &bytes)
{
    // QSaveFile writes to a temporary file and replaces the target on commit, so a failed or short
    // write leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        krtError(QString::fromUtf8(kPcCannotWrite).arg(fileName, file.errorString()), -1);
}

} // namespace

// Pages

CKRTPage::CKRTPage(CKRTPageContainer *owner) : m_owner(owner) {}
CKRTPage::~CKRTPage() = default;

HRESULT CKRTPage::_QueryInterface(REFIID iid, void **out) { return KNoRefInterfaceObject::_QueryInterface(iid, out); }

// The grid is given the address of the owner's format pool, so a page must not outlive its
// container. The page owns the grid; the pointer returned is good until deleteGrid or a reload.
CKRTPrevMatrix *CKRTPage::appendGrid()
{
    m_grids.push_back(std::make_unique<CKRTPrevMatrix>(&m_owner->formats()));
    return m_grids.back().get();
}

CKRTPrevMatrix *CKRTPage::gridAt(int index) const
{
    if (index < 0 || size_t(index) >= m_grids.size())
        pcRaise(kPcOutOfRange);
    return m_grids[size_t(index)].get();
}

void CKRTPage::deleteGrid(int index)
{
    // Called for its range check, which raises an error before erase could be given a bad
    // iterator.
    gridAt(index);
    m_grids.erase(m_grids.begin() + index);
}

void CKRTPage::saveToXMLNode(QDomElement &element)
{
    QDomElement setting = addChild(element, QStringLiteral("PageSetting"));
    m_setting.saveToXMLNode(setting);
    QDomElement attribs = addChild(element, QStringLiteral("PageAttribs"));
    m_attribs.saveToXMLNode(attribs);
    QDomElement grids = addChild(element, QStringLiteral("Grids"));
    for (const auto &g : m_grids) {
        QDomElement grid = addChild(grids, QStringLiteral("Grid"));
        g->saveToXMLNode(grid);
    }
}

// Has to lay out the same parts in the same order as saveToXMLNode, since a file may come from
// either. The setting and the attributes are filled in as DOM elements through part; only the
// grids are written as text directly.
void CKRTPage::writeXml(krtpagexml::Writer &w)
{
    w.part(QStringLiteral("PageSetting"), [&](QDomElement &e) { m_setting.saveToXMLNode(e); });
    w.part(QStringLiteral("PageAttribs"), [&](QDomElement &e) { m_attribs.saveToXMLNode(e); });
    w.start("Grids");
    for (const auto &g : m_grids) {
        w.start("Grid");
        g->writeXml(w);
        w.end();
    }
    w.end();
}

void CKRTPage::loadFromXMLNode(const QDomElement &element)
{
    const QDomElement setting = findChildNode(element, QStringLiteral("PageSetting"));
    if (!setting.isNull())
        m_setting.loadFromXMLNode(setting);
    const QDomElement attribs = findChildNode(element, QStringLiteral("PageAttribs"));
    if (!attribs.isNull()) {
        // Keeps attributes of earlier content from mixing with those of the file. An element
        // without this part leaves the current attributes in place.
        m_attribs.clear();
        m_attribs.loadFromXMLNode(attribs);
    }
    // The old grids go even when the element has no Grids part: the null element then has no
    // children and the page ends up without grids.
    m_grids.clear();
    const QDomElement grids = findChildNode(element, QStringLiteral("Grids"));
    // Children are taken as grids whatever their names are, as in the stream reader's loop.
    for (QDomElement g = grids.firstChildElement(); !g.isNull(); g = g.nextSiblingElement()) {
        auto grid = std::make_unique<CKRTPrevMatrix>(&m_owner->formats());
        grid->loadFromXMLNode(g);
        m_grids.push_back(std::move(grid));
    }
}

void CKRTPage::loadFromXmlStream(QXmlStreamReader &r)
{
    // Only the first child of each name counts, as findChildNode finds it.
    bool setting = false;
    bool attribs = false;
    bool grids = false;
    m_grids.clear();
    // readNextStartElement stops at the end tag of the element around it, so each branch has to
    // leave the reader on its child's end tag: by skipCurrentElement, or by running the inner loop
    // until it returns false. Otherwise this loop would lose its level and take grandchildren for
    // children.
    while (r.readNextStartElement()) {
        // The name points into the reader's own buffer and holds only until the reader moves, so
        // it is compared before anything more is read.
        const QStringRef name = r.qualifiedName();
        // Both parts are read from their attributes alone, as their DOM readers read them.
        if (!setting && pcSameName(name, QLatin1String("PageSetting"))) {
            setting = true;
            const QXmlStreamAttributes a = r.attributes();
            m_setting.loadFromAttributes([&](const QString &n) {
                for (const QXmlStreamAttribute &x : a)
                    if (x.qualifiedName() == n)
                        return x.value().toString();
                return QString();
            });
            r.skipCurrentElement();
        } else if (!attribs && pcSameName(name, QLatin1String("PageAttribs"))) {
            attribs = true;
            m_attribs.clear();
            for (const QXmlStreamAttribute &x : r.attributes())
                m_attribs.addStr(x.qualifiedName().toString(), x.value().toString());
            r.skipCurrentElement();
        } else if (!grids && pcSameName(name, QLatin1String("Grids"))) {
            grids = true;
            while (r.readNextStartElement()) {
                auto grid = std::make_unique<CKRTPrevMatrix>(&m_owner->formats());
                grid->loadFromXmlStream(r);
                m_grids.push_back(std::move(grid));
            }
        } else {
            r.skipCurrentElement();
        }
    }
    // readNextStartElement returns false at the end tag and on an error alike; this test tells the
    // two apart.
    if (r.hasError())
        pcBadStream();
}

// Containers

CKRTPageContainer::CKRTPageContainer() = default;

CKRTPageContainer::~CKRTPageContainer()
{
    kSafeRelease(m_waterMark);
    kSafeRelease(m_metaData);
    kSafeRelease(m_event);
    // Pages go before the pool their cells point into.
    m_pages.clear();
}

HRESULT CKRTPageContainer::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageContainer) {
        *out = static_cast<IKRTPageContainer *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKRTWaterMark *CKRTPageContainer::waterMark() { return m_waterMark; }

void CKRTPageContainer::setWaterMark(IKRTWaterMark *waterMark)
{
    // Only the engine's own watermark is kept.
    IKRTWaterMark *kept = dynamic_cast<CKRTWaterMark *>(waterMark) ? waterMark : nullptr;
    // Taken before the old reference is released, so setting the watermark already held does not
    // destroy it.
    if (kept)
        kept->AddRef();
    kSafeRelease(m_waterMark);
    m_waterMark = kept;
}

void CKRTPageContainer::setMetaData(IKRTMetaData *metaData)
{
    // A value that is null or not a CKRTMetaData clears the template held. References change hands
    // in the same order as in setWaterMark.
    IKRTMetaData *kept = dynamic_cast<CKRTMetaData *>(metaData) ? metaData : nullptr;
    if (kept)
        kept->AddRef();
    kSafeRelease(m_metaData);
    m_metaData = kept;
}

IKRTAllocNewPaperEvent *CKRTPageContainer::onAllocNewPaper()
{
    if (m_event)
        m_event->AddRef();
    return m_event;
}

void CKRTPageContainer::setOnAllocNewPaper(IKRTAllocNewPaperEvent *event)
{
    if (event)
        event->AddRef();
    kSafeRelease(m_event);
    m_event = event;
}

void CKRTPageContainer::notifyAllocNewPaper()
{
    if (m_event)
        m_event->allocNewPaper(this);
}

// Pages are held by unique_ptr, so the pointer returned stays valid while the vector grows; it
// ends when the page is deleted or the container is loaded anew.
CKRTPage *CKRTPageContainer::appendPage()
{
    m_pages.push_back(std::make_unique<CKRTPage>(this));
    return m_pages.back().get();
}

CKRTPage *CKRTPageContainer::pageAt(int index) const
{
    if (index < 0 || size_t(index) >= m_pages.size())
        pcRaise(kPcOutOfRange);
    return m_pages[size_t(index)].get();
}

void CKRTPageContainer::deletePage(int index)
{
    pageAt(index);
    m_pages.erase(m_pages.begin() + index);
}

int CKRTPageContainer::indexOfPage(const CKRTPage *page) const
{
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].get() == page)
            return int(i);
    return -1;
}

void CKRTPageContainer::saveToXMLNode(QDomElement &element)
{
    element.setAttribute(QStringLiteral("Version"), QStringLiteral("4.0"));
    QDomElement attribs = addChild(element, QStringLiteral("Attrib"));
    m_attribs.saveToXMLNode(attribs);
    if (m_backImage && !m_backImage->isEmpty()) {
        QDomElement image = addChild(element, QStringLiteral("BackImage"));
        m_backImage->saveToXML(image);
    }
    QDomElement formats = addChild(element, QStringLiteral("CellFormats"));
    m_formats.saveToXMLNode(formats);
    QDomElement pages = addChild(element, QStringLiteral("Pages"));
    for (const auto &p : m_pages) {
        QDomElement page = addChild(pages, QStringLiteral("Page"));
        p->saveToXMLNode(page);
    }
}

// Gives the same parts in the same order as saveToXMLNode. CellFormats has to stay ahead of Pages:
// loadFromXmlStream gives up on a file that has them the other way round, and the slower DOM route
// would have to read it.
void CKRTPageContainer::writeXml(krtpagexml::Writer &w)
{
    w.attribute("Version", QStringLiteral("4.0"));
    w.part(QStringLiteral("Attrib"), [&](QDomElement &e) { m_attribs.saveToXMLNode(e); });
    if (m_backImage && !m_backImage->isEmpty())
        w.part(QStringLiteral("BackImage"), [&](QDomElement &e) { m_backImage->saveToXML(e); });
    w.part(QStringLiteral("CellFormats"), [&](QDomElement &e) { m_formats.saveToXMLNode(e); });
    w.start("Pages");
    for (const auto &p : m_pages) {
        w.start("Page");
        p->writeXml(w);
        w.end();
    }
    w.end();
}

void CKRTPageContainer::loadFromXMLNode(const QDomElement &element)
{
    // The pages go first because their cells point into the format pool that is replaced further
    // down.
    m_pages.clear();
    const QDomElement attribs = findChildNode(element, QStringLiteral("Attrib"));
    if (!attribs.isNull()) {
        m_attribs.clear();
        m_attribs.loadFromXMLNode(attribs);
    }
    // The container owns no back image otherwise; one met in a file is kept.
    const QDomElement image = findChildNode(element, QStringLiteral("BackImage"));
    if (!image.isNull()) {
        auto fresh = std::make_unique<CKRTImage>();
        fresh->loadFromXML(image);
        // An image that is empty or has no encoded bytes is dropped, and the one held before
        // stays.
        if (!fresh->isEmpty() && !fresh->encoded().isEmpty())
            m_backImage = std::move(fresh);
    }
    // Formats before pages: the cells' format indexes refer to the pool of the same file.
    const QDomElement formats = findChildNode(element, QStringLiteral("CellFormats"));
    if (!formats.isNull())
        m_formats.loadFromXMLNode(formats);
    const QDomElement pages = findChildNode(element, QStringLiteral("Pages"));
    for (QDomElement p = pages.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        auto page = std::make_unique<CKRTPage>(this);
        page->loadFromXMLNode(p);
        m_pages.push_back(std::move(page));
    }
}

// Returns true only when the element was read to its end without a reader error. After false, or a
// throw from one of the parts, the container is half read, and the caller has to restore or
// discard it.
bool CKRTPageContainer::loadFromXmlStream(QXmlStreamReader &r)
{
    m_pages.clear();
    // Creates the copied elements. They are not appended to it, so no model of the whole file
    // builds up.
    QDomDocument scratch;
    bool attribs = false;
    bool image = false;
    bool formats = false;
    bool pages = false;
    while (r.readNextStartElement()) {
        const QStringRef name = r.qualifiedName();
        if (!attribs && pcSameName(name, QLatin1String("Attrib"))) {
            attribs = true;
            const QDomElement e = pcCopyElement(r, scratch);
            m_attribs.clear();
            m_attribs.loadFromXMLNode(e);
        } else if (!image && pcSameName(name, QLatin1String("BackImage"))) {
            image = true;
            auto fresh = std::make_unique<CKRTImage>();
            fresh->loadFromXML(pcCopyElement(r, scratch));
            if (!fresh->isEmpty() && !fresh->encoded().isEmpty())
                m_backImage = std::move(fresh);
        } else if (!formats && pcSameName(name, QLatin1String("CellFormats"))) {
            // Cells already read would point into the formats this replaces.
            if (pages)
                return false;
            formats = true;
            // One format element at a time: a document model of a long list costs far more.
            m_formats.loadFromElements(
                [&] { return r.readNextStartElement() ? pcCopyElement(r, scratch) : QDomElement(); });
        } else if (!pages && pcSameName(name, QLatin1String("Pages"))) {
            pages = true;
            while (r.readNextStartElement()) {
                auto page = std::make_unique<CKRTPage>(this);
                page->loadFromXmlStream(r);
                m_pages.push_back(std::move(page));
            }
        } else {
            r.skipCurrentElement();
        }
        // The loops over children end quietly on a reader error, so it is tested after each part
        // before the next one is tried.
        if (r.hasError())
            return false;
    }
    return !r.hasError();
}

QByteArray CKRTPageContainer::fileBytes(KRTFileFormat format)
{
    return pcFileBytes(
        "PageContainer", [&](krtpagexml::Writer &w) { writeXml(w); }, [&](QDomElement &e) { saveToXMLNode(e); }, format);
}

// The steps are unzip, check the text, take a snapshot, try the stream pass, then the DOM pass.
// The container changes only after the snapshot is taken, so an error raised earlier leaves it
// untouched.
void CKRTPageContainer::loadFromBytes(const QByteArray &bytes)
{
    QByteArray content;
    if (!pcXmlText(bytes, content))
        pcRaiseWhy(kPcBadContainer, QString::fromUtf8(kPcBadArchive));
    // Depth and encoding are checked before either reader below builds anything.
    if (!checkXMLText(content, nullptr))
        pcRaiseWhy(kPcBadContainer, content, "PageContainer");
    // A part that fails half-way must not leave half a container: the old content comes back,
    // and with it the old back image (or none), whatever the refused file held.
    const QByteArray before = fileBytes(ffXML);
    const auto restore = [&] {
        try {
            // loadFromXMLNode keeps the current image when the file it reads has none, so the
            // image of the refused file has to be dropped first.
            m_backImage.reset();
            QDomDocument old;
            old.setContent(before);
            loadFromXMLNode(old.documentElement());
        } catch (...) {
        }
    };
    // Files are read in one pass of the stream reader. What that pass does not take (a damaged
    // or unusual file) is read again through the DOM from the restored container, so both routes
    // give the same container and the same error.
    {
        QXmlStreamReader reader(content);
        reader.setNamespaceProcessing(false);
        // Tells whether the stream pass may have changed the container. When the content or its
        // root is turned down beforehand, nothing has changed and the restore is skipped.
        bool touched = false;
        bool done = false;
        try {
            if (krt::xmlReadsAlikeInBothParsers(content) && pcStreamRoot(reader, QLatin1String("PageContainer"))) {
                touched = true;
                done = loadFromXmlStream(reader) && pcStreamEnd(reader);
            }
        } catch (...) {
            // The exception is not reported from here: the DOM pass below reads the file again and
            // either succeeds or raises its own error.
            done = false;
        }
        if (done)
            return;
        if (touched)
            restore();
    }
    // A file cut short is refused here: a document of all that precedes the cut costs many
    // times the file before the parser finds its end missing.
    if (krt::xmlCutShort(content))
        pcRaiseWhy(kPcBadContainer, content, "PageContainer");
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    // A null root means the text did not parse, and error, line and column say why. When the text
    // parses but the root has another name they stay empty and 0.
    const QDomElement root = pcRoot(content, doc, error, line, column);
    if (root.isNull() || root.tagName() != QLatin1String("PageContainer"))
        pcRaiseWhy(kPcBadContainer, content, "PageContainer", error, line, column);
    try {
        loadFromXMLNode(root);
    } catch (...) {
        // loadFromXMLNode empties m_pages before it reads anything, so without this a throw would
        // lose the old pages. The first error is passed on after the restore.
        restore();
        throw;
    }
}

void CKRTPageContainer::saveToFile(const QString &fileName, KRTFileFormat format)
{
    pcWriteFile(fileName, fileBytes(format));
}

void CKRTPageContainer::loadFromFile(const QString &fileName)
{
    try {
        loadFromBytes(pcReadFile(fileName));
    } catch (const std::bad_alloc &) {
        pcNoMemory(fileName);
    }
}

// Container lists

CKRTPageContainers::~CKRTPageContainers() { clear(); }

HRESULT CKRTPageContainers::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTPageContainers) {
        *out = static_cast<IKRTPageContainers *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

// Raises std::out_of_range, not an engine error, for a bad index, and returns the pointer without
// adding a reference.
IKRTPageContainer *CKRTPageContainers::items(int32_t index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        throw std::out_of_range("page container index out of range");
    return m_items[size_t(index)];
}

// Turns a page index over the whole list into a container and an index local to it. With
// containers of 3 and 2 pages, index 4 fails 4 - 0 < 3, passed becomes 3, and 4 - 3 = 1 < 2 gives
// the second container with local 1. A container without pages is passed over. A negative index or
// one past the last page gives null and local -1.
CKRTPageContainer *CKRTPageContainers::containerOfPage(int index, int &local) const
{
    local = -1;
    if (index < 0)
        return nullptr;
    int passed = 0;
    for (CKRTPageContainer *c : m_items) {
        const int n = c->pageCount();
        if (index - passed < n) {
            local = index - passed;
            return c;
        }
        passed += n;
    }
    return nullptr;
}

IKRTPageContainer *CKRTPageContainers::itemsByPageIndex(int32_t index)
{
    int local = -1;
    return containerOfPage(index, local);
}

IKRTPage *CKRTPageContainers::pageByIndex(int32_t index)
{
    int local = -1;
    CKRTPageContainer *c = containerOfPage(index, local);
    // An index outside the list has already given null, so pageAt, which raises an error for a bad
    // index, sees a valid one.
    return c ? c->pageAt(local) : nullptr;
}

int32_t CKRTPageContainers::pageCount()
{
    int32_t total = 0;
    for (CKRTPageContainer *c : m_items)
        total += c->pageCount();
    return total;
}

// A null or foreign container is ignored. Each entry holds one reference, given back by clear or
// Delete, so a container added twice has two entries and two references, and its pages count
// twice.
void CKRTPageContainers::add(IKRTPageContainer *container)
{
    auto *c = dynamic_cast<CKRTPageContainer *>(container);
    if (!c)
        return;
    c->AddRef();
    m_items.push_back(c);
}

void CKRTPageContainers::clear()
{
    std::vector<CKRTPageContainer *> items;
    // The list is emptied before the references are given back, so code run by a release finds no
    // pointer to a container already destroyed.
    items.swap(m_items);
    for (CKRTPageContainer *c : items)
        c->Release();
}

// A bad index is ignored, where items throws. The entry leaves the list before its reference is
// released, as in clear.
void CKRTPageContainers::Delete(int32_t index)
{
    if (index < 0 || size_t(index) >= m_items.size())
        return;
    CKRTPageContainer *c = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    c->Release();
}

// Gives each container the running number of its first page and the count of pages in the other
// containers. With 3 and 2 pages and first 1, the first container gets PrePageIndex 1 and
// PrePageCount 5 - 3 = 2, the second gets 1 + 3 = 4 and 5 - 2 = 3. With enabled false both are set
// to 0. The values are stored, not computed on demand, so they have to be set again after pages or
// containers change.
void CKRTPageContainers::setPageMacro(bool enabled, int32_t first)
{
    const int total = pageCount();
    int start = first;
    for (CKRTPageContainer *c : m_items) {
        CKRTAttribs &a = c->containerAttribs();
        const int own = c->pageCount();
        a.itemsByName(QStringLiteral("PrePageIndex"))->setAsInteger(enabled ? start : 0);
        a.itemsByName(QStringLiteral("PrePageCount"))->setAsInteger(enabled ? total - own : 0);
        start += own;
    }
}

void CKRTPageContainers::saveToXMLNode(QDomElement &element)
{
    for (CKRTPageContainer *c : m_items) {
        QDomElement child = addChild(element, QStringLiteral("PageContainer"));
        c->saveToXMLNode(child);
    }
}

void CKRTPageContainers::loadFromXMLNode(const QDomElement &element)
{
    // Read into new containers first, so a failure keeps the list as it was.
    CKRTPageContainers read;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        auto *c = new CKRTPageContainer;
        c->AddRef();
        // The container enters the new list before it is loaded, so if loading throws, the
        // destructor of read releases it together with those already read.
        read.m_items.push_back(c);
        c->loadFromXMLNode(e);
    }
    // After the swap read holds the former containers and releases them when it goes out of scope.
    m_items.swap(read.m_items);
}

QByteArray CKRTPageContainers::fileBytes(KRTFileFormat format)
{
    const auto body = [&](krtpagexml::Writer &w) {
        for (CKRTPageContainer *c : m_items) {
            // Each container's cells name formats of its own pool.
            w.formatIndexes.clear();
            w.start("PageContainer");
            c->writeXml(w);
            w.end();
        }
    };
    return pcFileBytes("PageContainers", body, [&](QDomElement &e) { saveToXMLNode(e); }, format);
}

void CKRTPageContainers::loadFromBytes(const QByteArray &bytes)
{
    QByteArray content;
    if (!pcXmlText(bytes, content))
        pcRaiseWhy(kPcBadList, QString::fromUtf8(kPcBadArchive));
    if (!checkXMLText(content, nullptr))
        pcRaiseWhy(kPcBadList, content, "PageContainers");
    // One pass of the stream reader into new containers; what it does not take is read through
    // the DOM, as for a single container. The list changes only once a route has read it all.
    {
        QXmlStreamReader reader(content);
        reader.setNamespaceProcessing(false);
        // Kept apart from m_items, so no snapshot is needed: after a failed pass it is destroyed
        // at the end of this block with its half-read containers, before the DOM route begins.
        CKRTPageContainers read;
        bool done = false;
        try {
            if (krt::xmlReadsAlikeInBothParsers(content) && pcStreamRoot(reader, QLatin1String("PageContainers"))) {
                done = true;
                // Any child of the root is taken as a container, whatever its name. done falls to
                // false when one refuses its element, which ends the loop and sends the file to
                // the DOM route.
                while (done && reader.readNextStartElement()) {
                    auto *c = new CKRTPageContainer;
                    c->AddRef();
                    read.m_items.push_back(c);
                    done = c->loadFromXmlStream(reader);
                }
                done = done && !reader.hasError() && pcStreamEnd(reader);
            }
        } catch (...) {
            done = false;
        }
        if (done) {
            m_items.swap(read.m_items);
            return;
        }
    }
    if (krt::xmlCutShort(content))
        pcRaiseWhy(kPcBadList, content, "PageContainers");
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    const QDomElement root = pcRoot(content, doc, error, line, column);
    if (root.isNull() || root.tagName() != QLatin1String("PageContainers"))
        pcRaiseWhy(kPcBadList, content, "PageContainers", error, line, column);
    // Reads into a list of its own as well, so a throw from here leaves m_items unchanged.
    loadFromXMLNode(root);
}

void CKRTPageContainers::saveToFile(const QString &fileName, KRTFileFormat format)
{
    pcWriteFile(fileName, fileBytes(format));
}

void CKRTPageContainers::loadFromFile(const QString &fileName)
{
    try {
        loadFromBytes(pcReadFile(fileName));
    } catch (const std::bad_alloc &) {
        pcNoMemory(fileName);
    }
}

// Page index

void CKRTPageInfos::addAllPagesOfContainer(CKRTPageContainer *container)
{
    // Entries are added after those already present. The null in the third field stands where
    // addAllPagesOfList puts the list.
    for (int i = 0; i < container->pageCount(); ++i)
        m_infos.push_back(std::make_unique<CKRTPageInfo>(CKRTPageInfo{container->pageAt(i), container, nullptr}));
}

void CKRTPageInfos::addAllPagesOfList(CKRTPageContainers *list)
{
    const int n = list->pageCount();
    for (int i = 0; i < n; ++i) {
        int local = -1;
        // Does not give null here, as i stays below the page count taken above; pages must not be
        // removed from the list during the loop.
        CKRTPageContainer *c = list->containerOfPage(i, local);
        m_infos.push_back(std::make_unique<CKRTPageInfo>(CKRTPageInfo{c->pageAt(local), c, list}));
    }
}

// A bad index gives null, where pageAt and gridAt raise an error. The entry returned still belongs
// to this object.
const CKRTPageInfo *CKRTPageInfos::infoAt(int index) const
{
    if (index < 0 || size_t(index) >= m_infos.size())
        return nullptr;
    return m_infos[size_t(index)].get();
}
