// Design-time data sources saved into and loaded from a template's "DataSources" element.
#include "krterrors.h"
#include "krtmetadatastore.h"
#include "krtmemorydatasource.h"
#include "kvnxml/kvnxml.h"
#include <QDomDocument>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace krtmetadatastore_test {

// Gives the message of a KRTException, or an empty string when the call returns normally. Other
// exceptions pass through and fail the test.
QString raised(const std::function<void()> &call)
{
    try {
        call();
    } catch (const KRTException &e) {
        return e.message();
    }
    return QString();
}

// Owns one reference to the store from construction to destruction, and keeps the last saved
// document so that its XML can be loaded into another store.
struct MetaStore {
    CKRTMetaDataStore *store = new CKRTMetaDataStore;
    QDomDocument document;
    MetaStore() { store->AddRef(); }
    ~MetaStore() { store->Release(); }

    // Builds a source from name and type-number pairs and adds it. An error from the store's add
    // passes on to the caller, so tests can wrap this call in raised().
    void addSource(const QString &name, const QList<QPair<QString, int>> &fields)
    {
        auto *source = new CKRTMetaDataSource;
        source->AddRef();
        source->setName(name);
        for (const auto &f : fields) {
            auto *field = new CKRTMetaFieldSchema;
            field->setFieldName(f.first);
            field->setDataType(KRTDataType(f.second));
            source->fieldSchemasObj().append(field);
        }
        // The store's table holds the source; a refused add leaves it to this reference.
        const std::unique_ptr<CKRTMetaDataSource, void (*)(CKRTMetaDataSource *)> held(
            source, [](CKRTMetaDataSource *s) { s->Release(); });
        store->add(source, QString(), QString());
    }
    // The saved element as text with attributes in name order (the DOM keeps no order).
    QString saved()
    {
        // A new document for each save; otherwise a second call would meet the root element of the
        // first.
        document = QDomDocument();
        QDomElement element = document.createElement("DataSources");
        document.appendChild(element);
        store->saveToXMLNode(element);
        return describe(element);
    }
    static QString describe(const QDomElement &e)
    {
        QStringList attrs;
        const QDomNamedNodeMap map = e.attributes();
        for (int i = 0; i < map.count(); ++i)
            attrs << map.item(i).nodeName() + "=" + map.item(i).nodeValue();
        attrs.sort();
        QString out = e.tagName() + "[" + attrs.join(",") + "]";
        QStringList children;
        // Children are described in document order and not sorted, unlike the attributes, so a
        // change in the order of fields changes the text.
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
            children << describe(c);
        if (!children.isEmpty())
            out += "(" + children.join(" ") + ")";
        return out;
    }
    // The indent of -1 writes no whitespace between elements. The document is filled by saved(),
    // which therefore has to run first.
    QString xml() const { return document.toString(-1); }
    void load(const QString &xml)
    {
        QDomDocument doc;
        // A failed assertion returns from load() but not from the test that called it, which goes
        // on with the store unchanged.
        ASSERT_TRUE(doc.setContent(xml));
        store->loadFromXMLNode(doc.documentElement());
    }
};

TEST(ReportMetaDataStore, SavesFieldsInOrderAndLeavesOutDefaults)
{
    MetaStore m;
    EXPECT_EQ(m.saved(), "DataSources[]");
    m.addSource("Orders", {{"ID", 2}, {"City", 4}, {"Memo", 0}});
    // Memo has type 0, the default, and so is written without a DataType attribute; loading the
    // XML below must bring the 0 back from its absence.
    const QString shape = m.saved();
    EXPECT_EQ(shape, "DataSources[](DataSource[Name=Orders](Field[DataType=2,Name=ID] Field[DataType=4,Name=City] "
                     "Field[Name=Memo]))");
    const QString xml = m.xml();

    MetaStore again;
    again.load(xml);
    ASSERT_EQ(again.store->count(), 1);
    CKRTDataSource *source = again.store->tableAt(0)->dataSourceObj();
    ASSERT_EQ(source->fieldSchemaCount(), 3);
    EXPECT_EQ(source->fieldSchemaObjs(2)->fieldName(), "Memo");
    EXPECT_EQ(source->fieldSchemaObjs(2)->dataType(), KRTDataType(0));
    EXPECT_EQ(source->fieldSchemaObjs(1)->index(), 1);
    // Saving the loaded store must give the same text, which covers names, types and order in one
    // comparison.
    EXPECT_EQ(again.saved(), shape);
}

TEST(ReportMetaDataStore, LoadingTakesEveryChildAndOnlyFieldTags)
{
    MetaStore m;
    m.addSource("Old", {});
    // addRelation hands back a reference, released at once; the store keeps the relation itself,
    // as the count at the end confirms.
    m.store->addRelation("Old", "Other", "ID", "OldID")->Release();
    // Below the root any tag makes a source, so Other counts, and the repeated name A is accepted
    // although add() refuses duplicates. Below a source the tag must be exactly Field: the
    // lower-case one is skipped, and the one without a name is kept with an empty name.
    m.load("<DataSources><DataSource Name=\"A\"><Field Name=\"x\"/><field Name=\"y\" DataType=\"2\"/>"
           "<Field DataType=\"3\"/></DataSource><Other Name=\"A\"/></DataSources>");
    ASSERT_EQ(m.store->count(), 2);
    EXPECT_EQ(m.store->tableAt(0)->name(), "A");
    EXPECT_EQ(m.store->tableAt(1)->name(), "A");
    CKRTDataSource *first = m.store->tableAt(0)->dataSourceObj();
    ASSERT_EQ(first->fieldSchemaCount(), 2);
    EXPECT_EQ(first->fieldSchemaObjs(0)->fieldName(), "x");
    EXPECT_EQ(first->fieldSchemaObjs(1)->fieldName(), "");
    EXPECT_EQ(first->fieldSchemaObjs(1)->dataType(), rdtFloat);
    EXPECT_EQ(m.store->tableByName("Old"), nullptr);
    // Loading replaces the sources, so Old is gone, but leaves relations alone, even one that
    // names a source no longer there.
    EXPECT_EQ(m.store->relationCount(), 1);
}

TEST(ReportMetaDataStore, DamagedDataTypeRaisesAndKeepsTheStore)
{
    MetaStore m;
    m.addSource("Kept", {{"ID", 2}});
    // Source A is readable and comes before the damaged field in B. Neither A may appear nor Kept
    // vanish, so a failed load must leave the store as it was before the call.
    EXPECT_EQ(raised([&] {
                  m.load("<DataSources><DataSource Name=\"A\"/><DataSource Name=\"B\">"
                         "<Field Name=\"Code\" DataType=\"2x\"/></DataSource></DataSources>");
              }),
              QStringLiteral("数据源字段[Code]的数据类型非法"));
    ASSERT_EQ(m.store->count(), 1);
    EXPECT_EQ(m.store->tableAt(0)->name(), "Kept");
}

TEST(ReportMetaDataStore, AddTakesDesignTimeSourcesOnly)
{
    MetaStore m;
    auto *plain = new CKRTDataSource;
    plain->AddRef();
    plain->setName("Plain");
    EXPECT_EQ(raised([&] { m.store->add(plain, QString(), QString()); }),
              QStringLiteral("TKRTMetaDataStore添加的DataSource类型必须是TKRTMetaDataSource"));
    EXPECT_EQ(raised([&] { m.store->add(nullptr, "X", QString()); }),
              QStringLiteral("TKRTMetaDataStore添加的DataSource类型必须是TKRTMetaDataSource"));
    EXPECT_EQ(m.store->count(), 0);
    // Refusing the source must not leave a reference behind; the one counted here is the test's
    // own.
    EXPECT_EQ(plain->refCount(), 1);
    plain->Release();

    m.addSource("Orders", {});
    // Names are compared without regard to case, and the message quotes the spelling of the
    // refused source.
    EXPECT_EQ(raised([&] { m.addSource("ORDERS", {}); }), QStringLiteral("已经存在表ORDERS,报表定义中表名不能重复"));
    EXPECT_EQ(m.store->count(), 1);

    void *persistent = nullptr;
    ASSERT_EQ(m.store->QueryInterface(IID_IXMLPersistent, &persistent), S_OK);
    // The pointer comes back through a void pointer, so it must already be the address of the
    // IXMLPersistent part. An object with several interfaces can have a different address for
    // each, and a cast from void would not adjust it.
    EXPECT_EQ(persistent, static_cast<IXMLPersistent *>(m.store));
    static_cast<IXMLPersistent *>(persistent)->Release();
    void *store = nullptr;
    ASSERT_EQ(m.store->QueryInterface(IID_IKRTDataStore, &store), S_OK);
    static_cast<IKRTDataStore *>(store)->Release();
}

TEST(ReportMetaDataStore, DesignTimeFieldsDeriveNoRelations)
{
    MetaStore m;
    m.addSource("Orders", {{"ID", 2}});
    m.addSource("Lines", {{"OrderID", 2}});
    CKRTFieldSchema *field = m.store->tableAt(1)->dataSourceObj()->fieldSchemaObjs(0);
    EXPECT_EQ(field->fieldKind(), rfkData);
    EXPECT_TRUE(field->visible());
    EXPECT_TRUE(field->masterDataSourceName().isEmpty());
    EXPECT_FALSE(field->caseSensitive());
    EXPECT_EQ(field->asString(nullptr), "");
    // The names Orders.ID and Lines.OrderID suggest a link, but the field names no master source,
    // so nothing is derived.
    m.store->autoFillRelation();
    EXPECT_EQ(m.store->relationCount(), 0);
}

} // namespace krtmetadatastore_test
