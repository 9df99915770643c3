/*
 * Follows create table, create view and remove statements from their text to a statement object,
 * back to printed text and through check(). A text goes in either by statement(), which chooses
 * the class from the leading words and may need a cast afterwards, or by createTable(), which
 * gives the create-table group directly. Syntax faults surface while parsing, whereas name,
 * repetition and database rules are tested through check() with a model and a variable list.
 * Printed text is compared literally, including line breaks and the places where attributes were
 * dropped.
 */
#include "ktbexception.h"
#include "ktbqlscanner.h"
#include "ktbqlselect.h"
#include "ktbqltable.h"
#include "ktbqltestmodel.h"
#include <gtest/gtest.h>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbqltable_test {

namespace {
using ktbqltest::error;
using ktbqltest::TestModel;

// The parser returns a bare pointer; the unique_ptr takes it over at once, so the statement is
// freed even when an assertion leaves the test early.
std::unique_ptr<CSQLInfo> statement(const QString &text) { return std::unique_ptr<CSQLInfo>(parseSQLStatement(text)); }
std::unique_ptr<CSQLInfo> statement(const char *text) { return statement(QString::fromUtf8(text)); }

std::unique_ptr<CSQLCreateTableInfos> createTable(const char *text)
{
    return std::unique_ptr<CSQLCreateTableInfos>(parseCreateTableStatement(QString::fromUtf8(text)));
}

QStringList fieldNames(const CSQLCreateTableInfo *t)
{
    QStringList names;
    for (const CSQLFieldInfo *f : t->fields)
        names << f->name;
    return names;
}

TEST(SQLCreateTable, MembersKindsAndFields)
{
    // Keywords match in any case, and the PropTable form still has the kind of a create-table
    // statement; it differs in tableKind, which is 1.
    EXPECT_EQ(statement("CREATE PROPTABLE P (a)")->kind(), stCreateTable);
    auto g = createTable("create proptable P (a, b, c)");
    ASSERT_EQ(g->count(), 1);
    EXPECT_EQ(g->at(0)->tableKind, 1);
    EXPECT_EQ(fieldNames(g->at(0)), QStringList({"a", "b", "c"}));

    // TableKind accepts a name as well as a number. It is taken out of the attribute list once
    // read, so one item, Note, remains and the printed text no longer shows the kind.
    auto n = createTable("Create Table db.T : [TableKind=tkNestedTable; Note=x] (a:[DataType=dtLongInt; Size=4])");
    const CSQLCreateTableInfo *t = n->at(0);
    EXPECT_EQ(t->databaseName, QStringLiteral("db"));
    EXPECT_EQ(t->tableName, QStringLiteral("T"));
    EXPECT_EQ(t->tableKind, 2);
    ASSERT_EQ(t->fields.count(), 1);
    EXPECT_EQ(t->fields.at(0)->attributes.value(QStringLiteral("Size")), QStringLiteral("4"));
    ASSERT_EQ(t->attributes.count(), 1);
    EXPECT_EQ(t->attributes.text(), QStringLiteral("Note=x"));
    EXPECT_EQ(n->toString(0), QStringLiteral("Create Table db.T:[Note=x]\r\n  a:[DataType=dtLongInt; Size=4]"));

    // Union joins several tables into one group, and the members keep separate names, kinds and
    // fields.
    auto u = createTable("Create Table T (a, b) Union Create PropTable U:[TableKind=3] (c)");
    ASSERT_EQ(u->count(), 2);
    EXPECT_EQ(fieldNames(u->at(0)), QStringList({"a", "b"}));
    EXPECT_EQ(u->at(1)->tableName, QStringLiteral("U"));
    EXPECT_EQ(u->at(1)->tableKind, 3);
    // The indent of 1 shifts the lines of the whole group, the union line included; field lines
    // stand two blanks deeper.
    EXPECT_EQ(u->toString(1), QStringLiteral(" Create Table T\r\n   a, \r\n   b\r\n union\r\n Create Table U\r\n   c"));

    // A select may take the place of the field list. The fields then stay empty and the source is
    // reached through the select member.
    auto s = createTable("Create Table T select a from U");
    EXPECT_TRUE(s->at(0)->fields.isEmpty());
    ASSERT_NE(s->at(0)->select, nullptr);
    EXPECT_EQ(s->at(0)->select->at(0)->tableName, QStringLiteral("U"));

    // An unquoted Chinese name is one word: the statement names that table and no other.
    auto c = statement(QStringLiteral("Create Table 清单表 (a)"));
    EXPECT_EQ(static_cast<CSQLCreateTableInfos *>(c.get())->at(0)->tableName, QStringLiteral("清单表"));
}

TEST(SQLCreateTable, PropertiesMoveOutOfAttributes)
{
    // Items that have a member of their own move there, matched regardless of case ("aliasname")
    // and trimmed (" Items "). What is not recognised, here Keep, stays in the attributes.
    auto g = createTable("Create Table T:[DisplayName= Items ; aliasname=al; Catalog=c; ExtData=e; PrimaryKeyMinVal=100;"
                         " CommandDisable=1; RowRefEnable=x; Keep=1] (ID:[DataType=dtLongInt], Name)");
    CSQLCreateTableInfo *t = g->at(0);
    EXPECT_EQ(t->displayName, QStringLiteral("Items"));
    EXPECT_EQ(t->aliasName, QStringLiteral("al"));
    EXPECT_EQ(t->catalog, QStringLiteral("c"));
    EXPECT_EQ(t->extData, QStringLiteral("e"));
    EXPECT_EQ(t->primaryKeyMinVal.toInt(), 100);
    EXPECT_TRUE(t->commandDisable);
    EXPECT_TRUE(t->rowRefEnable); // neither true nor false: the default, true
    EXPECT_EQ(t->attributes.text(), QStringLiteral("Keep=1"));
    // Assigned after parsing, this value prints on a line of its own, the last one before the
    // fields.
    t->keyValueMacroFriendTableNames = QStringLiteral("A;B");
    // Flags that are set print as a bare name, while text and number properties print name and
    // value.
    EXPECT_EQ(g->toString(0), QStringLiteral("Create Table T:[Keep=1]\r\nDisplayName Items\r\nAliasName al\r\nCatalog c\r\n"
                                             "ExtData e\r\nPrimaryKeyMinVal 100\r\nCommandDisable \r\nRowRefEnable \r\n"
                                             "KeyValueMacroFriendTableNames A;B \r\n  ID:[DataType=dtLongInt], \r\n  Name"));

    // "F" and "0" both read as false.
    auto d = createTable("Create PropTable T:[CommandDisable=F; RowRefEnable=0; TableKind=0] (a)");
    EXPECT_FALSE(d->at(0)->commandDisable);
    EXPECT_FALSE(d->at(0)->rowRefEnable);
    EXPECT_EQ(d->at(0)->tableKind, 0); // the attribute overrides the keyword
    // Without the attribute the minimum is 1. Neither that value nor a false flag gets a printed
    // line, which leaves just the name and the field below.
    EXPECT_EQ(d->at(0)->primaryKeyMinVal.toInt(), 1);
    EXPECT_EQ(d->toString(0), QStringLiteral("Create Table T\r\n  a"));
}

TEST(SQLCreateTable, Faults)
{
    // These texts fail while being parsed, before any check(). Behind Union a complete Create
    // Table must follow: "Tables", a bare name and the end of the text are all refused with the
    // same message.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"Create Table T : DisplayName=x (a)", "Field attribute must be enclosed in []"},
        {"Create Table T :", "Field attribute must be enclosed in []"},
        {"Create Table T (a) Union Create Tables U (b)", "Invalid Create Table statement"},
        {"Create Table T (a) Union", "Invalid Create Table statement"},
        {"Create Table T (a) Union U (b)", "Invalid Create Table statement"},
        {"Create Table T (a, b:c)", "Field attribute must be enclosed in []"},
        {"Create Table T:[PrimaryKeyMinVal=abc] (a)", "Invalid integer [abc]"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // The flag tells a raised KTBException from a parse that went through. Exceptions of other
        // types are not caught here and fail the test by themselves.
        bool engineError = false;
        QString message;
        try {
            createTable(c.text);
        } catch (const KTBException &e) {
            engineError = true;
            message = e.message();
            EXPECT_EQ(e.code(), -1);
        }
        EXPECT_TRUE(engineError);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
    }
}

TEST(SQLCreateTable, Check)
{
    // Database names are compared regardless of case, so DB and db agree, but a missing name does
    // not match a given one. A table with neither fields nor select passes.
    const struct {
        const char *text;
        const char *message;
    } cases[] = {
        {"Create Table DB.T (a) Union Create Table db.U (b)", ""},
        {"Create Table db1.T (a) Union Create Table db2.U (b)",
         "Name of CreateTable statement group database must be consistent"},
        {"Create Table T (a) Union Create Table db.U (b)", "Name of CreateTable statement group database must be consistent"},
        {"Create Table T (a, A)", "Field name A is repeated"},
        {"Create Table T", ""},
        {"Create Table 1T (a)", "[1T] errorTable NameCan start with alphabe/underline only"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        TestModel model;
        KInterfaceObjectList<IKTBQLVariable *> variables(true);
        // Parsing runs inside the lambda too, so a fault from either step would end up in the
        // compared message.
        EXPECT_EQ(error([&] { createTable(c.text)->check(&model, variables); }).message, QString::fromUtf8(c.message));
    }
}

TEST(SQLCreateView, ParsePrintCheck)
{
    // The reference is closed up to "T:Items", and the where part keeps its text without the
    // keyword. Printing uses lower-case keywords whatever the input had.
    auto v = statement("Create View From T : Items Where Qty > 0");
    ASSERT_EQ(v->kind(), stCreateView);
    auto *view = static_cast<CSQLCreateViewInfo *>(v.get());
    EXPECT_EQ(view->tableName, QStringLiteral("T:Items"));
    EXPECT_EQ(view->where->text, QStringLiteral("Qty > 0"));
    EXPECT_EQ(v->toString(2), QStringLiteral("  create view from T:Items where Qty > 0"));

    auto w = statement("create view from db.@v");
    auto *plain = static_cast<CSQLCreateViewInfo *>(w.get());
    EXPECT_EQ(plain->databaseName, QStringLiteral("db"));
    // No where part means a null pointer, which has to be tested before its text is read.
    EXPECT_EQ(plain->where, nullptr);
    EXPECT_EQ(w->toString(0), QStringLiteral("create view from db.@v"));

    // From must come straight after View, and anything that follows the table reference must start
    // with Where.
    const struct {
        const char *text;
        const char *message;
    } faults[] = {
        {"Create View T", "From sub-statement is missing"},
        {"Create View", "From sub-statement is missing"},
        {"Create View From T Qty > 0", "Where sub-statement is missing"},
    };
    for (const auto &c : faults) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(error([&] { statement(c.text); }).message, QString::fromUtf8(c.message));
    }

    TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // The parser takes @v as a plain name; it is check() that looks it up, and this model has no
    // variable declared.
    EXPECT_EQ(error([&] { statement("create view from @v where a > 1")->check(&model, variables); }).message,
              QStringLiteral("Variable v is not defined"));
}

TEST(SQLRemove, NamesAndPrint)
{
    // A comma inside quotes or brackets does not split the list. The quotes and brackets stay part
    // of the stored name, so they come back unchanged when printed.
    auto t = statement("Remove Table 'a,b', c");
    ASSERT_EQ(t->kind(), stRemoveTable);
    EXPECT_EQ(static_cast<CSQLRemoveTableInfo *>(t.get())->tableNames, QStringList({"'a,b'", "c"}));
    EXPECT_EQ(t->toString(0), QStringLiteral("remove table 'a,b',c"));

    auto d = statement("Remove   Database D1 , [x,y]");
    ASSERT_EQ(d->kind(), stRemoveDatabase);
    EXPECT_EQ(static_cast<CSQLRemoveDatabaseInfo *>(d.get())->databaseNames, QStringList({"D1", "[x,y]"}));
    EXPECT_EQ(d->toString(2), QStringLiteral("  remove database D1,[x,y]"));

    // An empty name list is no parse fault.
    auto e = statement("remove table");
    EXPECT_TRUE(static_cast<CSQLRemoveTableInfo *>(e.get())->tableNames.isEmpty());

    TestModel model;
    KInterfaceObjectList<IKTBQLVariable *> variables(true);
    // The model knows no databases at all, yet check() raises nothing, so it does not require the
    // named ones to exist.
    EXPECT_EQ(error([&] { d->check(&model, variables); }).message, QString());
}
} // namespace

} // namespace ktbqltable_test
