/*
 * Reads and writes tables that describe fields without holding records. The store turns each child
 * element into a table over a fresh data source, and the table fills that source with field
 * schemas from its own child elements; saving walks the same structure in the other direction.
 * Loading builds a separate list first and exchanges the tables only after every element has been
 * read.
 */
#include "krtmetadatastore.h"
#include "krtconsts.h"
#include "krtdatamessages.h"
#include "krterrors.h"
#include "kvnxml/kvnxml.h"
#include <vector>

namespace {

const QString kMetaNameAttr = QStringLiteral("Name");
const QString kMetaDataTypeAttr = QStringLiteral("DataType");

// A "DataType" that is no number is a damaged template, not a field of type 0.
KRTDataType metaReadDataType(const QDomElement &field, const QString &fieldName)
{
    // A missing attribute counts as type 0, the same value that saveToXMLNode passes as its
    // default. Surrounding blanks are accepted, so " 3 " reads as 3, whereas an empty or
    // non-numeric value raises with the field's name.
    if (!field.hasAttribute(kMetaDataTypeAttr))
        return KRTDataType(0);
    bool ok = false;
    const int type = field.attribute(kMetaDataTypeAttr).trimmed().toInt(&ok);
    if (!ok)
        krtErrorFmt(krtconst::message(krtdatamsg::msgBadFieldDataType), fieldName);
    return KRTDataType(type);
}

} // namespace

HRESULT CKRTMetaTable::_QueryInterface(REFIID iid, void **out)
{
    // The cast is needed because IXMLPersistent is a second base whose address differs from that
    // of the object's first base. The caller receives a counted reference and has to release it.
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return CKRTTable::_QueryInterface(iid, out);
}

void CKRTMetaTable::loadFromXMLNode(const QDomElement &element)
{
    setName(readStrFromXMLAttr(element, kMetaNameAttr, QString()));
    CKRTDataSource *source = requireDataSource();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        if (child.tagName() != krtconst::xmlField)
            continue;
        const QString fieldName = readStrFromXMLAttr(child, kMetaNameAttr, QString());
        // Reading the type can raise, so it happens before the field object is allocated and
        // nothing is left without an owner.
        const KRTDataType type = metaReadDataType(child, fieldName);
        auto *field = new CKRTMetaFieldSchema;
        field->setFieldName(fieldName);
        field->setDataType(type);
        // Taken before the append, so the index equals the field's position: the first field gets
        // 0. It is not saved but given anew from the order of the elements.
        field->setIndex(uint8_t(source->fieldSchemasObj().count()));
        source->fieldSchemasObj().append(field);
    }
}

void CKRTMetaTable::saveToXMLNode(QDomElement &element)
{
    writeStrToXMLAttr(element, kMetaNameAttr, name(), QString());
    CKRTDataSource *source = dataSourceObj();
    if (!source)
        return;
    // Only the name and the data type of a field are written; a display name set on the schema
    // does not survive saving and loading.
    for (int i = 0; i < source->fieldSchemaCount(); ++i) {
        CKRTFieldSchema *field = source->fieldSchemaObjs(i);
        QDomElement child = addChild(element, krtconst::xmlField);
        writeStrToXMLAttr(child, kMetaNameAttr, field->fieldName(), QString());
        writeIntToXMLAttr(child, kMetaDataTypeAttr, field->dataType(), 0);
    }
}

HRESULT CKRTMetaDataStore::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return CKRTDataStore::_QueryInterface(iid, out);
}

void CKRTMetaDataStore::add(IKRTDataSource *dataSource, const QString &name, const QString &displayName)
{
    // The cast also yields null for a null pointer, so that raises here too, before a table is
    // created.
    if (!dynamic_cast<CKRTMetaDataSource *>(dataSource))
        krtError(krtconst::message(krtdatamsg::msgMetaSourceType));
    appendTable(new CKRTMetaTable(dataSource), dataSource, name, displayName);
}

void CKRTMetaDataStore::loadFromXMLNode(const QDomElement &element)
{
    // Everything is read before the old tables go, so a failing load changes nothing.
    KRTTableList loaded(true);
    // Every child element becomes a table, whatever its tag; it is the table's own loader that
    // filters by tag, for fields.
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        auto *source = new CKRTMetaDataSource;
        // This reference spans the table's constructor, so that counting done in there cannot
        // bring the new source's count to zero and destroy it.
        source->AddRef();
        auto *table = new CKRTMetaTable(source);
        source->Release();
        loaded.append(table);
        table->loadFromXMLNode(child);
    }
    KRTTableList &tables = tableList();
    // The old tables are removed from the end, and all of them are gone before the first loaded
    // one is added.
    while (!tables.isEmpty())
        tables.Delete(tables.count() - 1);
    for (CKRTTable *table : loaded)
        tables.append(table);
}

void CKRTMetaDataStore::saveToXMLNode(QDomElement &element)
{
    for (int i = 0; i < count(); ++i) {
        QDomElement child = addChild(element, krtconst::xmlDataSource);
        if (auto *table = dynamic_cast<CKRTMetaTable *>(tableAt(i)))
            table->saveToXMLNode(child);
    }
}
