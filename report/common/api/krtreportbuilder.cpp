#include "krtreportbuilder.h"
#include "krtengineloader.h"
#include "krterrors.h"
#include "krtkeptcells.h"
#include "krtktbdatasource.h"
#include "krtxmltext.h"
#include "kvncommonfoundation.h"
#include "ktb/ktbengine.h"
#include "kvnxml/kvnxml.h"
#include "kvnzip/kvnzip.h"
#include "kxpengine/kxpengine.h"
#include <QBuffer>
#include <QDateTime>
#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <new>

namespace {

const char kBadBundle[] = "报表文件格式不正确或者被损坏！";
std::atomic<qint64> g_maxEntrySize{qint64(1) << 30};

// The lead text callers know, then why the file is refused.
[[noreturn]] void raiseBadBundle(const QString &reason = QString()) { krtError(QString::fromUtf8(kBadBundle) + reason); }

QString bundleRoots(const QDomElement &root);

// Why text is no bundle: what the stream reader finds wrong, else what its root lacks.
[[noreturn]] void raiseNoBundle(const QByteArray &text, const QDomElement &root = QDomElement(),
                                const QString &error = QString(), int line = 0, int column = 0)
{
    const QString reason = krt::xmlFaultReason(text, {"CKRTReportBuilder", "Report"}, error, line, column);
    raiseBadBundle(reason.isEmpty() ? bundleRoots(root) : reason);
}

const char kBadArchive[] = "压缩数据已损坏";

[[noreturn]] void raiseTooLarge(qint64 size)
{
    krtError(QCoreApplication::translate("KRT", "报表文件的内容（%1 字节）超过了上限 %2 字节")
                 .arg(size)
                 .arg(g_maxEntrySize.load()));
}

bool hasIdeograph(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x4E00 && c.unicode() <= 0x9FA5)
            return true;
    return false;
}

// A name the expression language reads as one variable.
bool isVarName(const QString &name)
{
    if (name.isEmpty() || name.size() > 255 || (name.at(0) >= QLatin1Char('0') && name.at(0) <= QLatin1Char('9')))
        return false;
    if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
        name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    for (const QChar c : name)
        if (!CVarChars::contains(c))
            return false;
    return true;
}

int modelTypeOf(KRTDataType type)
{
    switch (type) {
    case rdtInteger:
        return dtLongInt;
    case rdtFloat:
        return dtDouble;
    case rdtBoolean:
        return dtBoolean;
    case rdtDateTime:
        return dtDateTime;
    case rdtGUID:
        return dtGUID;
    case rdtInt64:
        return dtInt64;
    case rdtUInt64:
        return dtUInt64;
    default:
        return dtText;
    }
}

bool sameName(const QString &a, const char *b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

XMLPersistent persistentOf(IKRTMetaData *object)
{
    void *out = nullptr;
    if (!object || object->QueryInterface(IID_IXMLPersistent, &out) != S_OK || !out)
        krtError(QCoreApplication::translate("KRT", "对象不能保存为 XML"));
    return XMLPersistent(static_cast<IXMLPersistent *>(out), true);
}

KTBTable newTempTable()
{
    const KTBEngine engine = ktbEngine();
    return engine.createTempTable(QString(), engine.createModel(false), KXPEngine());
}

// The temporary table of one source: its fields, and per field where its values go.
struct SourceTable {
    KTBTable table;
    QVector<QString> targets; // per source field: the table field that takes its values, or empty
    QVector<bool> dates;      // per source field: its table field holds dates
    QVector<bool> texts;      // per source field: its table field is a plain text field
};

// A date given as text (JSON data keeps dates so) goes into a date field as its day number; a
// text that is no date leaves the field empty rather than making it day 0.
bool toDayValue(QVariant &value)
{
    if (value.userType() != QMetaType::QString)
        return true;
    const QString text = value.toString().trimmed();
    QDateTime when = QDateTime::fromString(text, Qt::ISODate);
    if (!when.isValid())
        when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid() && QDate::fromString(text, Qt::ISODate).isValid())
        when = QDateTime(QDate::fromString(text, Qt::ISODate), QTime(0, 0));
    if (!when.isValid())
        return false;
    value = QVariant(dateTimeToDouble(when));
    return true;
}

// The table field for a source field's name: the field of that name, else the last whose
// caption equals it ignoring case.
QString targetField(const KTBFieldSchemas &fields, const QString &name)
{
    if (!fields.find(name).isNull())
        return name;
    for (int i = fields.count() - 1; i >= 0; --i)
        if (fields.items(i).displayName().compare(name, Qt::CaseInsensitive) == 0)
            return fields.items(i).fieldName();
    return QString();
}

SourceTable makeSourceTable(IKRTDataSource *source, int index)
{
    SourceTable made;
    made.table = newTempTable();
    KTBTable &table = made.table;
    table.setMode(mDesign);
    QStringList notCopied;
    try {
        auto *modelSource = dynamic_cast<CKRTKTBDataSource *>(source);
        KTBTable modelTable;
        KTBFieldSchemas modelFields;
        if (modelSource) {
            const QString name = source->name();
            if (!hasIdeograph(name)) {
                table.setName(name);
            } else {
                table.setName(QStringLiteral("AutoTableName%1").arg(index));
                table.setDisplayName(name);
            }
            modelTable = modelSource->view().table();
            modelFields = modelTable.schema().fieldSchemas();
        }
        const KTBFieldSchemas fields = table.schema().fieldSchemas();
        const int count = source->fieldSchemaCount();
        for (int j = 0; j < count; ++j) {
            KRTFieldSchema field(source->fieldSchemas(j), true);
            const QString sourceName = field.fieldName();
            int kind = fkNormalData;
            QString master;
            if (modelSource) {
                const KTBFieldSchema modelField = modelFields.find(sourceName);
                if (!modelField.isNull() && modelField.fieldKind() == fkPrimaryKey) {
                    kind = fkPrimaryKey;
                } else if (!modelField.isNull() && modelField.fieldKind() == fkForeignKey &&
                           KTBForeignKeyFieldSchema(modelField).masterTableName().compare(modelTable.name(), Qt::CaseInsensitive) == 0) {
                    kind = fkForeignKey;
                    master = table.name();
                }
            }
            QString name = sourceName, display = field.displayName();
            if (hasIdeograph(sourceName) || !isVarName(sourceName)) {
                name = QStringLiteral("AutoFieldName%1").arg(j);
                display = sourceName;
            }
            auto *modelBacked = dynamic_cast<CKRTKTBFieldSchema *>(static_cast<IKRTFieldSchema *>(field));
            int type = modelBacked ? modelBacked->fieldSchema().dataType() : modelTypeOf(field.dataType());
            if (type == dtTable) {
                type = dtText;
                notCopied.append(name);
            }
            const KTBFieldSchema added = fields.add(kind);
            added.setFieldName(name);
            added.setDisplayName(display);
            if (kind == fkNormalData)
                added.setDataType(type);
            if (type == dtString || type == dtText)
                added.setIsUniCode(true);
            if (kind == fkForeignKey)
                KTBForeignKeyFieldSchema(added).setMasterTableName(master);
        }
        for (int j = 0; j < count; ++j) {
            KRTFieldSchema field(source->fieldSchemas(j), true);
            const bool copied = !notCopied.contains(fields.items(j).fieldName());
            made.targets.append(copied ? targetField(fields, field.fieldName()) : QString());
            const KTBFieldSchema target = made.targets.last().isEmpty() ? KTBFieldSchema() : fields.find(made.targets.last());
            made.dates.append(copied && !target.isNull() && target.dataType() == dtDateTime);
            made.texts.append(copied && !target.isNull() && target.dataType() == dtText && target.fieldKind() == fkNormalData);
        }
    } catch (...) {
        table.setMode(mOperating);
        throw;
    }
    table.setMode(mOperating);
    return made;
}

void copyRecords(IKRTDataSource *source, SourceTable &made)
{
    const int fieldCount = source->fieldSchemaCount();
    QVector<IKRTFieldSchema *> schemas(fieldCount);
    QVector<IKRTFieldData *> data(fieldCount);
    for (int j = 0; j < fieldCount; ++j) {
        schemas[j] = source->fieldSchemas(j); // field schemas are not counted
        data[j] = dynamic_cast<IKRTFieldData *>(schemas[j]);
    }
    made.table.setMode(mLoading);
    const int recordCount = source->recordCount();
    for (int r = 0; r < recordCount; ++r) {
        KRTRecord record(source->records(r), true);
        auto *own = dynamic_cast<CKRTRecord *>(static_cast<IKRTRecord *>(record));
        const KTBRecord row = made.table.newRecord();
        for (int j = 0; j < fieldCount; ++j) {
            if (made.targets[j].isEmpty())
                continue;
            // A field's own getters: companion fields read their own values, not the model field's.
            const bool viaField = data[j] && own;
            if (viaField ? data[j]->isNull(own) : record->isNull(schemas[j]))
                continue;
            QVariant value = viaField ? data[j]->asVariant(own) : record->asVariant(schemas[j]);
            if (made.dates[j] && !toDayValue(value))
                continue;
            // While loading, a text goes into a fresh record's text field directly; other values
            // go through a field object each.
            if (made.texts[j] && value.userType() == QMetaType::QString)
                row.setAsString(made.targets[j], value.toString());
            else
                row.setValue(made.targets[j], value);
        }
        made.table.append(row);
    }
    made.table.setMode(mOperating);
}

void mergeParameters(KRTParameters given, KRTParameters target)
{
    if (given.isNull() || target.isNull())
        return;
    const int count = given.count();
    for (int i = 0; i < count; ++i) {
        KRTParameter from = given.item(i);
        const QString name = from.name();
        if (target.indexOf(name) < 0) {
            KRTParameter to = target.add(name, from.dataType());
            to.setPrompt(from.prompt());
            to.setDataLength(from.dataLength());
            to.setDefaultValue(from.defaultValue());
            if (from.isAssign())
                to.setAsString(from.asString());
        } else if (from.isAssign()) {
            KRTParameter to = target.itemByName(name);
            to.setPrompt(from.prompt());
            to.setDataLength(from.dataLength());
            to.setDefaultValue(from.defaultValue());
            to.setAsString(from.asString());
        }
    }
}

QDomElement childOf(QDomElement &parent, const QString &name)
{
    QDomElement child = findChildNode(parent, name);
    return child.isNull() ? addChild(parent, name) : child;
}

void writeDataStore(KRTDataStore store, QDomElement &element)
{
    store.autoFillRelation();
    const int count = store.count();
    for (int i = 0; i < count; ++i) {
        KRTTable table = store.items(i);
        KRTDataSource source = table.dataSource();
        QDomElement item = addChild(element, QStringLiteral("DataSource"));
        writeStrToXMLAttr(item, QStringLiteral("Name"), table.name(), QString());
        writeStrToXMLAttr(item, QStringLiteral("DisplayName"), source.isNull() ? QString() : source.displayName(), QString());
        if (source.isNull())
            continue;
        SourceTable made = makeSourceTable(source, i);
        copyRecords(source, made);
        KTBTablePersistent(made.table).saveToXMLNode(item, true);
    }
    const int relations = store.relationCount();
    if (relations == 0)
        return;
    QDomElement list = addChild(element, QStringLiteral("Relations"));
    for (int i = 0; i < relations; ++i) {
        KRTDataSourceRelation relation = store.relations(i);
        QDomElement item = addChild(list, QStringLiteral("Relation"));
        writeStrToXMLAttr(item, QStringLiteral("Parent"), relation.parent(), QString());
        writeStrToXMLAttr(item, QStringLiteral("Child"), relation.child(), QString());
        writeStrToXMLAttr(item, QStringLiteral("ParentKey"), relation.parentKey(), QString());
        writeStrToXMLAttr(item, QStringLiteral("ChildKey"), relation.childKey(), QString());
    }
}

void writeRoot(const KRTDataStore &store, const KRTMetaData &metaData, QDomElement &root)
{
    QDomElement meta = childOf(root, QStringLiteral("MetaData"));
    QDomElement data = childOf(root, QStringLiteral("DataStore"));
    if (!store.isNull())
        writeDataStore(store, data);
    if (!metaData.isNull())
        persistentOf(static_cast<IKRTMetaData *>(metaData)).saveToXMLNode(meta);
}

QString attr(const QDomElement &element, const char *name)
{
    return readStrFromXMLAttr(element, QString::fromLatin1(name), QString());
}

// DataSource elements whose table content was read straight into a table document's text.
using TableTexts = QVector<QPair<QDomElement, QByteArray>>;

void loadTable(const KTBTable &table, const QDomElement &item, const TableTexts &texts)
{
    const auto found = std::find_if(texts.begin(), texts.end(), [&](const auto &text) { return text.first == item; });
    if (found == texts.end()) {
        KTBTablePersistent(table).loadFromXMLNode(item);
        return;
    }
    QByteArray bytes = found->second;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    KTBTablePersistent(table).loadFromDevice(&buffer);
}

// A value the model library marks illegal (a record stream's status byte may say so) has no value
// a bundle can hold: the writer could not copy it, so the reader refuses it, naming where it is.
// Nested tables are not copied into a bundle and are not looked into.
void checkLegalValues(const KTBTable &table, const QString &source)
{
    const KTBFieldSchemas fields = table.schema().fieldSchemas();
    QVector<int> checked;
    for (int f = 0; f < fields.count(); ++f)
        if (fields.items(f).dataType() != dtTable)
            checked.append(f);
    const int count = table.recordCount();
    for (int r = 0; r < count; ++r) {
        const KTBRecord record = table.records(r);
        for (int f : checked)
            if (record.isInvalidOf(f))
                raiseBadBundle(QCoreApplication::translate("KRT", "数据源[%1]第 %2 条记录的字段[%3]的值非法")
                                   .arg(source)
                                   .arg(r + 1)
                                   .arg(fields.items(f).fieldName()));
    }
}

void readDataStore(const QDomElement &element, KRTDataStore store, QVector<KTBTable> &tables, const TableTexts &texts)
{
    for (QDomElement item = element.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
        if (sameName(item.tagName(), "DataSource")) {
            const KTBTable table = newTempTable();
            loadTable(table, item, texts);
            checkLegalValues(table, attr(item, "Name"));
            auto *source = new CKRTKTBDataSource(table.view());
            KRTDataSource wrapped(static_cast<IKRTDataSource *>(source));
            source->setName(attr(item, "Name"));
            source->setDisplayName(attr(item, "DisplayName"));
            store.add(wrapped, QString(), QString());
            tables.append(table);
        } else if (sameName(item.tagName(), "Relations")) {
            for (QDomElement r = item.firstChildElement(); !r.isNull(); r = r.nextSiblingElement())
                store.addRelation(attr(r, "Parent"), attr(r, "Child"), attr(r, "ParentKey"), attr(r, "ChildKey"));
        }
    }
}

// The roots the builder writes: a file's, and the text form's. Another document (an HTML page,
// a template alone) is no bundle, not an empty one; the writer always gives the root both parts.
bool isBundleRoot(const QDomElement &root)
{
    if (root.isNull() || (root.tagName() != QLatin1String("CKRTReportBuilder") && root.tagName() != QLatin1String("Report")))
        return false;
    return !findChildNode(root, QStringLiteral("MetaData")).isNull() || !findChildNode(root, QStringLiteral("DataStore")).isNull();
}

// Why a document's root is no bundle's.
QString bundleRoots(const QDomElement &root)
{
    if (root.isNull())
        return QCoreApplication::translate("KRT", "没有根元素");
    if (root.tagName() != QLatin1String("CKRTReportBuilder") && root.tagName() != QLatin1String("Report"))
        return QCoreApplication::translate("KRT", "根元素为 %1").arg(root.tagName());
    return QCoreApplication::translate("KRT", "根元素 %1 中没有 MetaData 或 DataStore").arg(root.tagName());
}

// The first entry's declared size, from the central directory, before anything is unpacked.
// An archive without its end record is damaged, never a shorter success.
void checkZipEntry(const QByteArray &bytes)
{
    auto u16 = [&](qint64 at) { return quint32(uchar(bytes[int(at)])) | quint32(uchar(bytes[int(at + 1)])) << 8; };
    auto u32 = [&](qint64 at) { return u16(at) | u16(at + 2) << 16; };
    const qint64 size = bytes.size();
    qint64 end = -1;
    for (qint64 at = size - 22; at >= 0 && at >= size - 22 - 65535; --at)
        if (bytes[int(at)] == 'P' && bytes[int(at + 1)] == 'K' && bytes[int(at + 2)] == 5 && bytes[int(at + 3)] == 6) {
            end = at;
            break;
        }
    if (end < 0 || u16(end + 10) < 1)
        raiseBadBundle(QString::fromUtf8(kBadArchive));
    const qint64 directory = u32(end + 16);
    if (directory + 46 > end || u32(directory) != 0x02014b50u)
        raiseBadBundle(QString::fromUtf8(kBadArchive));
    const qint64 declared = u32(directory + 24);
    if (declared > g_maxEntrySize.load())
        raiseTooLarge(declared);
}

} // namespace

CKRTReportBuilder::CKRTReportBuilder() = default;

CKRTReportBuilder::~CKRTReportBuilder()
{
    m_dataStore = KRTDataStore();
    m_metaData = KRTMetaData();
    m_tables.clear();
}

void CKRTReportBuilder::setDataStore(const KRTDataStore &store) { m_dataStore = store; }
void CKRTReportBuilder::setMetaData(const KRTMetaData &metaData) { m_metaData = metaData; }

KRTParameters CKRTReportBuilder::params() const
{
    KRTMetaData meta = m_metaData;
    return meta.isNull() ? KRTParameters() : meta.metaParameters();
}

void CKRTReportBuilder::setParams(const KRTParameters &params) { mergeParameters(params, this->params()); }

qint64 CKRTReportBuilder::maxEntrySize() { return g_maxEntrySize.load(); }
void CKRTReportBuilder::setMaxEntrySize(qint64 bytes) { g_maxEntrySize.store(bytes); }

void CKRTReportBuilder::saveToFile(const QString &path)
{
    QDomDocument document = createXMLDocument(true, true);
    QDomElement root = document.createElement(QStringLiteral("CKRTReportBuilder"));
    document.appendChild(root);
    writeRoot(m_dataStore, m_metaData, root);
    QBuffer plain;
    plain.open(QIODevice::ReadWrite);
    saveXMLDocument(document, &plain);
    QBuffer zipped;
    zipped.open(QIODevice::ReadWrite);
    if (!zipStream(&plain, &zipped, QString()))
        krtErrorFmt(QCoreApplication::translate("KRT", "报表文件[%s]压缩失败"), path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(zipped.data()) != zipped.size() || !file.commit())
        krtErrorFmt(QCoreApplication::translate("KRT", "报表文件[%s]写入失败"), path);
}

namespace {
struct LoadedReport {
    KRTDataStore store;
    KRTMetaData metaData;
    QVector<KTBTable> tables;
};

// Reads everything into new objects; the caller swaps them in when all went well.
LoadedReport readRoots(const QDomElement &root, const TableTexts &texts = TableTexts())
{
    KRTEngine engine = krtEngine(QString());
    LoadedReport loaded;
    loaded.store = engine.createDataStore();
    loaded.metaData = engine.createMetaData(ritGrid);
    const QDomElement data = findChildNode(root, QStringLiteral("DataStore"));
    if (!data.isNull())
        readDataStore(data, loaded.store, loaded.tables, texts);
    const QDomElement meta = findChildNode(root, QStringLiteral("MetaData"));
    if (!meta.isNull())
        persistentOf(static_cast<IKRTMetaData *>(loaded.metaData)).loadFromXMLNode(meta);
    const QDomElement params = findChildNode(root, QStringLiteral("Params"));
    if (!params.isNull()) {
        // Through the parameters' own text, whose root holds the parameters as "Params" does.
        QDomDocument text;
        QDomElement root = text.createElement(QStringLiteral("Parameter"));
        text.appendChild(root);
        for (QDomNode child = params.firstChild(); !child.isNull(); child = child.nextSibling())
            root.appendChild(text.importNode(child, true));
        KRTParameters given = engine.createParameters();
        given.setXML(text.toString(-1));
        if (given.count() > 0)
            mergeParameters(given, loaded.metaData.metaParameters());
    }
    return loaded;
}
// ---- reading a bundle in one pass ----
// A bundle's tables are large text blocks. A document model of the whole file, with each table
// written out again for the model library, costs more than the library's own reading; one pass
// of the stream reader instead copies all but the tables' contents into a small document and
// writes each table's content straight into the text the library reads.


bool isSpace(const QString &text)
{
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            return false;
    return true;
}

// Breaks and tabs that reach a value through character references; where the document's writer
// and the stream writer might spell them differently, the document road decides.
bool hasBreak(QStringRef text)
{
    for (const QChar c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            return true;
    return false;
}

// The content of the DataSource element the reader stands on, as the table document the model
// library reads (the element's attributes on its root); the reader ends on the element's end tag.
// Text is joined as the document parser keeps it: a run of whitespace alone is dropped.
bool writeTableText(QXmlStreamReader &r, QByteArray &out)
{
    QXmlStreamWriter w(&out);
    w.writeStartElement(QStringLiteral("KTBTempTable"));
    for (const QXmlStreamAttribute &a : r.attributes()) {
        if (hasBreak(a.value()))
            return false;
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    }
    return krt::copyElementContent(r, w);
}

// The bundle through the stream reader: the document gets all but the content of the tables'
// DataSource elements, whose table documents go to texts. False when the text is one the
// document parser may read otherwise (or not at all): the caller takes the document road.
bool streamBundle(const QByteArray &bytes, QDomDocument &document, TableTexts &texts, KRTDeferredCells &cells,
                  const QString &engineVersion)
{
    if (!krt::xmlReadsAlikeInBothParsers(bytes))
        return false;
    // Through a device the reader decodes a few kilobytes at a time, not the whole text at once.
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader r(&device);
    r.setNamespaceProcessing(false);
    krt::KeptCellsSlicer slicer(bytes);
    while (r.readNext() != QXmlStreamReader::StartElement)
        if (r.tokenType() == QXmlStreamReader::DTD || r.tokenType() == QXmlStreamReader::EntityReference || r.atEnd())
            return false;
    QVector<QDomElement> open;
    QString text;
    const auto flush = [&] {
        if (!text.isEmpty() && !isSpace(text))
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
            if (open.size() == 2 && findChildNode(open.first(), QStringLiteral("DataStore")) == open.last() &&
                sameName(made.tagName(), "DataSource")) {
                QByteArray table;
                if (!writeTableText(r, table))
                    return false;
                texts.append(qMakePair(made, table));
            } else if (open.size() >= 2 &&
                       (made.tagName() == QLatin1String("Cells") ||
                        (open.size() == 2 && made.tagName() == QLatin1String("CellFormats"))) &&
                       made.attributes().isEmpty() && findChildNode(open.first(), QStringLiteral("MetaData")) == open.at(1) &&
                       open.at(1).attribute(QStringLiteral("EngineVersion")) == engineVersion) {
                // The template's grids read their cells, and its pool its formats, from text, as
                // from a template file; a template of another version is upgraded in its document
                // first.
                QByteArray kept;
                if (!slicer.keep(r, kept))
                    return false;
                cells.add(made, kept);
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

void CKRTReportBuilder::loadFromFile(const QString &path)
{
    try {
        loadFile(path);
    } catch (const std::bad_alloc &) {
        // What the failed load held is gone by now; the message needs little.
        krtError(QCoreApplication::translate("KRT", "内存不足，无法读取报表文件[%1]").arg(path));
    }
}

void CKRTReportBuilder::loadFile(const QString &path)
{
    QByteArray bytes;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        raiseBadBundle(QCoreApplication::translate("KRT", "无法打开文件[%1]").arg(path));
    if (file.size() > g_maxEntrySize.load())
        raiseTooLarge(file.size());
    bytes = file.readAll();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadWrite);
    if (isZipStream(&stream)) {
        checkZipEntry(bytes);
        if (!unZipStream(&stream, QString()))
            raiseBadBundle(QString::fromUtf8(kBadArchive));
    }
    // Depth and encoding first: neither parser below may meet a text the check refuses.
    if (!checkXMLText(stream.data(), nullptr))
        raiseNoBundle(stream.data());
    QDomDocument document;
    TableTexts texts;
    KRTDeferredCells cells;
    const QString version = krtEngine(QString()).createMetaData(ritGrid).engineVersion();
    if (!streamBundle(stream.data(), document, texts, cells, version)) {
        texts.clear();
        cells.clear();
        document = QDomDocument();
        // A file cut short is refused before a document of all that precedes the cut is built.
        if (krt::xmlCutShort(stream.data()))
            raiseNoBundle(stream.data());
        QString error;
        int line = 0, column = 0;
        if (!document.setContent(withWideCharReferencesResolved(stream.data()), &error, &line, &column) ||
            document.documentElement().isNull())
            raiseNoBundle(stream.data(), QDomElement(), error, line, column);
    }
    // The file's text is read; what the objects are built from is kept apart.
    stream.close();
    stream.setData(QByteArray());
    bytes = QByteArray();
    if (!isBundleRoot(document.documentElement()))
        raiseBadBundle(bundleRoots(document.documentElement()));
    LoadedReport loaded = readRoots(document.documentElement(), texts);
    m_dataStore = loaded.store;
    m_metaData = loaded.metaData;
    m_tables = loaded.tables;
}

QString CKRTReportBuilder::xmlString()
{
    QDomDocument document = createXMLDocument(true, true);
    QDomElement root = document.createElement(QStringLiteral("Report"));
    document.appendChild(root);
    writeRoot(m_dataStore, m_metaData, root);
    return document.toString(1);
}

void CKRTReportBuilder::setXMLString(const QString &text)
{
    if (text.isEmpty())
        return;
    QDomDocument document;
    QString error;
    int line = 0, column = 0;
    if (!checkXMLNesting(text, nullptr) || !document.setContent(withWideCharReferencesResolved(text), &error, &line, &column))
        raiseNoBundle(text.toUtf8(), QDomElement(), error, line, column);
    if (!isBundleRoot(document.documentElement()))
        raiseBadBundle(bundleRoots(document.documentElement()));
    LoadedReport loaded = readRoots(document.documentElement());
    m_dataStore = loaded.store;
    m_metaData = loaded.metaData;
    m_tables = loaded.tables;
}

void saveReportToFile(const KRTDataStore &store, const KRTMetaData &metaData, const KRTParameters &params,
                      const QString &path)
{
    CKRTReportBuilder builder;
    builder.setDataStore(store);
    builder.setMetaData(metaData);
    builder.setParams(params);
    builder.saveToFile(path);
}
