// Deleting records that own nested tables undoes to the model as it was: every nested record
// with its values, IDs and order, one and two levels deep, several records at once and among
// other changes of one command group (nested records changed, inserted, sorted and moved too);
// so does the deletion saved as a stream and read back. The nested records a deleted record takes
// along are let go without being recorded as a change.
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "kvnexception.h"
#include <QBuffer>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

#include "ktbmodelbuild.h"

namespace ktbundonested_test {

namespace {
// An operating model with database "Business": table Bill (ID, Name, nested Lines) whose Lines
// (ID, Name, Qty) hold nested Parts (ID, Spec), and a plain table Note (ID, Text).
//   Bill 1 土方: line 2 挖土 10 with parts 1 A and 2 B, line 1 运土 20 without parts
//   Bill 2 砌体: line 1 砖 5 with part 1 C
//   Bill 3 钢筋: line 7 φ12 3 without parts
//   Note 1 first
// Lines of bill 1 stand against the order of their IDs, so order is restored by position, not by
// key.
struct Books : ModelBuild {
    CKTBTable *bill = nullptr, *note = nullptr;
    CKTBTableSchema *lines = nullptr, *parts = nullptr;

    Books()
    {
        open(QStringLiteral("Business"));
        bill = table("Bill");
        field(bill->schema(), "Name", fkNormalData, dtString);
        lines = field(bill->schema(), "Lines", fkNestedTable, dtTable)->nestedTableSchema();
        field(lines, "ID", fkPrimaryKey, dtLongInt);
        field(lines, "Name", fkNormalData, dtString);
        field(lines, "Qty", fkNormalData, dtLongInt);
        parts = field(lines, "Parts", fkNestedTable, dtTable)->nestedTableSchema();
        field(parts, "ID", fkPrimaryKey, dtLongInt);
        field(parts, "Spec", fkNormalData, dtString);
        note = table("Note");
        field(note->schema(), "Text", fkNormalData, dtString);
        model->setMode(mOperating);

        insert(bill, {{"ID", 1, "Name", "土方"}, {"ID", 2, "Name", "砌体"}, {"ID", 3, "Name", "钢筋"}});
        insert(linesOf(1), {{"ID", 2, "Name", "挖土", "Qty", 10}, {"ID", 1, "Name", "运土", "Qty", 20}});
        insert(linesOf(2), {{"ID", 1, "Name", "砖", "Qty", 5}});
        insert(linesOf(3), {{"ID", 7, "Name", "φ12", "Qty", 3}});
        insert(partsOf(1, 2), {{"ID", 1, "Spec", "A"}, {"ID", 2, "Spec", "B"}});
        insert(partsOf(2, 1), {{"ID", 1, "Spec", "C"}});
        insert(note, {{"ID", 1, "Text", "first"}});
        drain();
    }
    ~Books() { close(); }

    static CKTBRecord *byID(CKTBTable *t, int id) { return t ? t->findRecordByKey(QVariant(id)) : nullptr; }
    static CKTBTable *nestedOf(CKTBRecord *r, const char *name)
    {
        return r ? r->nestedTable(r->schemaByName(QString::fromLatin1(name))) : nullptr;
    }
    CKTBTable *linesOf(int billID) { return nestedOf(byID(bill, billID), "Lines"); }
    CKTBTable *partsOf(int billID, int lineID) { return nestedOf(byID(linesOf(billID), lineID), "Parts"); }

    void drain()
    {
        while (model->canFetchCommand())
            model->fetchCommand()->Release();
    }

    // A table's records in order, each "[field|field|...]" with its nested tables in braces; a
    // record its table's ID index does not find under its key is marked "(unindexed)".
    static QString dump(CKTBTable *t)
    {
        QString out;
        CKTBTableSchema *schema = t->schema();
        for (int i = 0; i < t->recordCount(); ++i) {
            CKTBRecord *r = t->recordAt(i);
            QStringList cells;
            for (int f = 0; f < schema->fieldCount(); ++f) {
                CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
                if (fs->fieldKind() == fkNestedTable) {
                    CKTBTable *nested = r->nestedTable(fs);
                    cells << QStringLiteral("{") + (nested ? dump(nested) : QStringLiteral("none")) + QStringLiteral("}");
                } else {
                    cells << r->fieldAsVariant(fs).toString();
                }
            }
            out += QStringLiteral("[") + cells.join(QLatin1Char('|')) + QStringLiteral("]");
            if (t->findRecordByKey(r->idValue()) != r)
                out += QStringLiteral("(unindexed)");
        }
        return out;
    }
    QString contents() { return QStringLiteral("Bill ") + dump(bill) + QStringLiteral(" Note ") + dump(note); }
};

const QString kInitial = QString::fromUtf8("Bill [1|土方|{[2|挖土|10|{[1|A][2|B]}][1|运土|20|{}]}]"
                                           "[2|砌体|{[1|砖|5|{[1|C]}]}]"
                                           "[3|钢筋|{[7|φ12|3|{}]}]"
                                           " Note [1|first]");

QString raisedText(const std::function<void()> &f)
{
    try {
        f();
    } catch (const KVNException &e) {
        return QStringLiteral("raised ") + QString::number(e.code()) + QStringLiteral(" ") + e.message();
    }
    return QString();
}

// The command's saved form, read back by a command of its own made from the ID it begins with.
IKTBCommand *reloaded(CKTBModel *model, IKTBCommand *command)
{
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    command->saveToDevice(&saved);
    saved.seek(0);
    uint16_t id = 0;
    saved.read(reinterpret_cast<char *>(&id), 2);
    IKTBCommand *loaded = model->createCommand(id);
    loaded->loadFromDevice(&saved);
    EXPECT_EQ(saved.pos(), saved.size());
    return loaded;
}
} // namespace

TEST(UndoNestedDeletion, UndoRedoAndUndoAgainLeaveTheModelAsItWas)
{
    const struct {
        const char *name;
        std::function<void(Books &)> change;
        const char *after; // the model after the change
        int commandID;     // 2 a deletion alone, 0 a command group
    } cases[] = {
        {"a bill whose lines hold no parts",
         [](Books &b) { b.bill->removeAt(2); },
         "Bill [1|土方|{[2|挖土|10|{[1|A][2|B]}][1|运土|20|{}]}][2|砌体|{[1|砖|5|{[1|C]}]}] Note [1|first]", 2},
        {"a bill whose lines hold parts, two levels deep",
         [](Books &b) { b.bill->removeAt(0); },
         "Bill [2|砌体|{[1|砖|5|{[1|C]}]}][3|钢筋|{[7|φ12|3|{}]}] Note [1|first]", 2},
        {"a line that holds parts, inside its bill",
         [](Books &b) { b.linesOf(1)->removeAt(0); },
         "Bill [1|土方|{[1|运土|20|{}]}][2|砌体|{[1|砖|5|{[1|C]}]}][3|钢筋|{[7|φ12|3|{}]}] Note [1|first]", 2},
        {"a part alone, two levels down",
         [](Books &b) { b.partsOf(1, 2)->removeAt(0); },
         "Bill [1|土方|{[2|挖土|10|{[2|B]}][1|运土|20|{}]}][2|砌体|{[1|砖|5|{[1|C]}]}][3|钢筋|{[7|φ12|3|{}]}] Note [1|first]", 2},
        {"two bills at once, the first and the last",
         [](Books &b) { b.bill->removeRecordsByKeys(QVariantList{1, 3}); },
         "Bill [2|砌体|{[1|砖|5|{[1|C]}]}] Note [1|first]", 2},
        {"every bill, the table cleared",
         [](Books &b) { b.bill->clear(); },
         "Bill  Note [1|first]", 2},
        {"a bill given to the model alone, its nested records left in it",
         [](Books &b) { b.model->deleteRecords(QVector<CKTBRecord *>{Books::byID(b.bill, 2)}); },
         "Bill [1|土方|{[2|挖土|10|{[1|A][2|B]}][1|运土|20|{}]}][3|钢筋|{[7|φ12|3|{}]}] Note [1|first]", 2},
        {"a bill deleted in a command group among changes, sorts and moves of nested records",
         [](Books &b) {
             b.model->beginTransaction();
             Books::byID(b.note, 1)->setValue(QStringLiteral("Text"), QStringLiteral("changed"));
             Books::byID(b.linesOf(2), 1)->setValue(QStringLiteral("Qty"), 6);
             b.linesOf(1)->sort(QStringLiteral("ID"));
             b.partsOf(1, 2)->sort(QStringLiteral("Spec desc"));
             b.bill->removeAt(0);
             b.insert(b.note, {{"ID", 2, "Text", "second"}});
             b.linesOf(3)->removeAt(0);
             b.insert(b.partsOf(2, 1), {{"ID", 2, "Spec", "D"}});
             Books::byID(b.partsOf(2, 1), 1)->setValue(QStringLiteral("Spec"), QStringLiteral("C2"));
             b.partsOf(2, 1)->move(1, 0);
             b.insert(b.bill, {{"ID", 4, "Name", "门窗"}});
             b.insert(b.linesOf(4), {{"ID", 1, "Name", "窗", "Qty", 2}});
             b.model->endTransaction();
         },
         "Bill [2|砌体|{[1|砖|6|{[2|D][1|C2]}]}][3|钢筋|{}][4|门窗|{[1|窗|2|{}]}] Note [1|changed][2|second]", 0},
    };
    for (const auto &c : cases) {
        Books b;
        ASSERT_EQ(b.contents(), kInitial) << c.name;
        c.change(b);
        const QString after = QString::fromUtf8(c.after);
        ASSERT_EQ(b.contents(), after) << c.name;
        ASSERT_TRUE(b.model->canFetchCommand()) << c.name;
        IKTBCommand *command = b.model->fetchCommand();
        EXPECT_EQ(command->commandID(), c.commandID) << c.name;
        EXPECT_FALSE(b.model->canFetchCommand()) << c.name << ": the change left a second command";

        EXPECT_EQ(raisedText([&] { command->undo(); }), QString()) << c.name;
        EXPECT_EQ(b.contents(), kInitial) << c.name << ": undo";
        EXPECT_EQ(raisedText([&] { command->redo(); }), QString()) << c.name;
        EXPECT_EQ(b.contents(), after) << c.name << ": redo";
        EXPECT_EQ(raisedText([&] { command->undo(); }), QString()) << c.name;
        EXPECT_EQ(b.contents(), kInitial) << c.name << ": second undo";
        EXPECT_FALSE(b.model->canFetchCommand()) << c.name << ": undo and redo recorded a command";

        // The saved form undoes and redoes the same, from the model after the change.
        EXPECT_EQ(raisedText([&] { command->redo(); }), QString()) << c.name;
        IKTBCommand *loaded = nullptr;
        EXPECT_EQ(raisedText([&] { loaded = reloaded(b.model, command); }), QString()) << c.name;
        if (!loaded) {
            command->Release();
            continue;
        }
        EXPECT_EQ(raisedText([&] { loaded->undo(); }), QString()) << c.name << ": loaded";
        EXPECT_EQ(b.contents(), kInitial) << c.name << ": undo of the loaded command";
        EXPECT_EQ(raisedText([&] { loaded->redo(); }), QString()) << c.name << ": loaded";
        EXPECT_EQ(b.contents(), after) << c.name << ": redo of the loaded command";
        EXPECT_EQ(raisedText([&] { loaded->undo(); }), QString()) << c.name << ": loaded";
        EXPECT_EQ(b.contents(), kInitial) << c.name << ": second undo of the loaded command";
        EXPECT_FALSE(b.model->canFetchCommand()) << c.name;
        loaded->Release();
        command->Release();
    }
}

// A deleted bill a client still holds is let go later, inside another change: letting its
// nested records go records nothing, so that change's command is the one change alone and
// undoes; the deletion itself still undoes afterwards.
TEST(UndoNestedDeletion, ADeletedRecordFreedLaterRecordsNothing)
{
    Books b;
    CKTBRecord *held = Books::byID(b.bill, 1);
    held->AddRef();
    b.bill->removeAt(0);
    IKTBCommand *removal = b.model->fetchCommand();
    ASSERT_NE(removal, nullptr);
    EXPECT_FALSE(b.model->canFetchCommand());

    b.model->beginTransaction();
    Books::byID(b.note, 1)->setValue(QStringLiteral("Text"), QStringLiteral("changed"));
    held->Release();
    b.model->endTransaction();
    ASSERT_TRUE(b.model->canFetchCommand());
    IKTBCommand *change = b.model->fetchCommand();
    EXPECT_EQ(change->commandID(), 3) << "the field change alone";
    EXPECT_FALSE(b.model->canFetchCommand());

    EXPECT_EQ(raisedText([&] { change->undo(); }), QString());
    EXPECT_EQ(raisedText([&] { removal->undo(); }), QString());
    EXPECT_EQ(b.contents(), kInitial);
    change->Release();
    removal->Release();
}

} // namespace ktbundonested_test
