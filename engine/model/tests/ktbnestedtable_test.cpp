/*
 * Checks what a nested table reports about its owner, first with no owner record and then with
 * one. The second test builds a database with two tables of the same name, one with a namespace
 * and one without, and hangs a nested table on a record of each. Objects are reference counted:
 * each test takes a reference after creating one and releases it at the end.
 */
#include "ktbmodelenums.h"
#include "ktbnestedtable.h"
#include <gtest/gtest.h>
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbmodel.h"
#include "ktbrecordproxy.h"
#include "ktbschemainterfaces.h"
#include "ktbtables.h"
#include "ktbtableschema.h"

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbnestedtable_test {

TEST(NestedTable, WithoutOwnerRecord)
{
    CKTBNestedTable *table = new CKTBNestedTable(nullptr, 0, nullptr);
    table->AddRef();
    // Filled beforehand, so the test shows that fullName clears the text when there is no owner.
    QString name = QStringLiteral("x");
    table->fullName(name);
    EXPECT_TRUE(name.isEmpty());
    EXPECT_TRUE(table->isDetached());
    EXPECT_EQ(table->tableKind(), tkNestedTable);
    EXPECT_EQ(static_cast<IKTBTable *>(table)->tableKind(), tkNestedTable);
    EXPECT_EQ(table->ownerRecord(), nullptr);
    EXPECT_EQ(table->ownerField(), nullptr);
    EXPECT_EQ(static_cast<IKTBTable *>(table)->model(), nullptr);
    EXPECT_EQ(table->ownerModelOf(), nullptr);
    table->Release();
}

namespace {
// The function gives up its own reference before returning, so the result is borrowed and usable
// while the database's table list holds the table.
CKTBTable *projectTable(CKTBDatabase *db, const char *nameSpace)
{
    CKTBTable *project = db->tableList()->newTable(0);
    project->setName(QStringLiteral("Project"));
    project->setNameSpace(QString::fromLatin1(nameSpace));
    IKTBFieldSchema *key = project->schema()->fieldSchemaList()->add(0);
    key->setFieldName(QStringLiteral("ID"));
    key->Release();
    // Items is added second and so has index 1, which is the field index the nested table is built
    // with below.
    IKTBFieldSchema *items = project->schema()->fieldSchemaList()->add(2);
    items->setFieldName(QStringLiteral("Items"));
    items->Release();
    db->tableList()->add(project);
    project->Release();
    return project;
}
} // namespace

TEST(NestedTable, FullNameNamesOwnerRecordAndField)
{
    CKTBModel *model = createModel(true, nullptr);
    CKTBDatabase *db = new CKTBDatabase(model);
    db->AddRef();
    CKTBTable *spaced = projectTable(db, "Bid");
    CKTBTable *plain = projectTable(db, "");
    db->setMode(1);

    for (CKTBTable *project : {spaced, plain}) {
        CKTBContainNestedTableRecord *record = new CKTBContainNestedTableRecord(project);
        record->AddRef();
        record->setID(7);
        CKTBNestedTable *nested = new CKTBNestedTable(record, 1, nullptr);
        nested->AddRef();
        QString name;
        nested->fullName(name);
        // The name is namespace, colon, table, record ID and field: "Bid:Project,7,Items". An
        // empty namespace drops the colon too.
        EXPECT_EQ(name, project == spaced ? QStringLiteral("Bid:Project,7,Items") : QStringLiteral("Project,7,Items"));
        // The owner record was never attached: the owner table's answer.
        EXPECT_EQ(nested->isDetached(), project->isDetached());
        EXPECT_EQ(nested->ownerRecord(), static_cast<CKTBRecord *>(record));
        nested->Release();
        record->Release();
    }
    db->Release();
    model->Release();
}

} // namespace ktbnestedtable_test
