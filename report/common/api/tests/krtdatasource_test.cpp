/*
 * Exercises the base data source through a minimal field and source: finding fields by name or
 * caption, picking key and parent fields, passing a cell value through handlers, and destroying
 * what the source owns. Fields are created with new and handed to the source, which deletes them.
 * The source itself lives by its reference count, so each test keeps a smart pointer beside the
 * raw one it calls through. That raw pointer is valid only as long as the smart one.
 */
#include "krtdatasource.h"
#include "krterrors.h"
#include <gtest/gtest.h>
#include <memory>

namespace krtdatasource_test {

// Only name, caption, kind and master vary, as these decide the lookups; the value getters ignore
// the record and return fixed answers.
class Field : public CKRTFieldSchema {
public:
    Field(const QString &name, const QString &caption, KRTFieldKind kind = rfkData, const QString &master = QString())
        : m_name(name), m_caption(caption), m_kind(kind), m_master(master)
    {
    }
    bool caseSensitive() override { return false; }
    KRTDataType dataType() override { return rdtString; }
    QString displayName() override { return m_caption; }
    KRTFieldKind fieldKind() override { return m_kind; }
    QString fieldName() override { return m_name; }
    void setFieldName(const QString &name) override { m_name = name; }
    uint8_t index() override { return 0; }
    QString masterDataSourceName() override { return m_master; }
    QString asString(CKRTRecord *) override { return QString(); }
    double asFloat(CKRTRecord *) override { return 0; }
    int32_t asInteger(CKRTRecord *) override { return 0; }
    bool asBoolean(CKRTRecord *) override { return false; }
    QVariant asVariant(CKRTRecord *) override { return QVariant(); }
    bool isNull(CKRTRecord *) override { return true; }
    int64_t asInt64(CKRTRecord *) override { return 0; }
    uint64_t asUInt64(CKRTRecord *) override { return 0; }
    GUID asGUID(CKRTRecord *) override { return GUID(); }

private:
    QString m_name, m_caption;
    KRTFieldKind m_kind;
    QString m_master;
};

class Source : public CKRTDataSource {
public:
    explicit Source(std::initializer_list<Field *> fields)
    {
        // Appending hands the field over to the source, so callers must not delete it or give it
        // to a second source.
        for (Field *f : fields)
            fieldSchemasObj().append(f);
    }
};

struct Lookup {
    const char *what;
    bool hashed;
    const char *text;
    int expected; // field position, -1 for none
};

// With the hash the match is exact, so "NAME" finds nothing, while the plain search ignores case
// and finds field 1. For "Code" the plain search stops at field 0, whereas in the hash the later
// caption of field 1 has taken the key.
TEST(KrtApiBaseDataSource, FieldLookupWithAndWithoutTheHash)
{
    // "Code" is field 0's name and field 1's caption.
    auto *src = new Source({new Field("Code", "编码"), new Field("Name", "Code"), new Field("Qty", "数量")});
    KComPtr<IKRTDataSource> keep(src);
    const Lookup cases[] = {
        {"other case, hashed", true, "NAME", -1},
        {"other case, plain", false, "NAME", 1},
        {"caption, hashed", true, "数量", 2},
        {"caption, plain", false, "数量", 2},
        {"name that is a later caption, hashed", true, "Code", 1},
        {"name that is a later caption, plain", false, "Code", 0},
        {"unknown", true, "none", -1},
        {"unknown", false, "none", -1},
    };
    for (const Lookup &c : cases) {
        // The rows share one source, so each sets the mode it needs instead of relying on the row
        // before.
        if (c.hashed)
            src->buildCodeHash();
        else
            src->clearCodeHash();
        CKRTFieldSchema *found = src->fieldSchemasByNameObj(QString::fromUtf8(c.text));
        CKRTFieldSchema *want = c.expected < 0 ? nullptr : src->fieldSchemaObjs(c.expected);
        EXPECT_EQ(found, want) << c.what;
        // The interface call must agree with the object call; a null pointer stays null through
        // the cast, so rows expecting -1 are checked too.
        EXPECT_EQ(src->fieldSchemasByName(QString::fromUtf8(c.text)), static_cast<IKRTFieldSchema *>(want)) << c.what;
    }
}

TEST(KrtApiBaseDataSource, KeyAndParentIdFields)
{
    // The foreign key names another source, so it is no parent field, and no field here is of the
    // primary kind.
    auto *plain = new Source({new Field("A", "a"), new Field("B", "b", rfkForeignKey, "Other")});
    KComPtr<IKRTDataSource> keepPlain(plain);
    EXPECT_EQ(plain->primaryFieldSchema(), nullptr);
    EXPECT_EQ(plain->pIDFieldSchema(), nullptr);

    // Both PID fields point back at this source, as "NODES" matches "Nodes" regardless of case.
    // The first one, at position 2, is the answer.
    auto *tree = new Source({new Field("Data", "d"), new Field("ID", "i", rfkPrimaryKey),
                             new Field("PID", "p", rfkForeignKey, "NODES"), new Field("PID2", "q", rfkForeignKey, "Nodes")});
    KComPtr<IKRTDataSource> keepTree(tree);
    tree->setName(QStringLiteral("Nodes"));
    EXPECT_EQ(tree->primaryFieldSchemaObj(), tree->fieldSchemaObjs(1));
    EXPECT_EQ(tree->pIDFieldSchemaObj(), tree->fieldSchemaObjs(2));

    // Fields without a master do not make a nameless source its own parent.
    auto *nameless = new Source({new Field("X", "x")});
    KComPtr<IKRTDataSource> keepNameless(nameless);
    EXPECT_EQ(nameless->pIDFieldSchemaObj(), nullptr);
}

class Handler : public KRTQueryCellValueEvent {
public:
    explicit Handler(int add) : m_add(add) {}
    // Keeps the value as it arrived before changing it, which shows what the previous handler
    // left. Row and column are weighted so that each would show in the result.
    void onQueryCellValue(int row, int col, QVariant &value) override
    {
        seen = value.toInt();
        value = value.toInt() + m_add + row * 100 + col * 1000;
    }
    int seen = -1;

private:
    int m_add;
};

TEST(KrtApiBaseDataSource, CellValueHandlersRunInTurnAndAnswerFalse)
{
    KRTQueryCellValueEventList empty;
    QVariant value(5);
    // An empty list answers false and leaves the value alone.
    EXPECT_FALSE(empty.doEvent(1, 2, value));
    EXPECT_EQ(value.toInt(), 5);

    Handler first(1), second(10);
    KRTQueryCellValueEventList list;
    list.append(&first);
    list.append(&second);
    // The copy refers to the same handlers, so the results can be read from the originals.
    const KRTQueryCellValueEventList copy = list;
    // Starting from 5, the first handler makes 6 and the second receives that 6 and makes 16. The
    // answer is false even though both ran.
    EXPECT_FALSE(copy.doEvent(0, 0, value));
    EXPECT_EQ(second.seen, 6);
    EXPECT_EQ(value.toInt(), 16);
}

TEST(KrtApiBaseDataSource, TheSourceOwnsItsObjectsAndLivesByItsReferences)
{
    // Static because a local class cannot use the automatic variables of the function around it.
    static int alive = 0;
    class Counted : public Field {
    public:
        Counted() : Field("F", "f") { ++alive; }
        ~Counted() override { --alive; }
    };
    auto *src = new Source({new Counted, new Counted});
    // Gives one field a property of its own, so that the teardown also covers a field with
    // extended properties.
    src->fieldSchemaObjs(0)->extProps()->add()->setCode(QStringLiteral("k"));
    {
        // A new source starts at zero references, unlike the usual COM object: the first pointer
        // makes it 1 and the copy 2.
        KComPtr<IKRTDataSource> a(src);
        KComPtr<IKRTDataSource> b(a);
        EXPECT_EQ(src->refCount(), 2);
        void *queried = nullptr;
        ASSERT_EQ(src->QueryInterface(IID_IKRTDataSource, &queried), S_OK);
        // The query added a reference of its own, which has to be given back or the source would
        // outlive both pointers.
        static_cast<IKRTDataSource *>(queried)->Release();
        EXPECT_EQ(alive, 2);
    }
    // The last pointer's release destroyed the source, and both fields went with it.
    EXPECT_EQ(alive, 0);
}

} // namespace krtdatasource_test
