/*
 * Checks the list of field schemas in a table schema: positions, name lookup, compile errors,
 * change of kind and path lookup. The fixture uses a table schema that belongs to no table and
 * borrows the field list from it. Tests fill the list by name, change it and compare the resulting
 * order or the exception raised.
 */
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbdefinitionlists_test {

namespace {
class FieldSchemasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_schema = new CKTBTableSchema(nullptr);
        m_schema->AddRef();
        m_fields = m_schema->fieldSchemaList();
    }
    // Ends the field list and its fields too, as m_fields is only borrowed from the schema.
    void TearDown() override { m_schema->Release(); }

    void addNamed(std::initializer_list<const char *> names)
    {
        for (const char *n : names)
            m_fields->insertField(-1, fkNormalData)->setFieldName(n);
    }
    // Returns the names joined by commas and also checks that each field's stored index equals its
    // position, so each order comparison covers the renumbering as well.
    QString order()
    {
        QStringList names;
        for (int i = 0; i < m_fields->CKTBSchemaDefs::count(); ++i) {
            CKTBFieldSchema *f = m_fields->fieldAt(i);
            EXPECT_EQ(f->index(), i) << f->fieldName().toStdString();
            names << f->fieldName();
        }
        return names.join(',');
    }

    CKTBTableSchema *m_schema = nullptr;
    CKTBFieldSchemas *m_fields = nullptr;
};

// Returns the code of an exception of type E, or 0 when nothing is thrown. E cannot be deduced and
// must be named by the caller; other exception types escape.
template <class E> int codeOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const E &e) {
        return e.code();
    }
    return 0;
}
} // namespace

TEST_F(FieldSchemasTest, InsertMoveRemoveKeepIndexes)
{
    addNamed({"A", "B", "C"});
    IKTBFieldSchema *d = m_fields->insert(0, fkNormalData);
    d->setFieldName("D");
    d->Release();
    EXPECT_EQ(order(), "D,A,B,C");
    m_fields->insert(99, fkNormalData)->Release(); // out of range appends
    m_fields->fieldAt(4)->setFieldName("E");
    // Takes C from position 3 and puts it at 1, turning D,A,B,C,E into D,C,A,B,E.
    m_fields->move(3, 1);
    EXPECT_EQ(order(), "D,C,A,B,E");
    // Removal by name ignores case, so "a" removes A. An unknown name and a bad target position
    // both raise code 50, whereas items raises std::out_of_range.
    m_fields->remove("a");
    EXPECT_EQ(order(), "D,C,B,E");
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_fields->remove("nope"); }), 50);
    EXPECT_EQ(codeOf<KTBTableSchemaException>([&] { m_fields->move(0, 9); }), 50);
    try {
        m_fields->items(9);
        FAIL();
    } catch (const std::out_of_range &e) {
        EXPECT_STREQ(e.what(), "invalid vector<T> subscript");
    }
    // No field schema exists for kind 8: the list stays as it is.
    EXPECT_THROW(m_fields->add(8), KTBTableSchemaException);
    EXPECT_EQ(m_fields->count(), 4);
}

TEST_F(FieldSchemasTest, LookupByNameOrAlias)
{
    addNamed({"A", "B"});
    // Field B now answers to its name and to its alias, both without regard to case.
    m_fields->fieldAt(1)->setAliasName("Bee");
    EXPECT_EQ(m_fields->indexOf("bEE"), 1);
    EXPECT_EQ(m_fields->indexOf("a"), 0);
    EXPECT_EQ(m_fields->indexOf("x"), -1);
    m_fields->rebuildNameIndex(); // the same answers through the index, in any spelling
    for (const char *name : {"BEE", "Bee", "bee", "B", "b"})
        EXPECT_EQ(m_fields->indexOf(name), 1) << name;
    EXPECT_EQ(m_fields->indexOf("A"), 0);
    EXPECT_EQ(m_fields->indexOf("a"), 0);
    EXPECT_EQ(m_fields->indexOf("x"), -1);
    IKTBFieldSchema *f = m_fields->find("b");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->index(), 1);
    // find hands out a counted reference that must be released; indexOf gives just a position.
    f->Release();
    EXPECT_EQ(m_fields->find("zz"), nullptr);
}

TEST_F(FieldSchemasTest, CompileReportsNameErrors)
{
    // In each case the second field is at fault, so the exception must carry the field at index 1.
    // With {"A", "B"} and alias "a", the alias clashes with the first field's name; B must still
    // be found at 1 after that failed compile, while the other lists hold no B and give -1.
    struct Case {
        std::initializer_list<const char *> names;
        const char *alias;
        int code;
    } cases[] = {{{"A", "a"}, nullptr, 8001}, {{"A", "B"}, "a", 8001}, {{"A", ""}, nullptr, 8016}};
    for (const Case &c : cases) {
        m_fields->clear();
        addNamed(c.names);
        if (c.alias)
            m_fields->fieldAt(1)->setAliasName(c.alias);
        try {
            m_fields->compile();
            // Reached only if compile did not throw. It records a failure without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.code;
        } catch (const KTBFieldSchemaException &e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.object(), static_cast<IKTBFieldSchema *>(m_fields->fieldAt(1)));
        }
        // A failed rebuild leaves no partial index behind.
        EXPECT_EQ(m_fields->indexOf("B"), c.code == 8016 ? -1 : (c.alias ? 1 : -1));
    }
}

TEST_F(FieldSchemasTest, ChangeKind)
{
    addNamed({"A", "B"});
    CKTBFieldSchema *b = m_fields->fieldAt(1);
    b->setDataType(dtDecimal);
    b->setPrecision(5);
    // Changing to the kind the field already has keeps the same object.
    m_fields->changeKind(1, fkNormalData);
    EXPECT_EQ(m_fields->fieldAt(1), b);
    m_fields->changeKind(1, fkExpr);
    // The field is fetched again because another kind means another object; b must not be used
    // from here on. Name, precision and position are carried over.
    CKTBFieldSchema *e = m_fields->fieldAt(1);
    EXPECT_EQ(e->fieldKind(), fkExpr);
    EXPECT_EQ(e->fieldName(), "B");
    EXPECT_EQ(e->precision(), 5);
    EXPECT_EQ(e->index(), 1);
    EXPECT_THROW(m_fields->changeKind(5, fkExpr), std::out_of_range);
}

TEST_F(FieldSchemasTest, PathLookupFollowsOnlyTildeSteps)
{
    // A path without a tilde is looked up as a plain name, ignoring case. "X.A" has a dot but no
    // tilde, so it is not followed as a step.
    addNamed({"A"});
    EXPECT_EQ(m_fields->findByPath("", nullptr), nullptr);
    EXPECT_EQ(m_fields->findByPath("a", nullptr), m_fields->fieldAt(0));
    EXPECT_EQ(m_fields->findByPath("~A.A", nullptr), nullptr); // A is not a foreign key
    EXPECT_EQ(m_fields->findByPath("X.A", nullptr), nullptr);
}

} // namespace ktbdefinitionlists_test
