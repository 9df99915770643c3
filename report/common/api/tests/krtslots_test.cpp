/*
 * Checks that calls made through an interface land in the method meant for that slot. One test
 * compares slot numbers over the whole table; the others call through interface pointers on
 * objects whose overrides append their own name to a list, or read back what the calls stored. The
 * data source test joins both recording classes in one source and checks lookups and reference
 * counts.
 */
#include "ikrtslots.h"
#include "krtdatasource.h"
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace krtslots_test {

TEST(KrtApiSlots, EveryOperationSitsInTheSlotOfItsTableRow)
{
    const std::vector<KRTSlotEntry> table = krtSlotTable();
    // An empty or badly shortened table would let the loop below pass with little checked, so its
    // size is asserted first.
    ASSERT_GT(table.size(), 500u);
    QSet<QString> interfaces;
    for (const KRTSlotEntry &e : table) {
        EXPECT_EQ(e.slot, e.expectedSlot) << e.interfaceName << "::" << e.operation;
        interfaces.insert(QString::fromLatin1(e.interfaceName));
    }
    // A large table could still miss a whole interface, so some are looked for by name.
    for (const char *name : {"IKRTDataSource", "IKRTRecord", "IKRTFieldSchema", "IKRTFieldData", "IKRTCellFormat",
                             "IKRTExtPropDefs", "IKRTPreview", "IKRTExtendCell", "IXMLPersistent"})
        EXPECT_TRUE(interfaces.contains(QString::fromLatin1(name))) << name;
}

// Records the operation that each slot reached.
class RecordingRecord : public CKRTRecord {
public:
    QStringList calls;
    bool asBoolean(IKRTFieldSchema *) override { return hit("asBoolean"), true; }
    double asFloat(IKRTFieldSchema *) override { return hit("asFloat"), 0; }
    int32_t asInteger(IKRTFieldSchema *) override { return hit("asInteger"), 0; }
    QString asString(IKRTFieldSchema *) override { return hit("asString"), QString(); }
    QVariant asVariant(IKRTFieldSchema *) override { return hit("asVariant"), QVariant(); }
    uint64_t asUInt64(IKRTFieldSchema *) override { return hit("asUInt64"), 0; }
    int64_t asInt64(IKRTFieldSchema *) override { return hit("asInt64"), 0; }
    GUID asGUID(IKRTFieldSchema *) override { return hit("asGUID"), GUID(); }
    bool isNull(IKRTFieldSchema *) override { return hit("isNull"), false; }
    int32_t recordNo() override { return hit("recordNo"), 0; }
    void setAsBoolean(IKRTFieldSchema *, bool) override { hit("setAsBoolean"); }
    void setAsFloat(IKRTFieldSchema *, double) override { hit("setAsFloat"); }
    void setAsInteger(IKRTFieldSchema *, int32_t) override { hit("setAsInteger"); }
    void setAsString(IKRTFieldSchema *, const QString &) override { hit("setAsString"); }
    void setAsVariant(IKRTFieldSchema *, const QVariant &) override { hit("setAsVariant"); }
    void setAsInt64(IKRTFieldSchema *, int64_t) override { hit("setAsInt64"); }
    void setAsUInt64(IKRTFieldSchema *, uint64_t) override { hit("setAsUInt64"); }
    void setAsGUID(IKRTFieldSchema *, GUID) override { hit("setAsGUID"); }
    void loadFromStream(IKRTFieldSchema *, IStream *) override { hit("loadFromStream"); }
    void saveToStream(const IKRTFieldSchema *, IStream *) override { hit("saveToStream"); }

private:
    void hit(const char *name) { calls.append(QString::fromLatin1(name)); }
};

// The fixed answers matter beyond recording: the data source test finds this field through its
// display name Caption and its kind rfkPrimaryKey. Operations not overridden here, such as setTag
// or the value setters, run in the base and leave no entry in calls.
class RecordingField : public CKRTFieldSchema {
public:
    QStringList calls;
    bool caseSensitive() override { return hit("caseSensitive"), false; }
    KRTDataType dataType() override { return hit("dataType"), rdtString; }
    QString displayName() override { return hit("displayName"), QStringLiteral("Caption"); }
    KRTFieldKind fieldKind() override { return hit("fieldKind"), rfkPrimaryKey; }
    QString fieldName() override { return hit("fieldName"), QStringLiteral("Name"); }
    void setFieldName(const QString &) override { hit("setFieldName"); }
    uint8_t index() override { return hit("index"), 0; }
    QString asString(CKRTRecord *) override { return hit("asString"), QString(); }
    double asFloat(CKRTRecord *) override { return hit("asFloat"), 0; }
    int32_t asInteger(CKRTRecord *) override { return hit("asInteger"), 0; }
    bool asBoolean(CKRTRecord *) override { return hit("asBoolean"), false; }
    QVariant asVariant(CKRTRecord *) override { return hit("asVariant"), QVariant(); }
    bool isNull(CKRTRecord *) override { return hit("isNull"), false; }
    int64_t asInt64(CKRTRecord *) override { return hit("asInt64"), 0; }
    uint64_t asUInt64(CKRTRecord *) override { return hit("asUInt64"), 0; }
    GUID asGUID(CKRTRecord *) override { return hit("asGUID"), GUID(); }

private:
    void hit(const char *name) { calls.append(QString::fromLatin1(name)); }
};

// The pointer passes through void, which drops its type, so T has to be the very interface that
// iid names; a mismatch would still compile and then call the wrong slots.
template <class T> T *query(IUnknown *object, const GUID &iid)
{
    void *out = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, &out), S_OK);
    return static_cast<T *>(out);
}

TEST(KrtApiSlots, RecordSlotsLandInTheirOperations)
{
    RecordingRecord record;
    IKRTRecord *r = query<IKRTRecord>(static_cast<IKRTRecord *>(&record), IID_IKRTRecord);
    ASSERT_EQ(r, static_cast<IKRTRecord *>(&record));
    // The calls have to follow the order of the table, because the recorded names are compared as
    // one sequence. Commas between the calls evaluate them from left to right. Null fields are
    // enough, since the overrides ignore their arguments.
    r->asBoolean(nullptr), r->asFloat(nullptr), r->asInteger(nullptr), r->asString(nullptr), r->asVariant(nullptr);
    r->asUInt64(nullptr), r->asInt64(nullptr), r->asGUID(nullptr), r->isNull(nullptr), r->recordNo();
    r->setAsBoolean(nullptr, true), r->setAsFloat(nullptr, 1), r->setAsInteger(nullptr, 1);
    r->setAsString(nullptr, QString()), r->setAsVariant(nullptr, QVariant()), r->setAsInt64(nullptr, 1);
    r->setAsUInt64(nullptr, 1), r->setAsGUID(nullptr, GUID()), r->loadFromStream(nullptr, nullptr);
    r->saveToStream(nullptr, nullptr);
    // Expected names come from the slot table itself, so a new row for IKRTRecord needs a matching
    // call above.
    QStringList expected;
    for (const KRTSlotEntry &e : krtSlotTable())
        if (QLatin1String(e.interfaceName) == QLatin1String("IKRTRecord"))
            expected.append(QString::fromLatin1(e.operation));
    EXPECT_EQ(record.calls, expected);
}

TEST(KrtApiSlots, FieldSchemaSlotsLandInTheirOperations)
{
    RecordingField field;
    IKRTFieldData *f = query<IKRTFieldData>(static_cast<IKRTFieldData *>(&field), IID_IKRTFieldData);
    // Both interfaces must lead to the same object: the schema asked for through the data pointer
    // equals the upcast of that pointer.
    EXPECT_EQ(static_cast<IKRTFieldSchema *>(f), query<IKRTFieldSchema>(f, IID_IKRTFieldSchema));
    f->caseSensitive(), f->dataType(), f->displayName();
    // The width, the tag and the value given to setExtData are kept by the base, so they are
    // checked by reading them back instead of through calls.
    f->setDisplayWidth(40);
    EXPECT_EQ(f->displayWidth(), 40);
    f->fieldKind(), f->fieldName(), f->setFieldName(QString()), f->index();
    EXPECT_EQ(f->masterDataSourceName(), QString());
    EXPECT_TRUE(f->visible());
    f->setTag(7);
    EXPECT_EQ(f->tag(), 7);
    f->setExtData(QStringLiteral("x"));
    EXPECT_EQ(f->extData(), QStringLiteral("x"));
    EXPECT_EQ(f->extPropDefs(), static_cast<IKRTExtPropDefs *>(field.extProps()));
    // The value operations: the base's setters do nothing, its getters are the subclass's.
    CKRTRecord *rec = nullptr;
    // Setters and both stream calls add nothing to the list, so a setter that reached a getter's
    // slot would show up as an extra name.
    f->asString(rec), f->setAsString(rec, QString()), f->asFloat(rec), f->setAsFloat(rec, 1);
    f->asInteger(rec), f->setAsInteger(rec, 1), f->asBoolean(rec), f->setAsBoolean(rec, true);
    f->asVariant(rec), f->setAsVariant(rec, QVariant()), f->isNull(rec), f->loadFromStream(rec, nullptr);
    f->saveToStream(rec, nullptr), f->asInt64(rec), f->setAsInt64(rec, 1), f->asUInt64(rec);
    f->setAsUInt64(rec, 1), f->asGUID(rec), f->setAsGUID(rec, GUID());
    EXPECT_EQ(field.calls, (QStringList{"caseSensitive", "dataType", "displayName", "fieldKind", "fieldName",
                                         "setFieldName", "index", "asString", "asFloat", "asInteger", "asBoolean",
                                         "asVariant", "isNull", "asInt64", "asUInt64", "asGUID"}));
}

TEST(KrtApiSlots, DataSourceSlotsLandInTheirOperations)
{
    auto *source = new CKRTDataSource;
    // keep holds the reference that ties the source's lifetime to this scope; source itself stays
    // a plain pointer.
    KComPtr<IKRTDataSource> keep(source);
    auto *record = new RecordingRecord;
    auto *field = new RecordingField;
    source->recordsObj().append(record);
    source->fieldSchemasObj().append(field);
    IKRTDataSource *d = query<IKRTDataSource>(static_cast<IKRTDataSource *>(source), IID_IKRTDataSource);
    d->setName(QStringLiteral("Src"));
    EXPECT_EQ(source->name(), QStringLiteral("Src"));
    EXPECT_EQ(d->name(), QStringLiteral("Src"));
    EXPECT_EQ(d->records(0), static_cast<IKRTRecord *>(record));
    EXPECT_EQ(d->recordCount(), 1);
    EXPECT_EQ(d->fieldSchemas(0), static_cast<IKRTFieldSchema *>(field));
    // The lower-case text still finds the field whose display name is Caption; its field name,
    // Name, would not match.
    EXPECT_EQ(d->fieldSchemasByName(QStringLiteral("caption")), static_cast<IKRTFieldSchema *>(field));
    EXPECT_EQ(d->fieldSchemaCount(), 1);
    // The single field reports rfkPrimaryKey, so it is found as the primary one, while
    // pIDFieldSchema has no candidate and returns null.
    EXPECT_EQ(d->primaryFieldSchema(), static_cast<IKRTFieldSchema *>(field));
    EXPECT_EQ(d->pIDFieldSchema(), nullptr);
    d->setDisplayName(QStringLiteral("Shown"));
    EXPECT_EQ(d->displayName(), QStringLiteral("Shown"));
    d->setExtData(QStringLiteral("e"));
    EXPECT_EQ(d->extData(), QStringLiteral("e"));
    // One reference belongs to keep and one to the query behind d. Release gives back the second,
    // and the destructor of keep the last.
    EXPECT_EQ(source->refCount(), 2);
    d->Release();
}

} // namespace krtslots_test
