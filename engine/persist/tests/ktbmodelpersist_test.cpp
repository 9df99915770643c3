/*
 * Saves the fixture's model in the various file forms, loads the files into fresh models and
 * expects the same content back. Most tests take one path: put the model in a suitable mode, save
 * it under a temporary directory, load it into a model from target(), then compare the dumpModel()
 * texts. Around that they check what a load leaves behind, such as the mode, the file name and the
 * command history, and which code and message a failure raises. Models made in a test are released
 * there; the shared one belongs to the fixture.
 */
#include "ktbcommandinterfaces.h"
#include "ktbcontainer.h"
#include "ktbmodelfixture.h"
#include "ktbmodelstreams.h"
#include "ktbmodelstreams2.h"
#include "ktbruledefs.h"
#include "ktbxmldocreader.h"
#include "ktbfileforms.h"
#include "kvnexception.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <QTemporaryDir>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbmodelpersist_test {

using ktbtest::Bytes;
using ktbtest::dumpModel;

namespace {
// Turns a raised KVNException into its code, and a run that raises nothing into 0. The message is
// written on a raise alone, so a variable used for several calls keeps its former text otherwise.
// Exceptions of other types pass through and fail the test.
int codeOf(const std::function<void()> &run, QString *message = nullptr)
{
    try {
        run();
    } catch (const KVNException &e) {
        if (message)
            *message = e.message();
        return e.code();
    }
    return 0;
}

struct ModelPersist : ktbtest::ModelFixture {
    // Each test gets a fixture object, and so a directory, of its own, removed with its files when
    // the object is destroyed. File names can therefore repeat from test to test.
    QTemporaryDir dir;
    QString path(const char *name) { return dir.filePath(QString::fromLatin1(name)); }
    // A fresh operating model that records commands, with nothing to fetch.
    CKTBModel *target()
    {
        // makeModel() leaves the model in design mode, so the mode is changed here. If that leaves
        // a command to fetch, it is taken and released, so that a command found after a load is
        // the load's doing. The caller releases the model.
        CKTBModel *m = makeModel(true);
        m->setMode(mOperating);
        if (m->canFetchCommand())
            m->fetchCommand()->Release();
        return m;
    }
};
} // namespace

// Checks that content survives a round trip and that the load restores the mode, notes the file
// name and leaves the command history alone.
TEST_F(ModelPersist, SaveAsAndLoadFromFileInEveryForm)
{
    // Every stored data type, in a table of its own.
    model->setMode(mDesign);
    // Database 1 is "Rates", as build() adds "Business" first.
    CKTBTable *types = addTable(model->databaseAt(1), tkNormalTable, "Types");
    field(types, fkPrimaryKey, "K", dtLongInt);
    // The order here is the order of the columns after K, and the first row below must list its
    // values in the same order.
    const int dataTypes[] = {dtBoolean, dtShortInt, dtByte, dtSmallInt, dtWord, dtDecimal, dtDateTime,
                             dtBlob, dtInt64, dtGUID, dtUInt64};
    // The type's number makes the field name, which keeps the names distinct as long as no type is
    // listed twice.
    for (int type : dataTypes)
        field(types, fkNormalData, QStringLiteral("F%1").arg(type).toLatin1().constData(), type);
    model->setMode(mLoading);
    // The values lie where a narrower type would lose them: 1 << 40 does not fit in 32 bits, and
    // 18446744073709551615, the largest unsigned 64-bit number, does not fit in a signed one. The
    // second row stores its key alone, so the other eleven columns are tried without a value.
    row(types, {1, true, -5, 200, -300, 60000, 12.25, 45351.5, QByteArray("ab"),
                qint64(1) << 40, QUuid(QStringLiteral("{6B29FC40-CA47-1067-B31D-00DD010662DA}")), quint64(18446744073709551615ULL)});
    row(types, {2});
    model->setMode(mOperating);
    // Every value is stored before the forms are tried.
    const QString row1 = dumpModel(model).section(QStringLiteral("row 1|true"), 1).section('\n', 0, 0);
    // The row has 12 values and so 11 bars. One bar is part of the text the section is cut at,
    // which leaves 10. Were the flag not shown as "true", the cut would find nothing and the count
    // would be 0.
    EXPECT_EQ(row1.count(QLatin1Char('|')), 10);
    // Two bars side by side would mean a value that reads as empty text, which a comparison of two
    // equally poor dumps could not reveal.
    EXPECT_FALSE(row1.contains(QStringLiteral("||"))) << row1.toStdString();
    const QString expected = dumpModel(model);
    struct Case {
        int format;
        const char *name;
    };
    for (const Case &c : {Case{6, "m6.bin"}, Case{7, "m7.bin"}, Case{4, "m4.xml"}, Case{0, "m0.xml"}}) {
        model->saveAs(path(c.name), c.format);
        CKTBModel *copy = target();
        // The load is given the path and no format code, so it has to work out the form by itself.
        copy->loadFromFile(path(c.name));
        EXPECT_EQ(dumpModel(copy), expected) << c.format;
        // target() had set this mode, and the load must come back to it whatever mode it works in.
        EXPECT_EQ(copy->mode(), mOperating) << c.format;
        EXPECT_EQ(copy->fileName(), path(c.name));
        EXPECT_FALSE(copy->canFetchCommand()) << "a load records no command, format " << c.format;
        EXPECT_FALSE(copy->commandsPaused());
        copy->Release();
    }
}

// An enciphered model whose expansion spans many work areas reads the same through the streaming
// reader, which inflates the container twice (structure, then records) as it reads.
TEST_F(ModelPersist, LargeEncipheredModelsLoadAsTheyAreInflated)
{
    CKTBTable *bill = model->databaseAt(0)->tableList()->tableAt(0);
    // The model is still in loading mode from build(), so records can be attached at once. Keys 3
    // to 29999 follow the fixture's two bills. Since 7919 and 100003 share no factor, the item
    // numbers do not repeat: 3 gives "Item 23757", 13 gives 102947 % 100003, "Item 2944". The last
    // column is the key in base 36, so 36 gives "10".
    for (int i = 3; i < 30000; ++i)
        row(bill, {i, QStringLiteral("Item %1").arg(i * 7919 % 100003), i % 97, i * 0.25, QString::number(i, 36)});
    model->setMode(mOperating);
    const QString expected = dumpModel(model);
    // The file names carry no extension, so nothing in them tells the two formats apart.
    for (int format : {0, 1}) {
        const QString file = path("large") + QString::number(format);
        model->saveAs(file, format);
        CKTBModel *copy = target();
        copy->loadFromFile(file);
        EXPECT_EQ(dumpModel(copy), expected) << format;
        copy->Release();
    }
}

// The rule lists of a table survive a save in every form.
TEST_F(ModelPersist, RulesTravelInEveryForm)
{
    // The fixture leaves the model in loading mode; the rules are part of the table's definition
    // and are added in design mode.
    model->setMode(mDesign);
    CKTBTableSchema *bill = model->databaseAt(0)->tableList()->tableAt(0)->schema();
    // The same order is used in rulesOf() below, so rule R0 belongs to the first list and R4 to
    // the last.
    CKTBRuleDefsBase *lists[] = {bill->insertRuleDefsObject(), bill->deleteRuleDefsObject(), bill->moveRuleDefsObject(),
                                 bill->modifyRuleDefsObject(), bill->readonlyRuleDefsObject()};
    // One rule for each list, with texts that differ by number: list 0 gets "Qty >= -1" and list 4
    // gets "Qty >= -5". A rule loaded into the wrong list, or a text put in the wrong property,
    // then shows.
    for (int i = 0; i < 5; ++i) {
        CKTBRuleDef *rule = lists[i]->insertRule(-1);
        rule->setName(QStringLiteral("R%1").arg(i));
        rule->setConstraint(QStringLiteral("Qty >= %1").arg(-i - 1));
        rule->setConstraintErrMsg(QStringLiteral("message %1").arg(i));
        rule->setRemark(QStringLiteral("remark %1").arg(i));
    }
    model->setMode(mOperating);
    // dumpModel() leaves rules out, so this test has a text of its own. The word "list" goes
    // before the rules of each list, empty or not, so a rule that moved to a neighbouring list
    // changes the text.
    auto rulesOf = [](CKTBModel *m) {
        CKTBTableSchema *ts = m->databaseAt(0)->tableList()->tableAt(0)->schema();
        CKTBRuleDefsBase *all[] = {ts->insertRuleDefsObject(), ts->deleteRuleDefsObject(), ts->moveRuleDefsObject(),
                                   ts->modifyRuleDefsObject(), ts->readonlyRuleDefsObject()};
        QStringList out;
        for (CKTBRuleDefsBase *list : all) {
            out << QStringLiteral("list");
            for (int i = 0; i < list->ruleCount(); ++i) {
                CKTBRuleDef *r = list->ruleAt(i);
                out << r->name() + QLatin1Char('|') + r->constraint() + QLatin1Char('|') + r->constraintErrMsg() +
                           QLatin1Char('|') + r->remark();
            }
        }
        return out.join(QLatin1Char('\n'));
    };
    const QString expected = rulesOf(model);
    // Makes sure that the five rules were really stored; otherwise two empty texts would compare
    // equal.
    EXPECT_EQ(expected.count(QStringLiteral("message")), 5);
    for (int format : {6, 7, 4, 0}) {
        const QString file = path("rules") + QString::number(format);
        model->saveAs(file, format);
        CKTBModel *copy = target();
        copy->loadFromFile(file);
        EXPECT_EQ(rulesOf(copy), expected) << format;
        copy->Release();
    }
}

TEST_F(ModelPersist, EncipheredBinaryStreamsLoadLikePlainOnes)
{
    for (bool layout2 : {false, true}) {
        const QString file = path(layout2 ? "e2.bin" : "e1.bin");
        if (layout2) {
            // Layout 2 inside the container: written through the layout-1 path's container.
            Bytes plain;
            // The second builder writes to a device, so the stream is first made in memory and
            // then packed into the file.
            CKTBModelStreamBuilder2().saveToDevice(&plain.device, model, true, true);
            // Writing has left the position at the end of the buffer, and reading from there would
            // find nothing.
            plain.device.seek(0);
            // Closed and flushed when this block ends, before the file is loaded below.
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            packEncipheredStream(&plain.device, &out);
        } else {
            // The first builder does the whole work in one call, straight to the file.
            CKTBModelStreamBuilder().saveFile(file, model, true, true, true);
        }
        CKTBModel *copy = target();
        copy->loadFromFile(file);
        EXPECT_EQ(dumpModel(copy), dumpModel(model)) << layout2;
        copy->Release();
    }
}

TEST_F(ModelPersist, MissingFilesAndWrongFormsRaise)
{
    // One model takes all the loads of this test, so the good load further down also shows that
    // the failed ones left it usable.
    CKTBModel *copy = target();
    QString message;
    EXPECT_EQ(codeOf([&] { copy->loadFromFile(path("none.bin")); }, &message), -1);
    EXPECT_EQ(message, QStringLiteral("File %1 does not exist").arg(path("none.bin")));
    // A load that failed must not leave the name of its file in the model.
    EXPECT_TRUE(copy->fileName().isEmpty());
    EXPECT_EQ(codeOf([&] { copy->loadBinaryFile(path("none.bin"), 0); }), -1);

    model->saveAs(path("m6.bin"), 6);
    // loadFromFile() accepts a file of format 6, as an earlier test shows, but loadBinaryFile()
    // refuses it and takes format 7.
    EXPECT_EQ(codeOf([&] { copy->loadBinaryFile(path("m6.bin"), 0); }, &message), -1);
    // Refused where its header begins.
    EXPECT_EQ(message, QStringLiteral("InvalidBinFile (byte 0)"));
    model->saveAs(path("m7.bin"), 7);
    copy->loadBinaryFile(path("m7.bin"), 0);
    EXPECT_EQ(dumpModel(copy), dumpModel(model));
    EXPECT_TRUE(copy->fileName().isEmpty()) << "the binary file load keeps the file name";

    // Format 3 writes nothing; an unknown code raises, so a save that wrote nothing is not
    // taken for one that did. Neither touches a file that is already there.
    model->saveAs(path("m3"), 3);
    EXPECT_FALSE(QFile::exists(path("m3")));
    {
        // The block closes the file, so its four bytes are on disk before the saves below are
        // tried on it.
        QFile existing(path("kept"));
        ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
        existing.write("kept");
    }
    model->saveAs(path("kept"), 3);
    // Each code is tried twice: on a new path, where no file may appear, and on the existing one,
    // whose content is checked after the loop.
    for (int code : {99, 9, -1}) {
        EXPECT_EQ(codeOf([&] { model->saveAs(path("m99"), code); }, &message), -1) << code;
        EXPECT_EQ(message, QStringLiteral("Unknown save format %1").arg(code));
        EXPECT_FALSE(QFile::exists(path("m99"))) << code;
        EXPECT_EQ(codeOf([&] { model->saveAs(path("kept"), code); }), -1) << code;
    }
    QFile kept(path("kept"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Read once after four saves, with 3, 99, 9 and -1. A save that opened the file before it
    // checked the code would have emptied it.
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    copy->Release();
}

TEST_F(ModelPersist, SelectionFromABinaryFile)
{
    model->saveAs(path("m7.bin"), 7);
    CKTBModel *part = makeModel();
    // Names one table of one database. "Rates" is the second database in the file but the first in
    // the result, and "Business" must not come along.
    part->loadBinarySelection(path("m7.bin"), {{QStringLiteral("Rates"), {QStringLiteral("Rate")}}});
    ASSERT_EQ(part->databaseCount(), 1);
    // The fixture gives Rate a single record, so 1 means that the data came with the table.
    EXPECT_EQ(part->databaseAt(0)->tableList()->tableAt(0)->recordCount(), 1);
    part->Release();
}

namespace {
// The saved plain document with its DataFormatVersion replaced.
void rewriteVersion(const QString &from, const QString &to, const QString &version)
{
    QFile in(from);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    in.close();
    // Must match what the writer puts out, character for character. When the writer's version
    // changes, this text and the one in repeatedBillRecords() have to change with it.
    const QByteArray current = QByteArrayLiteral("DataFormatVersion=\"2.5.12\"");
    // Without this check a text that no longer matches would be copied unchanged, and the tests of
    // older versions would all run on the current one. A failed ASSERT leaves this helper but not
    // the test that called it.
    ASSERT_TRUE(text.contains(current));
    // An empty version drops the attribute.
    text.replace(current, version.isEmpty() ? QByteArray() : "DataFormatVersion=\"" + version.toLatin1() + "\"");
    QFile out(to);
    // Callers write the same target again and again, so what was there before has to go.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(text);
}
} // namespace

TEST_F(ModelPersist, OlderXmlDocumentsGoThroughTheDocumentReader)
{
    model->setMode(mOperating);
    model->saveAs(path("m4.xml"), 4);
    const QString expected = dumpModel(model);
    // Versions at or below the stream reader's threshold, the third number weighing most.
    for (const char *version : {"2.3.8", "2.4.0", "3.0.0", "", "2.3.9", "2.5.12"}) {
        // Just the version text differs between the rounds; the body is the one saved above. The
        // expected content is therefore the same whichever reader takes the document.
        rewriteVersion(path("m4.xml"), path("v.xml"), QString::fromLatin1(version));
        CKTBModel *copy = target();
        copy->loadFromFile(path("v.xml"));
        EXPECT_EQ(dumpModel(copy), expected) << version;
        EXPECT_EQ(copy->mode(), mOperating) << version;
        EXPECT_FALSE(copy->canFetchCommand()) << version;
        copy->Release();
    }
    // The simple data flag takes the document reader for the current version too.
    CKTBModel *simple = target();
    simple->loadFromFile(path("m4.xml"), true, 0);
    EXPECT_TRUE(simple->simpleDataIntf());
    // The flag shows in the first line of the dump and may change nothing else. The expected text
    // is copied first because replace() edits the string it is called on.
    EXPECT_EQ(dumpModel(simple), QString(expected).replace(QStringLiteral(" simple=0"), QStringLiteral(" simple=1")));
    simple->Release();

    // The first has four numbers, the second has 300 in the middle. Both must raise and not be
    // read as some nearby version.
    for (const char *version : {"2.3.8.1", "2.300.1"}) {
        rewriteVersion(path("m4.xml"), path("bad.xml"), QString::fromLatin1(version));
        CKTBModel *copy = target();
        QString message;
        EXPECT_EQ(codeOf([&] { copy->loadFromFile(path("bad.xml")); }, &message), -1) << version;
        // Compares the start alone, as the message may go on after the version.
        EXPECT_TRUE(message.startsWith(QStringLiteral("Invalid version number[%1]").arg(QLatin1String(version))))
            << message.toStdString();
        copy->Release();
    }
}

// A document whose record items are parsed a batch at a time gives the model, or the error, that
// the whole tree gives: the fixture model in both text forms and in older versions, and the
// readers' fuzz seeds, with and without the simple data flag.
TEST_F(ModelPersist, BatchedRecordsReadAsTheWholeTree)
{
    // A value of a type the model keeps disabled raises when it is read.
    const auto dumpOrError = [](CKTBModel *m) {
        // If the dump raises, the text stays empty and the error holds the message, so two models
        // that fail in the same way still compare equal.
        QString text;
        QString error;
        codeOf([&] { text = dumpModel(m); }, &error);
        return (text + QLatin1Char('\n') + error).toStdString();
    };
    model->setMode(mDesign);
    // Added last to the last database, so its records end the dump; the final check of this test
    // relies on that.
    CKTBTable *lines = addTable(model->databaseAt(1), tkNormalTable, "Lines");
    field(lines, fkPrimaryKey, "K", dtLongInt);
    field(lines, fkNormalData, "S", dtString);
    model->setMode(mLoading);
    // 600 records cross two batch boundaries.
    for (int i = 1; i <= 600; ++i)
        row(lines, {i, QStringLiteral("s%1").arg(i)});
    model->setMode(mOperating);
    QVector<QPair<QString, QByteArray>> documents;
    // Reads the whole file at once, so m.xml and v.xml can be written anew for the next document.
    // A failed ASSERT inside leaves the lambda alone, and the document is then missing from the
    // list.
    const auto add = [&](const QString &name, const QString &file) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
        documents.append(qMakePair(name, f.readAll()));
    };
    for (int format : {4, 0}) {
        model->saveAs(path("m.xml"), format);
        add(QStringLiteral("form %1").arg(format), path("m.xml"));
        for (const char *version : {"2.3.8", "1.7.13"}) {
            // The version is replaced as plain text, which the enciphered form does not show, so
            // format 0 is taken as it is.
            if (format != 4)
                break;
            rewriteVersion(path("m.xml"), path("v.xml"), QString::fromLatin1(version));
            add(QStringLiteral("form %1 version %2").arg(format).arg(QLatin1String(version)), path("v.xml"));
        }
    }
    for (const char *folder : {"/fuzz/seeds/modelxml", "/fuzz/seeds/xmldocreader"}) {
        // Sorting by name keeps the order of the documents, and so the long text compared below,
        // the same on every run.
        const QDir seeds(QStringLiteral(KTB_SOURCE_DIR) + QLatin1String(folder));
        for (const QString &name : seeds.entryList(QDir::Files, QDir::Name))
            add(QLatin1String(folder) + QLatin1Char('/') + name, seeds.filePath(name));
    }
    // The model gives four documents: format 4, its two older versions and format 0. At least
    // eight must come from the seeds, so a folder that is not found, which lists as empty, fails
    // here.
    ASSERT_GE(documents.size(), 12);
    QStringList batched;
    for (const auto &document : documents) {
        for (bool simple : {false, true}) {
            const std::string what = document.first.toStdString() + (simple ? " simple" : "");
            // A copy of its own for each round, declared before the buffer that points to it.
            QByteArray bytes = document.second;
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            CKTBModel *whole = target();
            QString wholeError;
            // The reading of the whole tree sets the standard. Some seeds may raise; the error is
            // kept, and the model is compared in whatever state the failure left it.
            codeOf([&] { CKTBModelXMLReader(simple).loadModelFromDocument(readKVNXMLDocument(&device), whole, false); }, &wholeError);
            KTBBatchedDocument parts;
            // False means that the document has no record list to split, and there is nothing to
            // compare. The list of names below catches a document that wrongly lands here.
            if (parts.read(bytes)) {
                // Noted in the first of the two rounds, so a name appears once.
                if (!simple)
                    batched << document.first;
                CKTBModel *copy = target();
                QString error;
                codeOf([&] {
                    CKTBModelXMLReader reader(simple);
                    // The items have to be handed over before the load, because parts.document()
                    // is read together with them.
                    reader.setRecordItems(parts.items());
                    reader.loadModelFromDocument(parts.document(), copy, false);
                }, &error);
                EXPECT_EQ(error.toStdString(), wholeError.toStdString()) << what;
                EXPECT_EQ(dumpOrError(copy), dumpOrError(whole)) << what;
                // Compared after failed loads too, so an error must leave the same mode on both
                // roads.
                EXPECT_EQ(copy->mode(), whole->mode()) << what;
                copy->Release();
            }
            whole->Release();
        }
    }
    // The documents with a record list of items: the plain form in each version and the seeds
    // with value lines, field elements or packed chunks; the enciphered form and the single
    // packed blocks keep the whole tree.
    EXPECT_EQ(batched.join(QLatin1Char(' ')).toStdString(),
              "form 4 form 4 version 2.3.8 form 4 version 1.7.13 /fuzz/seeds/modelxml/chunks "
              "/fuzz/seeds/modelxml/old_field_elements /fuzz/seeds/modelxml/one_reading_blanks_beside_elements "
              "/fuzz/seeds/modelxml/one_reading_database_text_after_tables "
              "/fuzz/seeds/modelxml/one_reading_element_in_field_name "
              "/fuzz/seeds/modelxml/one_reading_element_in_text "
              "/fuzz/seeds/modelxml/one_reading_field_element_twice "
              "/fuzz/seeds/modelxml/one_reading_field_elements_any_order "
              "/fuzz/seeds/modelxml/one_reading_nested_unknown_field "
              "/fuzz/seeds/modelxml/one_reading_schema_text_after_collection "
              "/fuzz/seeds/modelxml/one_reading_text_after_databases /fuzz/seeds/modelxml/one_reading_text_twice "
              "/fuzz/seeds/modelxml/one_reading_unknown_field_element "
              "/fuzz/seeds/modelxml/one_reading_value_line_short /fuzz/seeds/modelxml/passed_by "
              "/fuzz/seeds/modelxml/plain /fuzz/seeds/xmldocreader/older.xml "
              "/fuzz/seeds/xmldocreader/one_reading_blanks_beside_elements.xml "
              "/fuzz/seeds/xmldocreader/one_reading_character_data.xml "
              "/fuzz/seeds/xmldocreader/one_reading_collection_item_name.xml "
              "/fuzz/seeds/xmldocreader/one_reading_crlf.xml "
              "/fuzz/seeds/xmldocreader/one_reading_data_before_schema.xml "
              "/fuzz/seeds/xmldocreader/one_reading_database_text_after_tables.xml "
              "/fuzz/seeds/xmldocreader/one_reading_definition_items.xml "
              "/fuzz/seeds/xmldocreader/one_reading_element_in_field_name.xml "
              "/fuzz/seeds/xmldocreader/one_reading_element_in_text.xml "
              "/fuzz/seeds/xmldocreader/one_reading_element_in_value.xml "
              "/fuzz/seeds/xmldocreader/one_reading_enum_lines.xml "
              "/fuzz/seeds/xmldocreader/one_reading_field_character_data.xml "
              "/fuzz/seeds/xmldocreader/one_reading_field_element_twice.xml "
              "/fuzz/seeds/xmldocreader/one_reading_field_elements_any_order.xml "
              "/fuzz/seeds/xmldocreader/one_reading_field_item_order.xml "
              "/fuzz/seeds/xmldocreader/one_reading_instruction_quote.xml "
              "/fuzz/seeds/xmldocreader/one_reading_marks_starting_texts.xml "
              "/fuzz/seeds/xmldocreader/one_reading_nested_field_first.xml "
              "/fuzz/seeds/xmldocreader/one_reading_nested_records.xml "
              "/fuzz/seeds/xmldocreader/one_reading_nested_unknown_field.xml "
              "/fuzz/seeds/xmldocreader/one_reading_no_mode_rules.xml "
              "/fuzz/seeds/xmldocreader/one_reading_number_not_number.xml "
              "/fuzz/seeds/xmldocreader/one_reading_other_prefix.xml "
              "/fuzz/seeds/xmldocreader/one_reading_schema_text_after_collection.xml "
              "/fuzz/seeds/xmldocreader/one_reading_text_after_databases.xml "
              "/fuzz/seeds/xmldocreader/one_reading_text_twice.xml "
              "/fuzz/seeds/xmldocreader/one_reading_unknown_between_records.xml "
              "/fuzz/seeds/xmldocreader/one_reading_unknown_field_element.xml "
              "/fuzz/seeds/xmldocreader/one_reading_value_line_short.xml /fuzz/seeds/xmldocreader/passed_by.xml "
              "/fuzz/seeds/xmldocreader/text_records.xml");
    // Through the file, the simple data flag reads the batches; the last line is worked out above.
    model->saveAs(path("m.xml"), 4);
    CKTBModel *simple = target();
    simple->loadFromFile(path("m.xml"), true, 0);
    // Takes the last line of the dump. It is compared with a text written by hand, not with
    // another load, so an error common to both roads would show.
    EXPECT_EQ(dumpModel(simple).section('\n', -1).toStdString(), "  row 600|s600");
    simple->Release();
}

// Covers the plain form and the enciphered one. Unlike loadFromFile(), this load leaves the file
// name empty.
TEST_F(ModelPersist, LoadXmlFileGivesTheSavedModelWithoutItsFileNameAndNamesAMissingFile)
{
    model->saveAs(path("m4.xml"), 4);
    model->saveAs(path("m0.xml"), 0);
    for (const char *name : {"m4.xml", "m0.xml"}) {
        CKTBModel *copy = target();
        copy->loadXmlFile(path(name), false);
        EXPECT_EQ(dumpModel(copy), dumpModel(model)) << name;
        EXPECT_TRUE(copy->fileName().isEmpty()) << name;
        copy->Release();
    }
    CKTBModel *copy = target();
    QString message;
    // The code and the message are the same as those loadFromFile() gives for a missing file.
    EXPECT_EQ(codeOf([&] { copy->loadXmlFile(path("none.xml"), false); }, &message), -1);
    EXPECT_EQ(message, QStringLiteral("File %1 does not exist").arg(path("none.xml")));
    copy->Release();
}

// A load is no step of the user's to undo: loadXmlFile with each option, as loadFromFile, leaves
// no command to fetch.
TEST_F(ModelPersist, LoadsLeaveNoCommandToFetch)
{
    model->setMode(mOperating);
    const QString file = path("m.xml");
    model->saveAs(file, 4);
    // Each road is a label and a load to run on a fresh model. The lambdas hold the file name by
    // reference, which is fine while they are used inside this test.
    const struct {
        const char *what;
        std::function<void(CKTBModel *)> load;
    } roads[] = {
        {"loadFromFile", [&](CKTBModel *m) { m->loadFromFile(file); }},
        {"loadXmlFile", [&](CKTBModel *m) { m->loadXmlFile(file, false); }},
        {"loadXmlFile, document reader forced",
         [&](CKTBModel *m) {
             // Set on the model before the load, since the choice of reader is made during it.
             m->setOption(2, true);
             m->loadXmlFile(file, false);
         }},
        {"loadXmlFile simple data", [&](CKTBModel *m) { m->loadXmlFile(file, true); }},
    };
    for (const auto &road : roads) {
        CKTBModel *copy = target();
        road.load(copy);
        // The dump includes the simple data mark, so loadXmlFile() with its flag on must leave
        // that mark as it is in the saved model. loadFromFile() with its flag turns it on, as the
        // test of older documents expects.
        EXPECT_EQ(dumpModel(copy), dumpModel(model)) << road.what;
        EXPECT_FALSE(copy->canFetchCommand()) << road.what;
        copy->Release();
    }
}

} // namespace ktbmodelpersist_test
