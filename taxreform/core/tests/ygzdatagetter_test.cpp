// The macro values of a unit project: the real table-macro tool over a generated unit model with
// the province's script model, stand-in tools that fail, hang or succeed without writing, the
// macro file's name, its values and the alias lines.
#include "kbyhand.h"
#include "core/ygzdatagetter.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "text/kgbkcodec.h"
#include "ygzprojecttestsupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace ygzdatagetter_test {

using ktaxreform::ApplicationFolder;

// A unit model with table macros, the province's script model and its alias rows.
const char *const kFolder = R"({"models": {
 "unit": {"databases": [{"name": "BusinessDB", "tables": [
  {"name": "Summary", "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "Code", "type": "string"}],
   "macros": [{"code": "总价", "expression": "Bill.Amount[].Sum"}, {"code": "TotalQty", "expression": "Bill.Qty[].Sum"}]},
  {"name": "Bill", "fields": [{"name": "BillID", "kind": "key"}, {"name": "Code", "type": "string"},
    {"name": "Qty", "type": "double"}, {"name": "Price", "type": "double"},
    {"name": "Amount", "kind": "calculated", "type": "double", "expression": "Qty*Price"}],
   "columns": ["Code", "Qty", "Price"], "rows": [["B1", 2, 10.5], ["B2", 3, 100], ["B3", 0.5, 1234.567]]}]}]},
 "scripts": {"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select Amount from Bill where Code = 'B2'", "A", "Amount", "old", 0],
            [true, "select Qty from Bill where Code = 'B1'", "D", "Amount", "old", 0],
            [true, "select Qty from Bill where Code = 'B3'", "D", "Amount", "old", 0],
            [true, "select Nothing from Nowhere", "E", "Amount", "old", 0],
            [false, "select Qty from Bill where Code = 'B1'", "F", "Amount", "9", 0],
            [true, "select Qty from Bill where Code = 'B1'", "A", "NoSuchField", "old", 0],
            [true, "select Price from Bill where Code = 'B2'", "A", "CostRatio", "old", 1]]}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "MacroAlias", "fields": [{"name": "MacroAliasID", "kind": "key"}, {"name": "Name", "type": "string", "unicode": true},
    {"name": "AliasName", "type": "string", "unicode": true}],
   "columns": ["Name", "AliasName"],
   "rows": [["总价", "合计"], ["totalqty", "数量"], ["无此宏", "无"], ["TotalQty", "X=Y"], ["TotalQty", "数量2"]]}]}]}},
 "outputs": [{"path": "units/unit.KTB", "model": "unit", "format": "binary"},
             {"path": "units/unit.KT", "model": "unit", "format": "binary"},
             {"path": "units/unit.KTBX", "model": "unit", "format": "binary"},
             {"path": "Shandong/SQLScript.KTB", "model": "scripts", "format": "binary"},
             {"path": "Shandong/RegionalSpecial.KTB", "model": "rs"}]})";

// A conversion project of 山东 with one unit and the fee lines the script model names.
class Conversion {
public:
    Conversion()
    {
        EXPECT_TRUE(m_app.isValid()) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.write(QString::fromUtf8(kFolder))) << m_app.error().toStdString();
        EXPECT_TRUE(m_app.addLedgerTally({QStringLiteral("Shandong")})) << m_app.error().toStdString();
        YGZProject::setApplicationFolder(m_app.path());
        m_project.setFiles({QStringLiteral("unit.KCE5")});
        m_project.prepareWorkFolder();
        model = m_project.ygzModel();
        add("ProjectInfo", {{"Province", QStringLiteral("山东")}, {"ProvinceConfigFolder", QStringLiteral("Shandong")}});
        m_project.loadProvinceConfig(m_project.configFolderPath(QStringLiteral("Shandong")));
        bid = add("BidNode", {{"NodeType", 2}}).asInteger(QStringLiteral("BidNodeID"));
        const int other = add("BidNode", {{"NodeType", 2}}).asInteger(QStringLiteral("BidNodeID"));
        for (const auto &line : std::initializer_list<std::pair<const char *, int>>{{"A", 0}, {"A", 1}, {"D", 0}, {"E", 0}, {"F", 0}})
            add("Summary", {{"BidNodeID", bid}, {"CostCode", line.first}, {"RateType", line.second}, {"Amount", 1.0}});
        add("Summary", {{"BidNodeID", other}, {"CostCode", "A"}, {"RateType", 0}, {"Amount", 1.0}});
    }
    ~Conversion()
    {
        model = KTBModel();
        m_project.clear();
    }
    YGZProject *project() { return &m_project; }
    QString path(const QString &relative) const { return m_app.path() + QLatin1Char('/') + relative; }

    KTBRecord add(const char *table, const QVariantMap &values)
    {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        KTBRecord record = t.newRecord();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            record.setValue(it.key(), it.value());
        t.append(record);
        return record;
    }
    // "code/rate type/bid node" = Amount of every fee line, in table order.
    QStringList amounts() const
    {
        QStringList out;
        const KTBTable t = model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
        for (int i = 0; i < t.recordCount(); ++i) {
            const KTBRecord r = t.records(i);
            out << QStringLiteral("%1/%2/%3=%4")
                       .arg(r.asString(QStringLiteral("CostCode")))
                       .arg(r.asInteger(QStringLiteral("RateType")))
                       .arg(r.asInteger(QStringLiteral("BidNodeID")) == bid ? QStringLiteral("unit") : QStringLiteral("other"))
                       .arg(kbyhand::digitsOf(r.asFloat(QStringLiteral("Amount"))));
        }
        return out;
    }
    // Replaces the tool with a shell script (no script: no tool at all).
    void standInTool(const char *script)
    {
        const QString tool = path(QStringLiteral("LedgerTally"));
        QFile::remove(tool);
        if (!script)
            return;
        QFile f(tool);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\n") + script + '\n');
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    KTBModel model;
    int bid = -1;

private:
    ApplicationFolder m_app;
    YGZProject m_project;
};

QStringList iniLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return kgbk::decode(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// The real tool: its macro file, the script values on the unit's own lines (the later row of one
// code stays, a failed statement gives 0, an invalid row and an unknown field change nothing), a
// stale work-folder copy not used; and without a project only the macro file.
TEST_F(TaxReformFeeLines, ToolGivesMacroValuesAndScriptValuesReachTheUnitsLines)
{
    Conversion c;
    const QString unit = c.path(QStringLiteral("units/unit.KTB"));
    {
        QFile stale(c.project()->workFolder() + QStringLiteral("/SQLScript.KTB"));
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("left by another unit");
    }
    YGZ::YGZDataGetter getter;
    getter.setProject(c.project());
    getter.setBidNodeID(c.bid);
    const QString macros = getter.getData(QStringLiteral("Shandong"), unit);
    EXPECT_EQ(getter.error(), QString());
    EXPECT_TRUE(c.project()->unitMessages().isEmpty());
    EXPECT_EQ(macros, c.path(QStringLiteral("units/unit.txt")));
    QHash<QString, double> values;
    ASSERT_TRUE(YGZ::readMacroValues(macros, &values));
    EXPECT_EQ(values.value(QStringLiteral("总价")), 938.2835);
    EXPECT_EQ(values.value(QStringLiteral("TotalQty")), 5.5);
    EXPECT_EQ(c.amounts(), (QStringList{"A/0/unit=300", "A/1/unit=1", "D/0/unit=0.5", "E/0/unit=0", "F/0/unit=1", "A/0/other=1"}));
    const KTBTable summary = c.model.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
    EXPECT_EQ(summary.records(1).asFloat(QStringLiteral("CostRatio")), 100);

    // The general path: no project, no bid node, two arguments; the lines stay.
    summary.records(0).setAsFloat(QStringLiteral("Amount"), 7);
    QFile::remove(macros);
    YGZ::YGZDataGetter plain;
    EXPECT_EQ(plain.getData(QStringLiteral("Shandong"), unit), macros);
    EXPECT_EQ(plain.error(), QString());
    EXPECT_TRUE(QFile::exists(macros));
    EXPECT_EQ(summary.records(0).asFloat(QStringLiteral("Amount")), 7);
}

// Stand-in tools: one that succeeds without rewriting the script model leaves its texts, which are
// no numbers and so write 0; a failing, crashing, missing or hanging tool writes nothing and marks
// the unit; a macro file that exists but cannot be read marks it too; none is "no macros".
TEST_F(TaxReformFeeLines, ToolFailuresMarkTheUnitAndWriteNoValues)
{
    const struct {
        const char *label;
        const char *script; // null: no tool
        bool macroFileIsFolder;
        const char *error; // empty: none
        const char *amountOfA;
    } cases[] = {
        {"success without values", "exit 0", false, "", "A/0/unit=0"},
        {"exit code", "exit 3", false, "（返回 3，", "A/0/unit=1"},
        {"crash", "kill -KILL $$", false, "时异常退出", "A/0/unit=1"},
        {"no tool", nullptr, false, "找不到表格宏工具 LedgerTally", "A/0/unit=1"},
        {"hang", "exec sleep 60", false, "超过 0.3 秒", "A/0/unit=1"},
        {"unreadable macro file", "exit 0", true, "不是文件", "A/0/unit=0"},
    };
    for (const auto &k : cases) {
        Conversion c;
        c.standInTool(k.script);
        YGZ::YGZDataGetter::setToolTimeout(300);
        const QString unit = c.path(QStringLiteral("units/unit.KTB"));
        if (k.macroFileIsFolder)
            QDir().mkpath(YGZ::YGZDataGetter::macroFileName(unit));
        YGZ::YGZDataGetter getter;
        getter.setProject(c.project());
        getter.setBidNodeID(c.bid);
        EXPECT_EQ(getter.getData(QStringLiteral("Shandong"), unit), c.path(QStringLiteral("units/unit.txt"))) << k.label;
        const QString error = QString::fromUtf8(k.error);
        EXPECT_EQ(getter.error().isEmpty(), error.isEmpty()) << k.label << ": " << getter.error().toStdString();
        EXPECT_TRUE(getter.error().contains(error)) << k.label << ": " << getter.error().toStdString();
        const auto messages = c.project()->unitMessages();
        if (error.isEmpty()) {
            EXPECT_TRUE(messages.isEmpty()) << k.label;
        } else {
            ASSERT_EQ(messages.size(), 1) << k.label;
            EXPECT_EQ(messages.first().first, c.bid) << k.label;
            EXPECT_EQ(messages.first().second, getter.error()) << k.label;
        }
        EXPECT_EQ(c.amounts().first(), QString::fromLatin1(k.amountOfA)) << k.label;
        YGZ::YGZDataGetter::setToolTimeout(0);
    }
    EXPECT_EQ(YGZ::YGZDataGetter::toolTimeout(), 120000);
}

// The getter drops four characters before ".txt" whatever the extension, while the tool writes
// the complete base name + ".txt": for other extensions the getter names a file the tool never
// wrote, so the unit has no macro values and the alias step writes nothing.
TEST_F(TaxReformFeeLines, ShortAndLongExtensionsNameAFileTheToolNeverWrote)
{
    const struct {
        const char *unit, *getterFile, *toolFile;
    } cases[] = {
        {"units/unit.KT", "units/uni.txt", "units/unit.txt"},
        {"units/unit.KTBX", "units/unit..txt", "units/unit.txt"},
    };
    for (const auto &k : cases) {
        Conversion c;
        YGZ::YGZDataGetter getter;
        getter.setProject(c.project());
        getter.setBidNodeID(c.bid);
        const QString macros = getter.getData(QStringLiteral("Shandong"), c.path(QString::fromLatin1(k.unit)));
        EXPECT_EQ(macros, c.path(QString::fromLatin1(k.getterFile))) << k.unit;
        EXPECT_EQ(getter.error(), QString()) << k.unit;
        EXPECT_TRUE(QFile::exists(c.path(QString::fromLatin1(k.toolFile)))) << k.unit;
        QHash<QString, double> values;
        EXPECT_TRUE(YGZ::readMacroValues(macros, &values)) << k.unit;
        EXPECT_TRUE(values.isEmpty()) << k.unit;
        YGZ::YGZMacroAlias alias;
        alias.setMacroFile(macros);
        alias.setProject(c.project());
        alias.exec();
        EXPECT_FALSE(QFile::exists(macros)) << k.unit;
        QFile::remove(c.path(QString::fromLatin1(k.toolFile)));
    }
    EXPECT_EQ(YGZ::YGZDataGetter::macroFileName(QStringLiteral("abc")), QStringLiteral(".txt"));
}

// Aliases go only to keys of exactly the macro's name, with the value of its first key; an alias
// name that would write another key is refused; a file without a final line end gets one; a
// second run appends again.
TEST_F(TaxReformFeeLines, AliasLinesJoinTheMacroFileForExactNamesOnly)
{
    Conversion c;
    const QString macros = c.path(QStringLiteral("units/macros.txt"));
    {
        QFile f(macros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kgbk::encode(QStringLiteral("[Summary]\r\n总价=938.2835\r\nTotalQty=5.5\r\n总价=1")));
    }
    for (int run = 0; run < 2; ++run) {
        YGZ::YGZMacroAlias alias;
        alias.setMacroFile(macros);
        alias.setProject(c.project());
        alias.exec();
    }
    EXPECT_EQ(iniLines(macros), (QStringList{"[Summary]", "总价=938.2835", "TotalQty=5.5", "总价=1", "合计=938.2835", "数量2=5.5",
                                             "合计=938.2835", "数量2=5.5"}));
    QHash<QString, double> values;
    ASSERT_TRUE(YGZ::readMacroValues(macros, &values));
    EXPECT_EQ(values.value(QStringLiteral("合计")), 938.2835);
    // The later key of a name wins when the values are read.
    EXPECT_EQ(values.value(QStringLiteral("总价")), 1);

    // Without a project or an alias table nothing is written.
    const QByteArray before = [&] {
        QFile f(macros);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    YGZ::YGZMacroAlias unlinked;
    unlinked.setMacroFile(macros);
    unlinked.exec();
    QFile f(macros);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The values of a macro file: numbers at full precision, anything else 0, other groups ignored,
// bad bytes kept through the lossless codec, a missing file empty, a huge one refused.
TEST_F(TaxReformFeeLines, MacroFileValues)
{
    Conversion c;
    const QString macros = c.path(QStringLiteral("units/values.txt"));
    {
        QFile f(macros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Other]\r\nA=5\r\n[Summary]\r\nBIG=16777217\r\nTOTAL= 1234567.891 \r\nWORD=abc\r\nINF=inf\r\n"
                "\x80\xFF=2\r\nnoequals\r\n;A=3\r\nEMPTY=\r\n");
    }
    QHash<QString, double> values;
    ASSERT_TRUE(YGZ::readMacroValues(macros, &values));
    EXPECT_EQ(values.value(QStringLiteral("BIG")), 16777217.0);
    EXPECT_EQ(values.value(QStringLiteral("TOTAL")), 1234567.891);
    EXPECT_EQ(values.value(QStringLiteral("WORD"), -1), 0);
    EXPECT_EQ(values.value(QStringLiteral("INF"), -1), 0);
    EXPECT_EQ(values.value(QStringLiteral("EMPTY"), -1), 0);
    EXPECT_EQ(values.value(kgbk::decode(QByteArray("\x80\xFF")), -1), 2);
    EXPECT_FALSE(values.contains(QStringLiteral("A")));
    EXPECT_EQ(values.size(), 6);

    EXPECT_TRUE(YGZ::readMacroValues(c.path(QStringLiteral("units/none.txt")), &values));
    EXPECT_TRUE(values.isEmpty());
    {
        QFile f(macros);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(YGZ::kMaxMacroFileSize + 1));
    }
    QString error;
    EXPECT_FALSE(YGZ::readMacroValues(macros, &values, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("超过"))) << error.toStdString();
}

} // namespace ygzdatagetter_test
