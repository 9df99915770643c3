/*
 * Declares the enumeration field kind, which fixes its type as a long integer and keeps the item
 * text beside the names and values compiled from it.
 */
#pragma once
// Kind 3: an integer field whose values are named by a list of items.
#include "ktbdatafieldschema.h"

class CKTBEnumFieldSchema : public KTBFieldSchemaFacet<IKTBEnumFieldSchema, CKTBNormalDataFieldSchema> {
public:
    explicit CKTBEnumFieldSchema(CKTBSchemaDefs *list);

    int32_t fieldKind() override { return 3; } // fkEnum
    int32_t dataType() override { return 2; }  // dtLongInt, fixed
    // Ignores the value without an error, so generic code may set a type on any kind; the lookup
    // setters below do the same.
    void setDataType(int32_t) override {}
    int32_t valueCategory() override { return 1; }
    bool hasLookup() override { return true; }
    void setLookupCondition(const QString &) override {}
    void setLookupDescription(const QString &) override {}
    void setLookupResult(const QString &) override {}
    void setLookupTableName(const QString &) override {}

    // IKTBEnumFieldSchema
    QString enumNames() override { return m_enumNames; }
    void setEnumNames(const QString &value) override;
    IKTBStringList *enumNameList() override;
    int32_t enumValue(const QString &name) override;

    void compile() override;
    void assignFrom(CKTBFieldSchema *other) override;
    int32_t typeCode() override { return 6; }
    void compileEnumItems() override;
    // Points into the field itself: the list lives as long as the field, and compileEnumItems()
    // refills it in place.
    const QStringList *compiledEnumNames() override { return &m_names; }
    const QList<int32_t> *enumValues() override { return &m_values; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Source text with items separated by carriage returns.
    QString m_enumNames;
    // Runs parallel to m_values: the name at index i has the value at index i.
    QStringList m_names;
    QList<int32_t> m_values;
};

CKTBFieldSchema *createEnumFieldSchema(CKTBSchemaDefs *list);
