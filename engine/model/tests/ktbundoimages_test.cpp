// Records brought back by undo and redo hold the texts they had, also characters the 8-bit code
// page has no code for, and a deletion saved as a stream undoes from it, also one saved with
// 8-bit texts.
#include "kbinaryio.h"
#include "ktbcommandcenter.h"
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
#include "text/kgbkcodec.h"
#include "ktbtestmodel.h"
#include <QBuffer>
#include <gtest/gtest.h>

namespace ktbundoimages_test {

namespace {
// An operating model with table "Bill" (ID key, Name short text, Note long text, Qty) in
// database "Business", reached through the engine object.
struct UndoImages : ::testing::Test {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *table = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        model = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
        ASSERT_NE(model, nullptr);
        model->setMode(mDesign);
        table = ktest::addTable(ktest::addDatabase(model, QStringLiteral("Business")), QStringLiteral("Bill"),
                                {{"ID", fkPrimaryKey, dtLongInt},
                                 {"Name", fkNormalData, dtString},
                                 {"Note", fkNormalData, dtText},
                                 {"Qty", fkNormalData, dtLongInt}});
        model->setMode(mOperating);
        ktest::dropCommands(model);
    }
    void TearDown() override
    {
        if (model)
            model->Release();
        if (engine)
            engine->Release();
    }

    void insert(int id, const QString &name, const QString &note, int qty)
    {
        CKTBRecord *r = table->createRecord();
        r->setValue(QStringLiteral("ID"), id);
        r->setValue(QStringLiteral("Name"), name);
        r->setValue(QStringLiteral("Note"), note);
        r->setValue(QStringLiteral("Qty"), qty);
        model->insertRecords(QVector<CKTBRecord *>{r}, QVariantList{-1}, nullptr, true);
        r->Release();
    }
    // "Name|Note|Qty" of the record with the ID, or "none".
    QString row(int id)
    {
        CKTBRecord *r = table->findRecordByKey(QVariant(id));
        if (!r)
            return QStringLiteral("none");
        QStringList cells;
        for (const char *name : {"Name", "Note", "Qty"})
            cells << r->fieldAsVariant(r->schemaByName(QString::fromLatin1(name))).toString();
        return cells.join(QLatin1Char('|'));
    }
    IKTBCommand *fetch() { return model->canFetchCommand() ? model->fetchCommand() : nullptr; }
};

const QString kExtB = QString::fromUtf8("\xF0\xA0\x80\x80");  // U+20000, beyond the first plane
const QString kEmoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
const QString kHangul = QString::fromUtf8("한국");            // no Hangul syllables in the code page
} // namespace

TEST_F(UndoImages, TextsTheCodePageLacksComeBackFromEveryUndoAndRedo)
{
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"beyond the first plane", kExtB},
        {"mixed with characters the code page has", QString::fromUtf8("水泥") + kEmoji + QStringLiteral(" m3")},
        {"Hangul", kHangul},
        // 300 characters of 4 bytes in UTF-8, 2 units each in UTF-16: past the 255 bytes of an
        // 8-bit short text.
        {"a long short text", QString(kExtB).repeated(300)},
    };
    int id = 0;
    for (const auto &c : cases) {
        ASSERT_GE(kgbk::firstUnencodable(c.text), 0) << c.name;
        ++id;
        const QString before = c.text + QStringLiteral("|") + c.text + QStringLiteral("|3");

        insert(id, c.text, c.text, 3);
        ASSERT_EQ(row(id), before) << c.name;
        IKTBCommand *insertion = fetch();
        ASSERT_NE(insertion, nullptr) << c.name;
        insertion->undo();
        EXPECT_EQ(row(id), QStringLiteral("none")) << c.name;
        insertion->redo();
        EXPECT_EQ(row(id), before) << c.name << ": redo of the insertion";
        insertion->Release();

        // A changed value goes back and forth.
        const QString changed = kHangul + c.text.left(2);
        table->findRecordByKey(QVariant(id))->setValue(QStringLiteral("Name"), changed);
        IKTBCommand *change = fetch();
        ASSERT_NE(change, nullptr) << c.name;
        change->undo();
        EXPECT_EQ(row(id), before) << c.name << ": undo of the change";
        change->redo();
        EXPECT_EQ(row(id), changed + QStringLiteral("|") + c.text + QStringLiteral("|3")) << c.name;
        change->undo();
        change->Release();

        model->deleteRecords(QVector<CKTBRecord *>{table->findRecordByKey(QVariant(id))});
        EXPECT_EQ(row(id), QStringLiteral("none")) << c.name;
        IKTBCommand *removal = fetch();
        ASSERT_NE(removal, nullptr) << c.name;
        removal->undo();
        EXPECT_EQ(row(id), before) << c.name << ": undo of the deletion";
        removal->redo();
        EXPECT_EQ(row(id), QStringLiteral("none")) << c.name;
        removal->undo();
        EXPECT_EQ(row(id), before) << c.name << ": second undo of the deletion";
        removal->Release();
    }
}

// A deletion saved to a stream and read back by a command of its own undoes to the same record;
// so does one whose record image holds 8-bit texts, as earlier builds saved them.
TEST_F(UndoImages, SavedDeletionsUndoFromTheirStreams)
{
    const QString text = QString::fromUtf8("水泥") + kExtB;
    insert(7, text, kEmoji, 3);
    if (IKTBCommand *insertion = fetch())
        insertion->Release();
    model->deleteRecords(QVector<CKTBRecord *>{table->findRecordByKey(QVariant(7))});
    IKTBCommand *removal = fetch();
    ASSERT_NE(removal, nullptr);
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    removal->saveToDevice(&saved);
    removal->Release();

    auto *loaded = new CKTBDeleteRecordCommand(model);
    static_cast<IKTBCommand *>(loaded)->AddRef();
    // The command's ID comes first; the command reads what follows it.
    saved.seek(2);
    loaded->loadFromDevice(&saved);
    loaded->undo();
    EXPECT_EQ(row(7), text + QStringLiteral("|") + kEmoji + QStringLiteral("|3"));
    static_cast<IKTBCommand *>(loaded)->Release();

    // The same deletion of record 8 (水泥, no note, 4) with its image in 8-bit form: the key,
    // the name as one length byte and its code-page bytes (水 CB AE, 泥 C4 E0), the note's null
    // status alone, the quantity; each after its status byte.
    const QByteArray image = QByteArray::fromHex("00"
                                                 "08000000"
                                                 "00"
                                                 "04cbaec4e0"
                                                 "01"
                                                 "00"
                                                 "04000000");
    QBuffer old;
    old.open(QIODevice::ReadWrite);
    for (int i = 0; i < 3; ++i)
        writeStrToStream(&old, QString(), false); // undo, redo and note texts
    writeIntToStream(&old, 1);                    // one entry
    writeShortStrToStream(&old, QStringLiteral("Business"), false);
    writeShortStrToStream(&old, QStringLiteral("Bill"), false);
    writeVariantToStream(&old, QVariant(8));
    writeVariantToStream(&old, QVariant(-1));
    writeIntToStream(&old, image.size());
    old.write(image);
    old.write("\0", 1); // no adjustments
    auto *earlier = new CKTBDeleteRecordCommand(model);
    static_cast<IKTBCommand *>(earlier)->AddRef();
    old.seek(0);
    earlier->loadFromDevice(&old);
    earlier->undo();
    EXPECT_EQ(row(8), QString::fromUtf8("水泥||4"));
    static_cast<IKTBCommand *>(earlier)->Release();
}

} // namespace ktbundoimages_test
