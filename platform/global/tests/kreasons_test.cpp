// The engine's and the script engine's refusals said in Chinese: texts as the engines raise them,
// and refusals raised by the real engine on a real model and a damaged file.
#include "global/kreasons.h"
#include "kglobaltest.h"

#include "ktb/ktb.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"

#include <QFile>
#include <QRegularExpression>

#include <functional>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kreasons_test {

namespace {

bool hasLatinWord(const QString &text)
{
    // Names the refusal carries may be Latin; a reason of its own may not hold an English word
    // of four letters or more besides them.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
    return word.match(text).hasMatch();
}

// Database "DB" with the table "Materials" (MaterialsID key, Code text), one row.
KTBModel materialsModel()
{
    KTBModel model = ktbEngine().createModel(false);
    IKTBModel *m = model.intf();
    m->setMode(mDesign);
    IKTBDatabase *db = m->New(QStringLiteral("DB"), QString());
    m->add(db);
    IKTBTables *tables = db->tables();
    IKTBTable *table = tables->New(tkNormalTable);
    table->setName(QStringLiteral("Materials"));
    IKTBTableSchema *schema = table->tableSchema();
    IKTBFieldSchemas *fields = schema->fieldSchemas();
    schema->Release();
    IKTBFieldSchema *key = fields->add(fkPrimaryKey);
    key->setFieldName(QStringLiteral("MaterialsID"));
    key->setDataType(dtLongInt);
    key->Release();
    IKTBFieldSchema *code = fields->add(fkNormalData);
    code->setFieldName(QStringLiteral("Code"));
    code->setDataType(dtString);
    code->Release();
    fields->Release();
    tables->add(table);
    table->Release();
    tables->Release();
    db->Release();
    m->setMode(mOperating);
    const KTBTable materials = model.findTable(QStringLiteral("DB"), QStringLiteral("Materials"));
    KTBRecord rec = materials.newRecord();
    rec.setAsString(QStringLiteral("Code"), QStringLiteral("C30"));
    materials.append(rec);
    return model;
}

} // namespace

TEST(GlobalReasons, EngineTextsAreSaidInChineseWithTheirNamesAndPositions)
{
    const struct {
        const char *message;
        int position;
        const char *expected;
    } cases[] = {
        {"Table NoSuchTable does not exist", 0, "表 NoSuchTable 不存在"},
        {"Table[Summary] of Database[DB] does not exist", 0, "数据库[DB]中没有表[Summary]"},
        {"The file is not a model file", 0, "文件不是模型文件"},
        // The place a model file's reader says stays after the reason.
        {"The file is not a model file (byte 0)", 0, "文件不是模型文件（第 0 字节处）"},
        {"The binary model stream is damaged or cut short (byte 27)", 0, "二进制模型数据已损坏或不完整（第 27 字节处）"},
        {"The file is not a model file (byte 3 of the container's expanded content)", 0, "文件不是模型文件（解压后内容的第 3 字节处）"},
        {"The file is not a JSON model document: the file is empty (byte 0, line 1)", 0,
         "文件不是 JSON 模型文档：文件是空的（第 0 字节处，第 1 行）"},
        {"Invalid XML model document: Premature end of document. (line 4, column 12)", 0,
         "XML 模型文档无效：文档意外结束（可能不完整）（第 4 行第 12 列）"},
        {"Identifier Foo at 8 character is invalid", 0, "第 8 个字符处的标识符 Foo 无效"},
        // The expression engine's position comes as the code.
        {"Invalid expression. Operand is expected", 5, "表达式无效：这里缺少运算数（第 5 个字符处）"},
        // Named places out of order keep their names where the English put them.
        {"Field value[7] of [Lines] table foreign key field [OrderID] does not exist in master table", 0,
         "表[Lines]外键字段[OrderID]的值[7]在主表中不存在"},
        // A label passed as a filled place is said too.
        {"Left and right parenthesis are missing in List of Field Name", 0, "字段名列表缺少左右括号"},
        // A filled name that looks like a place stays as it is.
        {"Table %2 does not exist", 0, "表 %2 不存在"},
        // Behind a context, the known part is said and the context kept.
        {"unit1.KTB: Table Foo does not exist", 0, "unit1.KTB：表 Foo 不存在"},
        {"Cell B2: Table Foo does not exist", 0, "单元格 B2：表 Foo 不存在"},
        // The report engine's cell before the reason.
        {"Cell B2:数据源[Materials]不存在", 0, "单元格 B2：数据源[Materials]不存在"},
        {"Extend Cell C5, Design Cell C3:Variable [X] is not defined", 0, "扩展单元格 C5（设计单元格 C3）：变量[X]没有定义"},
        // A Chinese sentence ending in Qt's English reason: the reason is said too.
        {"模板文件已损坏（第 1 行第 1 列）：error occurred while parsing element", 0, "模板文件已损坏（第 1 行第 1 列）：元素无法解析（不是有效的 XML）"},
        // Several lines: each said by itself, the path kept.
        {"No such file or directory\n/tmp/missing/rates.KTB", 0, "文件或文件夹不存在\n/tmp/missing/rates.KTB"},
        // Chinese already: as it is.
        {"JSON 数据格式不正确（位置 3）", 0, "JSON 数据格式不正确（位置 3）"},
        // Unknown: the engine refused, with the names it carries.
        {"Something odd about [Materials] and 'Code'", 0, "数据引擎拒绝了这一操作（涉及 Materials、Code）"},
        {"Something odd", 0, "数据引擎拒绝了这一操作"},
        {"", 0, "数据引擎拒绝了这一操作，没有说明原因"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kreason::engineReason(QString::fromUtf8(c.message), c.position), QString::fromUtf8(c.expected)) << c.message;
    // An expression-engine exception: its code is the position, a bare token what it could not read.
    EXPECT_EQ(kreason::engineReason(KXPException(QStringLiteral("Parenthesis does not match"), 7)), QStringLiteral("括号不配对（第 7 个字符处）"));
    EXPECT_EQ(kreason::engineReason(KXPException(QStringLiteral("'abc"), 5)), QStringLiteral("表达式中的 'abc 无法识别（第 5 个字符处）"));
    // A model exception's code is no position.
    EXPECT_EQ(kreason::engineReason(KTBException(QStringLiteral("Table Foo does not exist"), 46)), QStringLiteral("表 Foo 不存在"));
}

TEST(GlobalReasons, ScriptErrorsAreSaidInChineseWithTheirLine)
{
    const struct {
        const char *error;
        int line;
        const char *expected;
    } cases[] = {
        {"SyntaxError: Parse error", 1, "第 1 行：语法错误：无法解析，请检查这一行的写法（缺少运算数、括号或引号不配对等）"},
        {"ReferenceError: Can't find variable: FBFXHJ", 0, "引用错误：找不到变量 FBFXHJ（它没有定义）"},
        {"TypeError: Result of expression 'o' [undefined] is not an object.", 3, "第 3 行：类型错误：o 的值是未定义，不是对象，不能取它的属性"},
        {"TypeError: Result of expression 'Math.foo' [undefined] is not a function.", 0,
         "类型错误：Math.foo 的值是未定义，不是函数，不能调用"},
        {"RangeError: Maximum call stack size exceeded.", 0, "范围错误：函数调用嵌套过深（可能是无止境的递归）"},
        {"RangeError: toFixed() digits argument must be between 0 and 20", 0, "范围错误：toFixed() 的位数必须在 0 到 20 之间"},
        {"SyntaxError: Invalid regular expression: missing )", 0, "语法错误：正则表达式无效：缺少右括号"},
        {"SyntaxError: Invalid return statement.", 0, "语法错误：return 只能用在函数中"},
        // The sandbox's form names the line itself; a given line wins.
        {"line:2 error:SyntaxError: Parse error", 0, "第 2 行：语法错误：无法解析，请检查这一行的写法（缺少运算数、括号或引号不配对等）"},
        {"line:2 error:ReferenceError: Can't find variable: B", 4, "第 4 行：引用错误：找不到变量 B（它没有定义）"},
        {"time limit of 2000 ms reached", 0, "运行超过了 2000 毫秒的时限，已中止（可能是无止境的循环）"},
        {"not an expression (two operands in a row): A B", 0, "A B 不是一个计算式：两个运算数相连，中间缺少运算符"},
        {"no finite number: 1/0", 0, "1/0 的结果不是有限的数（例如除以零）"},
        // The script's own Error keeps its author's words; a thrown value too.
        {"Error: 基数缺失", 0, "错误：基数缺失"},
        {"plain", 0, "脚本抛出了 plain"},
        // A kind with a detail the table does not know: the kind, without the English.
        {"TypeError: Something new", 0, "类型错误（脚本引擎的说明无法译出）"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kreason::scriptReason(QString::fromUtf8(c.error), c.line), QString::fromUtf8(c.expected)) << c.error;
}

// Refusals raised by the engine itself: a query on a table the model lacks, a query that does not
// parse, a file that is no model. Each reason is Chinese and names what the refusal names.
TEST(GlobalReasons, TheEnginesOwnRefusalsAreSaidInChinese)
{
    kgt::app();
    KTBModel model = materialsModel();
    struct Refusal {
        QString what;
        std::function<void()> run;
        QStringList names;
    };
    const QString garbage = ktest::tempDir() + QStringLiteral("/reasons-garbage.KTB");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is plain text, not a model");
    }
    // A whole model file, and the first third of it.
    const QString cut = ktest::tempDir() + QStringLiteral("/reasons-cut.KTB");
    {
        const QString whole = ktest::tempDir() + QStringLiteral("/reasons-whole.KTB");
        KTBModelPersistent(model).saveAs(whole, ffBinary2);
        QFile in(whole);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray bytes = in.readAll();
        QFile out(cut);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes.left(bytes.size() / 3));
        in.close();
        QFile::remove(whole);
    }
    const Refusal refusals[] = {
        {QStringLiteral("cut model"), [&] { KTBModel m = ktbEngine().createModel(false); KTBModelPersistent(m).loadFromFile(cut, false, false); },
         {}},
        {QStringLiteral("missing table"), [&] { model.executeSQL(QStringLiteral("select Foo from NoSuchTable"), false); },
         {QStringLiteral("NoSuchTable")}},
        {QStringLiteral("statement that does not parse"), [&] { model.executeSQL(QStringLiteral("select from where"), false); }, {QStringLiteral("where"), QStringLiteral("7")}},
        {QStringLiteral("missing field"), [&] { model.executeSQL(QStringLiteral("select Foo from Materials"), false); },
         {QStringLiteral("Foo"), QStringLiteral("Materials")}},
        {QStringLiteral("no model"), [&] { KTBModel m = ktbEngine().createModel(false); KTBModelPersistent(m).loadFromFile(garbage, false, false); },
         {}},
    };
    for (const Refusal &r : refusals) {
        bool raised = false;
        try {
            r.run();
        } catch (const KVNException &e) {
            raised = true;
            const QString reason = kreason::engineReason(e);
            EXPECT_TRUE(kreason::isChinese(reason)) << qPrintable(r.what) << ": " << qPrintable(reason) << " from " << qPrintable(e.message());
            EXPECT_FALSE(reason.startsWith(QStringLiteral("数据引擎拒绝了这一操作")))
                << qPrintable(r.what) << ": the table lacks " << qPrintable(e.message());
            QString rest = reason;
            for (const QString &name : r.names) {
                EXPECT_TRUE(reason.contains(name)) << qPrintable(r.what) << ": " << qPrintable(reason);
                rest.remove(name);
            }
            EXPECT_FALSE(hasLatinWord(rest)) << qPrintable(r.what) << ": " << qPrintable(reason);
        }
        EXPECT_TRUE(raised) << qPrintable(r.what);
    }
    QFile::remove(garbage);
    QFile::remove(cut);
}

} // namespace kreasons_test
