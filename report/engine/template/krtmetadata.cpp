#include "krtmetadata.h"
#include "krtbands.h"
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtconsts.h"
#include "krtdeferredsave.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtmetadatastore.h"
#include "krtoptions.h"
#include "krtpagesetting.h"
#include "krtpagexml.h"
#include "krtparameters.h"
#include "krtreportitem.h"
#include "krtrimsetting.h"
#include "krtupdate.h"
#include "krtxmltext.h"
#include <QVector>
#include <QXmlStreamWriter>
#include "kvnxml/kvnxml.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QRect>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>
#include <climits>
#include <new>

namespace {

const QString kMdReport = QStringLiteral("Report");
const QString kMdVersion = QStringLiteral("Version");
const QString kMdEngineVersion = QStringLiteral("EngineVersion");
const QString kMdName = QStringLiteral("Name");
const QString kMdCanSort = QStringLiteral("CanSort");
const QString kMdHorzAlignment = QStringLiteral("HorzAlignment");
const QString kMdDescription = QStringLiteral("Description");
const QString kMdDataSources = QStringLiteral("DataSources");
const QString kMdParameters = QStringLiteral("Parameters");
const QString kMdCellFormats = QStringLiteral("CellFormats");
const QString kMdPages = QStringLiteral("Pages");
const QString kMdDetail = QStringLiteral("Detail");
const QString kMdOption = QStringLiteral("Option");
const QString kMdPageSetting = QStringLiteral("PageSetting");
const QString kMdRimSetting = QStringLiteral("RimSetting");

const char *const kMdCannotUpgrade = QT_TRANSLATE_NOOP("KRTEngine", "数据格式无法升级！");
const char *const kMdBadDocument = QT_TRANSLATE_NOOP("KRTEngine", "模板文件已损坏（第 %1 行第 %2 列）：%3");
const char *const kMdCutShort = QT_TRANSLATE_NOOP("KRTEngine", "文件不完整");
const char *const kMdTooDeep = QT_TRANSLATE_NOOP("KRTEngine", "模板文件的元素嵌套超过 %1 层");
const char *const kMdNotTemplate = QT_TRANSLATE_NOOP("KRTEngine", "不是报表模板文件：根元素为 %1");
const char *const kMdCannotRead = QT_TRANSLATE_NOOP("KRTEngine", "无法读取模板文件：%1");
const char *const kMdTooLarge = QT_TRANSLATE_NOOP("KRTEngine", "模板文件过大：%1");
const char *const kMdNoMemory = QT_TRANSLATE_NOOP("KRTEngine", "内存不足，无法读取模板文件：%1");
const char *const kMdCannotWrite = QT_TRANSLATE_NOOP("KRTEngine", "无法写入模板文件：%1（%2）");

// Every design cell's expression format, in the order the pool is rebuilt.
void mdCollectFormats(CKRTCellExprFormatPool *pool, CKRTDesignMatrix *m)
{
    if (!m)
        return;
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->colCount(); ++c)
            if (CKRTDesignCell *x = m->designCellObj(c, r))
                pool->findOrAdd(x->exprFormatObj());
}

void mdCollectBandFormats(CKRTCellExprFormatPool *pool, const CKRTBand *band)
{
    for (int i = 0; i < band->count(); ++i)
        mdCollectFormats(pool, band->itemObj(i)->designMatrixObj());
}

QByteArray mdDocumentBytes(const QDomDocument &doc, int indent)
{
    QByteArray bytes;
    QTextStream stream(&bytes);
    stream.setCodec("UTF-8");
    doc.save(stream, indent, QDomNode::EncodingFromDocument);
    stream.flush();
    return bytes;
}

bool mdIsSpace(QStringRef text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

// A template of this engine's version through one pass of the stream reader: the document gets
// all but the content of the "Cells" elements, which is kept as text for the grids to read cell
// by cell. A document model of every cell costs more than the template it becomes. False when
// the text may read otherwise in the document parser (or needs an upgrade): the caller parses it.
bool mdStreamTemplate(const QByteArray &bytes, QDomDocument &document, KRTDeferredCells &kept)
{
    if (!krt::xmlReadsAlikeInBothParsers(bytes))
        return false;
    // Through a device the reader decodes a few kilobytes at a time, not the whole text at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    krt::KeptCellsSlicer slicer(bytes);
    r.setNamespaceProcessing(false);
    while (r.readNext() != QXmlStreamReader::StartElement)
        if (r.tokenType() == QXmlStreamReader::DTD || r.tokenType() == QXmlStreamReader::EntityReference || r.atEnd())
            return false;
    if (r.qualifiedName() != kMdReport || r.attributes().value(kMdEngineVersion) != CKRTMetaData::engineVersionText)
        return false;
    QVector<QDomElement> open;
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty() && !mdIsSpace(QStringRef(&text)))
            open.last().appendChild(document.createTextNode(text));
        text.clear();
    };
    const auto element = [&] {
        QDomElement made = document.createElement(r.qualifiedName().toString());
        for (const QXmlStreamAttribute &a : r.attributes())
            made.setAttribute(a.qualifiedName().toString(), a.value().toString());
        return made;
    };
    open.append(element());
    document.appendChild(open.last());
    while (!open.isEmpty()) {
        const QXmlStreamReader::TokenType token = r.readNext();
        if (token == QXmlStreamReader::Characters && !r.isCDATA()) {
            text.append(r.text());
            continue;
        }
        flush();
        switch (token) {
        case QXmlStreamReader::StartElement: {
            QDomElement made = element();
            open.last().appendChild(made);
            // The grids' cells and the format list are read an element at a time from text.
            const bool formats = open.size() == 1 && made.tagName() == kMdCellFormats;
            if ((formats || made.tagName() == QLatin1String("Cells")) && made.attributes().isEmpty()) {
                QByteArray cells;
                if (!slicer.keep(r, cells))
                    return false;
                kept.add(made, cells);
            } else {
                open.append(made);
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            open.removeLast();
            break;
        case QXmlStreamReader::Characters:
            open.last().appendChild(document.createCDATASection(r.text().toString()));
            break;
        case QXmlStreamReader::Comment:
            open.last().appendChild(document.createComment(r.text().toString()));
            break;
        default:
            return false;
        }
    }
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::EntityReference)
            return false;
    return !r.hasError();
}

} // namespace

namespace {
thread_local KRTDeferredSave *t_deferredSave = nullptr;
}

KRTDeferredSave::KRTDeferredSave() : m_previous(t_deferredSave) { t_deferredSave = this; }
KRTDeferredSave::~KRTDeferredSave() { t_deferredSave = m_previous; }
KRTDeferredSave *KRTDeferredSave::current() { return t_deferredSave; }

const KRTDeferredSave::Write *KRTDeferredSave::writerOf(const QDomElement &element) const
{
    for (const auto &item : m_items)
        if (item.first == element)
            return &item.second;
    return nullptr;
}

const QString CKRTMetaData::engineVersionText = QStringLiteral("4.1.0");

QDomDocument krtParseTemplateDocument(const QByteArray &bytes)
{
    // Qt's DOM builder recurses per level and has no depth limit of its own: the text is checked
    // (depth, encoding) in one pass before anything is built.
    QString reason;
    if (!checkXMLText(bytes, &reason, CKRTMetaData::maxNesting)) {
        if (reason.startsWith(QLatin1String("elements nest")))
            krtError(krtconst::message(kMdTooDeep).arg(CKRTMetaData::maxNesting), -1);
        krtError(krtconst::message(kMdBadDocument).arg(0).arg(0).arg(reason), -1);
    }
    // A text cut short is refused before the document of all that precedes the cut is built.
    qint64 cutLine = 0, cutColumn = 0;
    if (krt::xmlCutShort(bytes, &cutLine, &cutColumn))
        krtError(krtconst::message(kMdBadDocument).arg(cutLine).arg(cutColumn).arg(krtconst::message(kMdCutShort)), -1);
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(withWideCharReferencesResolved(bytes), &error, &line, &column) || doc.documentElement().isNull())
        krtError(krtconst::message(kMdBadDocument).arg(line).arg(column).arg(error), -1);
    if (doc.documentElement().tagName() != kMdReport)
        krtError(krtconst::message(kMdNotTemplate).arg(doc.documentElement().tagName()), -1);
    return doc;
}

CKRTMetaData::CKRTMetaData(int reportItemType)
    : m_exprFormatPool(new CKRTCellExprFormatPool),
      m_formatPool(new CKRTCellFormatPool),
      m_optionPool(new CKRTCellOptionPool),
      m_waterMark(new CKRTWaterMark)
{
    m_waterMark->AddRef();
    m_detailBand.reset(new CKRTDetailBand(m_exprFormatPool.get(), m_formatPool.get(), m_optionPool.get()));
    CKRTReportItem *first = m_detailBand->addItem(reportItemType);
    m_pageBands.reset(new CKRTPageBands(m_exprFormatPool.get(), m_formatPool.get(), m_optionPool.get()));
    m_pageSetting.reset(new CKRTPageSetting);
    m_options.reset(new CKRTMetaDataOptions);
    if (reportItemType == ritTable)
        m_options->optionObj(otAutoCalcMasterRecord)->setAsBoolean(true);
    m_metaDataStore = new CKRTMetaDataStore;
    m_metaDataStore->AddRef();
    m_parameters = new CKRTParameters;
    m_parameters->AddRef();
    m_rimSetting = new CKRTRimSetting;
    m_rimSetting->AddRef();
    m_version = QStringLiteral("1.0.0");
    CKRTDesignMatrix *grid = first->designMatrixObj();
    grid->setColCount(5);
    if (reportItemType == ritGrid)
        grid->setRowCount(5);
    else if (reportItemType == ritTable)
        grid->setRowCount(1);
    CKRTRimOption *rim = m_rimSetting->addNewRimOption();
    rim->setRange(QRect(QPoint(0, 0), QPoint(INT_MAX, INT_MAX)));
    rim->setEnabled(false);
    rim->setCaption(QStringLiteral("OuterRim"));
}

CKRTMetaData::~CKRTMetaData()
{
    m_options.reset();
    m_pageSetting.reset();
    m_pageBands.reset();
    m_detailBand.reset();
    kSafeRelease(m_waterMark);
    kSafeRelease(m_metaDataStore);
    kSafeRelease(m_parameters);
    kSafeRelease(m_rimSetting);
    // The pools go last: the cells of the bands point into them.
    m_formatPool.reset();
    m_exprFormatPool.reset();
    m_optionPool.reset();
}

HRESULT CKRTMetaData::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTMetaData || iid == IID_IKRTMetaData2) {
        *out = static_cast<IKRTMetaData2 *>(this);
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

// The owned parts are not counted: the references given out hold nothing.
IKRTDetailBand *CKRTMetaData::detailBand() { return m_detailBand.get(); }
IKRTOptions *CKRTMetaData::options() { return m_options.get(); }
IKRTPageBands *CKRTMetaData::pageBands() { return m_pageBands.get(); }
IKRTPageSetting *CKRTMetaData::pageSetting() { return m_pageSetting.get(); }

IKRTWaterMark *CKRTMetaData::waterMark()
{
    m_waterMark->AddRef();
    return m_waterMark;
}

IKRTDataStore *CKRTMetaData::metaDataStore()
{
    m_metaDataStore->AddRef();
    return m_metaDataStore;
}

IKRTParameters *CKRTMetaData::metaParameters()
{
    m_parameters->AddRef();
    return m_parameters;
}

IKRTRimSetting *CKRTMetaData::rimSetting()
{
    m_rimSetting->AddRef();
    return m_rimSetting;
}

void CKRTMetaData::setRimSetting(IKRTRimSetting *setting)
{
    auto *rims = dynamic_cast<CKRTRimSetting *>(setting);
    if (!rims || rims == m_rimSetting)
        return;
    rims->AddRef();
    kSafeRelease(m_rimSetting);
    m_rimSetting = rims;
}

IKRTPageBand *CKRTMetaData::header(KRTPageDisplayType display, KRTPageBandType band)
{
    if (display < pdtSame || display > pdtFirstOnly)
        return nullptr;
    return m_pageBands->headerObj()->pageBandObj(band);
}

IKRTPageBand *CKRTMetaData::footer(KRTPageDisplayType display, KRTPageBandType band)
{
    if (display < pdtSame || display > pdtFirstOnly)
        return nullptr;
    return m_pageBands->footerObj()->pageBandObj(band);
}

void CKRTMetaData::saveToXMLNode(QDomElement &element)
{
    writeStrToXMLAttr(element, kMdVersion, m_version, QString());
    element.setAttribute(kMdEngineVersion, engineVersionText);
    writeStrToXMLAttr(element, kMdName, m_name, QString());
    if (!m_canSort)
        element.setAttribute(kMdCanSort, QStringLiteral("False"));
    writeIntToXMLAttr(element, kMdHorzAlignment, m_horzAlignment, 0);
    writeStrToXMLAttr(element, kMdDescription, m_description, QString());
    if (m_metaDataStore->count() > 0) {
        QDomElement child = addChild(element, kMdDataSources);
        m_metaDataStore->saveToXMLNode(child);
    }
    if (m_parameters->count() > 0) {
        QDomElement child = addChild(element, kMdParameters);
        m_parameters->saveToXMLNode(child);
    }
    m_waterMark->saveToXMLNode(element);

    // The formats of the grids the file holds: every item of the detail band and of each page
    // band its display type shows. A format of another grid would be listed without a cell to
    // name it, and a cell of a grid left out would name none.
    m_exprFormatPool->clear();
    mdCollectBandFormats(m_exprFormatPool.get(), m_detailBand.get());
    for (CKRTPageBandGroup *group : {m_pageBands->headerObj(), m_pageBands->footerObj()})
        for (int t : group->shownBandTypes())
            if (CKRTPageBand *band = group->pageBandObj(t))
                mdCollectBandFormats(m_exprFormatPool.get(), band);

    struct Part {
        const QString &tag;
        IXMLPersistent *owner;
    };
    const Part parts[] = {{kMdCellFormats, m_exprFormatPool.get()}, {kMdPages, m_pageBands.get()},
                          {kMdDetail, m_detailBand.get()},          {kMdOption, m_options.get()},
                          {kMdPageSetting, m_pageSetting.get()},    {kMdRimSetting, m_rimSetting}};
    for (const Part &p : parts) {
        QDomElement child = addChild(element, p.tag);
        p.owner->saveToXMLNode(child);
    }
}

void CKRTMetaData::loadFromXMLNode(const QDomElement &element)
{
    QString fileVersion = element.attribute(kMdEngineVersion);
    if (fileVersion.isEmpty())
        fileVersion = QStringLiteral("4.0.0");
    QDomElement root = element;
    if (!upgradeTemplate(root, fileVersion, engineVersionText))
        krtError(krtconst::message(kMdCannotUpgrade), -1);
    m_version = element.attribute(kMdVersion);
    m_name = element.attribute(kMdName);
    if (element.hasAttribute(kMdCanSort))
        m_canSort = element.attribute(kMdCanSort).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    m_description = element.attribute(kMdDescription);
    m_horzAlignment = KRTHorzAlignment(readIntFromXMLAttr(element, kMdHorzAlignment, 0));
    m_waterMark->loadFromXMLNode(element);
    struct Part {
        const QString &tag;
        IXMLPersistent *owner;
    };
    const Part parts[] = {{kMdDataSources, m_metaDataStore}, {kMdParameters, m_parameters},
                          {kMdCellFormats, m_exprFormatPool.get()}, {kMdPages, m_pageBands.get()},
                          {kMdDetail, m_detailBand.get()},          {kMdOption, m_options.get()},
                          {kMdPageSetting, m_pageSetting.get()},    {kMdRimSetting, m_rimSetting}};
    for (const Part &p : parts) {
        const QDomElement child = findChildNode(element, p.tag);
        if (!child.isNull())
            p.owner->loadFromXMLNode(child);
    }
}

QString CKRTMetaData::xML()
{
    QDomDocument doc = createXMLDocument(false, false);
    QDomElement root = doc.createElement(kMdReport);
    doc.appendChild(root);
    saveToXMLNode(root);
    return doc.toString(1);
}

QByteArray CKRTMetaData::fileBytes()
{
    // Written straight, as the document saver lays it out, the long lists an element at a time;
    // a document that holds more than elements and attributes is saved whole instead.
    try {
        KRTDeferredSave deferred;
        QDomDocument doc = createXMLDocument(false, false);
        QDomElement root = doc.createElement(kMdReport);
        doc.appendChild(root);
        saveToXMLNode(root);
        QByteArray text;
        krtpagexml::Writer w(text, 4);
        w.declaration();
        w.element(root, [&](const QDomElement &e) {
            const KRTDeferredSave::Write *write = deferred.writerOf(e);
            if (write)
                (*write)(w);
            return write != nullptr;
        });
        return text;
    } catch (const krtpagexml::NotPlain &) {
    }
    QDomDocument doc = createXMLDocument(false, false);
    QDomElement root = doc.createElement(kMdReport);
    doc.appendChild(root);
    saveToXMLNode(root);
    return mdDocumentBytes(doc, 4);
}

void CKRTMetaData::loadDocument(const QDomDocument &doc)
{
    // A failure half-way must not leave half a template: the old one is put back. Parts its file
    // leaves out (no data sources, no parameters, the watermark's unwritten settings) are put
    // back too, not kept from the refused file.
    const QByteArray before = fileBytes();
    auto *keptMark = new CKRTWaterMark;
    keptMark->AddRef();
    keptMark->assign(*m_waterMark);
    try {
        loadFromXMLNode(doc.documentElement());
    } catch (...) {
        try {
            QDomDocument old;
            old.setContent(before);
            QDomElement root = old.documentElement();
            for (const QString &tag : {kMdDataSources, kMdParameters})
                if (findChildNode(root, tag).isNull())
                    addChild(root, tag);
            loadFromXMLNode(root);
            m_waterMark->assign(*keptMark);
        } catch (...) {
        }
        kSafeRelease(keptMark);
        throw;
    }
    kSafeRelease(keptMark);
}

void CKRTMetaData::setXML(const QString &text)
{
    if (text.isEmpty())
        return;
    // Decoded already: the bytes are UTF-8 whatever encoding the declaration names.
    loadDocument(krtParseTemplateDocument(xmlTextAsUtf8(text)));
}

void CKRTMetaData::loadFromBytes(const QByteArray &bytes)
{
    QByteArray content = bytes;
    QBuffer buffer(&content);
    buffer.open(QIODevice::ReadWrite);
    if (isZipStream(&buffer)) {
        // Unpacked under the zip library's own size caps; a damaged archive raises there.
        if (!unZipStream(&buffer, QString()))
            krtError(krtconst::message(kMdBadDocument).arg(0).arg(0).arg(QStringLiteral("zip")), -1);
    }
    buffer.close();
    // Depth and encoding are checked before either reader builds anything.
    QString reason;
    if (!checkXMLText(content, &reason, maxNesting))
        krtParseTemplateDocument(content);
    {
        KRTDeferredCells kept;
        QDomDocument streamed;
        if (mdStreamTemplate(content, streamed, kept)) {
            loadDocument(streamed);
            return;
        }
    }
    // What the one pass built is gone before the document parser starts.
    loadDocument(krtParseTemplateDocument(content));
}

void CKRTMetaData::loadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        krtError(krtconst::message(kMdCannotRead).arg(path), -1);
    if (file.size() > maxFileSize)
        krtError(krtconst::message(kMdTooLarge).arg(path), -1);
    try {
        const QByteArray bytes = file.readAll();
        file.close();
        loadFromBytes(bytes);
    } catch (const std::bad_alloc &) {
        // What the failed load held is gone by now; the message needs little.
        krtError(krtconst::message(kMdNoMemory).arg(path), -1);
    }
}

void CKRTMetaData::saveToFile(const QString &path)
{
    const QByteArray bytes = fileBytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        krtError(krtconst::message(kMdCannotWrite).arg(path, file.errorString()), -1);
}
