/*
 * Builds a small model in memory through the engine and turns a model into text, so that a test
 * can save, load and compare. SetUp() gets the engine, makes a model and lets build() fill it,
 * tables and fields first and records after; TearDown() releases both. A test then loads a saved
 * file into a second model and compares the two dumpModel() texts. Values are matched to fields by
 * position, so the order of the field() calls decides what a value passed to row() means.
 */
#pragma once
// A model of two databases for the model stream tests, and a canonical text of a model's
// content that two models must share after a round trip.
#include "kbinaryio.h"
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfileforms.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

// Stands in the global namespace because googletest looks for PrintTo in the namespace of the
// argument's type, and QString lives in the global one. A failed comparison then shows readable
// text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << text.toStdString(); }

namespace ktbtest {

// The buffer works on the array beside it through a pointer, so bytes must stay declared before
// device, which is built with its address. What is written to the device can be read from bytes.
struct Bytes {
    QByteArray bytes;
    QBuffer device{&bytes};
    Bytes() { device.open(QIODevice::ReadWrite); }
    explicit Bytes(const QByteArray &data) : bytes(data) { device.open(QIODevice::ReadWrite); }
};

// Hands its argument back; the parameter type makes the compiler convert what the accessor returns
// to the one list type whose count() and itemAt() are used here.
inline CKVNExtPropDefs *plain(CKVNExtPropDefs *list) { return list; }

// Walks the lists in their own order, so two models holding the same things in another order give
// different texts. The mode, the file name and the rule lists of a table are not in the text; a
// test that cares about them has to check them itself.
inline QString dumpModel(CKTBModel *model)
{
    QStringList out;
    // The seven texts go in through one call of arg(), which fills its places in a single pass, so
    // a percent mark inside one text is not taken as the place of another of the seven.
    out << QStringLiteral("model %1|%2|%3|%4|%5|%6|%7 simple=%8")
               .arg(model->name(), model->aliasName(), model->displayName(), model->bizVersion(),
                    model->extData(), model->remark(), model->requiredTriggerDLLFiles())
               .arg(model->simpleDataIntf());
    CKVNExtPropDefs *modelProps = plain(model->extPropDefsObj());
    for (int i = 0; i < modelProps->count(); ++i)
        out << QStringLiteral(" prop %1=%2").arg(modelProps->itemAt(i)->code(), modelProps->itemAt(i)->value());
    for (int i = 0; i < model->constDefsObj()->count(); ++i)
        out << QStringLiteral(" const %1=%2").arg(model->constDefsObj()->constAt(i)->code(),
                                                  model->constDefsObj()->constAt(i)->value());
    for (CKTBDatabase *db : model->databaseList()) {
        out << QStringLiteral("db %1|%2|%3|%4|%5 log=%6").arg(db->name(), db->aliasName(), db->displayName(),
                                                            db->extData(), db->remark())
                   .arg(db->logCommandFlag());
        CKVNExtPropDefs *props = plain(db->extPropDefList());
        for (int i = 0; i < props->count(); ++i)
            out << QStringLiteral(" prop %1=%2").arg(props->itemAt(i)->code(), props->itemAt(i)->value());
        for (int i = 0; i < db->scriptList()->count(); ++i)
            out << QStringLiteral(" script %1=%2").arg(db->scriptList()->scriptAt(i)->name(), db->scriptList()->scriptAt(i)->text());
        for (int i = 0; i < db->constDefList()->count(); ++i)
            out << QStringLiteral(" const %1=%2").arg(db->constDefList()->constAt(i)->code(), db->constDefList()->constAt(i)->value());
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
            QStringList names;
            for (int f = 0; f < fields->count(); ++f)
                names << QStringLiteral("%1:%2:%3").arg(fields->fieldAt(f)->fieldName()).arg(fields->fieldAt(f)->fieldKind())
                             .arg(fields->fieldAt(f)->dataType());
            out << QStringLiteral(" table %1 kind=%2 [%3]").arg(table->name()).arg(table->tableKind()).arg(names.join(','));
            for (int r = 0; r < table->recordCount(); ++r) {
                QStringList values;
                for (int f = 0; f < fields->count(); ++f) {
                    const QVariant v = table->recordAt(r)->fieldAsVariant(fields->fieldAt(f));
                    // A null is spelled out to keep it apart from an empty text: the values 2,
                    // Wood, null and 2.25 give "row 2|Wood|<null>|2.25".
                    values << (v.isNull() ? QStringLiteral("<null>") : v.toString());
                }
                out << QStringLiteral("  row %1").arg(values.join('|'));
            }
        }
    }
    return out.join('\n');
}

// Databases "Business" (Bill: ID, Name, Qty, Price, Memo; Info: a property table) and "Rates"
// (Rate: Code, Value), filled in the loading period. The model is left in loading mode.
struct ModelFixture : ::testing::Test {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;

    void SetUp() override
    {
        ASSERT_EQ(ktbGetEngine(&engine), 0);
        model = makeModel();
        build(model);
    }
    // Googletest runs this even when the ASSERT in SetUp() has failed, so either pointer may still
    // be null. The model goes before the engine that created it.
    void TearDown() override
    {
        if (model)
            model->Release();
        if (engine)
            engine->Release();
    }

    // The caller owns the reference and must release it. The model comes back in design mode,
    // ready for tables and fields to be added.
    CKTBModel *makeModel(bool record = true)
    {
        IKTBModel *m = engine->createModel(record, nullptr);
        CKTBModel *result = dynamic_cast<CKTBModel *>(m);
        result->setMode(mDesign);
        return result;
    }

    static CKTBFieldSchema *field(CKTBTable *table, int kind, const char *name, int type)
    {
        // The callers count on -1 putting the field at the end, because row() later finds fields
        // by their position.
        CKTBFieldSchema *fs = table->schema()->fieldSchemaList()->insertField(-1, kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(type);
        return fs;
    }

    static CKTBTable *addTable(CKTBDatabase *db, int kind, const char *name)
    {
        CKTBTable *table = db->tableList()->newTable(kind);
        table->setName(QString::fromLatin1(name));
        db->tableList()->add(table);
        // The list keeps its own reference, so the one from newTable() is given up here. The
        // returned pointer is borrowed from the list and must not be released by the caller.
        table->Release();
        return table;
    }

    static CKTBDatabase *addDatabase(CKTBModel *m, const char *name)
    {
        IKTBDatabase *d = m->New(QString::fromLatin1(name), QString());
        m->add(d);
        d->Release();
        // Counts on add() putting the new database last. As in addTable(), the result is borrowed.
        return m->databaseAt(m->databaseCount() - 1);
    }

    // Stores value i in field i. Null values are skipped, and a list shorter than the fields
    // leaves the rest unset, so {2} fills the first field alone.
    static void row(CKTBTable *table, const QVariantList &values)
    {
        CKTBRecord *r = table->createRecord();
        CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
        for (int i = 0; i < values.size(); ++i)
            if (!values[i].isNull())
                r->storeVariant(fields->fieldAt(i), values[i]);
        table->attachRecord(-1, r);
        r->Release();
    }

    static void build(CKTBModel *m)
    {
        m->setName(QStringLiteral("Project"));
        m->setAliasName(QStringLiteral("P"));
        m->setBizVersion(QStringLiteral("7"));
        m->setRemark(QString::fromUtf8("备注"));
        CKVNExtPropDef *prop = plain(m->extPropDefsObj())->insert(-1);
        prop->setCode(QStringLiteral("Owner"));
        prop->setValue(QStringLiteral("me"));
        CKTBConstDef *c = m->constDefsObj()->insertConst(-1);
        c->setCode(QStringLiteral("Rate"));
        c->setValue(QStringLiteral("3"));

        CKTBDatabase *business = addDatabase(m, "Business");
        business->setDisplayName(QStringLiteral("Biz"));
        business->setLogCommand(true);
        CKTBScript *script = business->scriptList()->insertScript(-1);
        script->setName(QStringLiteral("init"));
        script->setText(QStringLiteral("x := 1"));
        CKTBTable *bill = addTable(business, tkNormalTable, "Bill");
        field(bill, fkPrimaryKey, "ID", dtLongInt);
        field(bill, fkNormalData, "Name", dtString);
        field(bill, fkNormalData, "Qty", dtLongInt);
        field(bill, fkNormalData, "Price", dtDouble);
        field(bill, fkNormalData, "Memo", dtText);
        CKTBTable *info = addTable(business, tkPropTable, "Info");
        field(info, fkNormalData, "Title", dtString);
        CKTBDatabase *rates = addDatabase(m, "Rates");
        CKTBTable *rate = addTable(rates, tkNormalTable, "Rate");
        field(rate, fkPrimaryKey, "Code", dtString);
        field(rate, fkNormalData, "Value", dtDouble);

        // The tables and fields are complete by now; from here on records are added.
        m->setMode(mLoading);
        row(bill, {1, QStringLiteral("Steel"), 3, 1.5, QString::fromUtf8("钢")});
        row(bill, {2, QStringLiteral("Wood"), QVariant(), 2.25, QString()});
        // A property table may already hold a record of its own. Both branches end with "Site" in
        // the Title of the first record, and neither adds a second one.
        if (info->recordCount() == 0)
            row(info, {QStringLiteral("Site")});
        else
            info->recordAt(0)->storeVariant(info->schema()->fieldSchemaAt(0), QStringLiteral("Site"));
        row(rate, {QStringLiteral("A"), 0.5});
    }
};

// The fixture's model saved as plain XML at path, its table Bill's first record written again up
// to the size, each with a key of its own; with a version, as a file of that version. The count
// of records goes to *records.
inline QByteArray repeatedBillRecords(CKTBModel *model, const QString &path, qint64 size,
                                      const QByteArray &version = QByteArray(), int *records = nullptr)
{
    model->saveAs(path, KTBSavePlainXml);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray one = f.readAll();
    // Done before any offset is taken, since a version of another length would shift them.
    if (!version.isEmpty())
        one.replace("DataFormatVersion=\"2.5.12\"", "DataFormatVersion=\"" + version + "\"");
    // Finds the record with key 1, then the start of its line and the end of its list. The blanks
    // before the tag are kept as padding for the new lines.
    const int first = one.indexOf("<o:Record>1,");
    const int lineStart = one.lastIndexOf('\n', first) + 1;
    const int end = one.indexOf("</c:Records>", first);
    const QByteArray pad = one.mid(lineStart, first - lineStart);
    QByteArray body;
    body.reserve(int(size) + 4096);
    int n = 0;
    // The size is tested before a record is added, so the body ends with the first record that
    // reaches it, and a size of zero gives none. Record 98 reads 98, 'Item 98', 1, 0.5, since 98 %
    // 97 is 1.
    while (body.size() < size) {
        ++n;
        body += pad + "<o:Record>" + QByteArray::number(n) + ",&apos;Item " + QByteArray::number(n) + "&apos;," +
                QByteArray::number(n % 97) + ",0.5,&apos;\xE9\x92\xA2&apos;</o:Record>\r\n";
    }
    if (records)
        *records = n;
    // Keeps the text before the first record's line and the text from the line of the closing tag
    // on, so the fixture's own two bills are replaced, not added to. The result is longer than the
    // size asked for by these two parts.
    return one.left(lineStart) + body + one.mid(one.lastIndexOf('\n', end) + 1);
}

} // namespace ktbtest
