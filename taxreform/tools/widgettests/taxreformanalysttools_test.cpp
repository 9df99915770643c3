// The analyst tools as a user drives them, offscreen: the formula editor, the rate manager, and
// the analysis-query, fee-summary, report and report-item windows over projects on the real
// template; dialogs and message boxes answered through the modal seam, results read back from
// the models, the files (reloaded through the engine) and the clipboard.
#include "kbyhand.h"
#include "core/yfilehandler.h"
#include "core/ygzproject.h"
#include "global/kreasons.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "core/ygzresources.h"
#include "core/ygzscriptsandbox.h"
#include "kfixturedescription.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "modal/kmodal.h"
#include "result/reportitemdata.h"
#include "tools/ygzentries.h"
#include "tools/ygzformulaeditor.h"
#include "tools/ygzratemanager.h"
#include "tools/ygzviewanalysis.h"
#include "tools/ygzviewktbtable.h"
#include "tools/ygzviewreport.h"
#include "tools/ygzviewreportitem.h"
#include "ktestsupport.h"
#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QColor>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

namespace taxreformanalysttools_test {

// The shared two-unit Beijing conversion.
using ktaxreform::addRow;
using ktaxreform::confirmBeijing;
using ktaxreform::dbTable;
inline QString conversionFolders() { return ktaxreform::beijingConversionFolders(); }

QApplication *application()
{
    static QTemporaryDir home;
    static QApplication *app = [] {
        QApplication *instance = &ktest::application<QApplication>("taxreform_tools_tests", [] {
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
        });
        ygzRegisterResources();
        return instance;
    }();
    return app;
}

// What the seam showed: "title|text" of each message box; file dialogs take the next choice.
struct Seam {
    QStringList boxes;
    QStringList choices;
    int boxAnswer = QMessageBox::Ok;
    QString picture; // the next box's, when the run asks for pictures
    Seam()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes << box->windowTitle() + QLatin1Char('|') + box->text();
                const QByteArray folder = qgetenv("KTR_SCREENSHOT_DIR");
                if (!picture.isEmpty() && !folder.isEmpty()) {
                    box->show();
                    box->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + picture + QStringLiteral(".png"));
                    box->hide();
                    picture.clear();
                }
                return boxAnswer;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                const QString choice = choices.isEmpty() ? QString() : choices.takeFirst();
                if (choice.isEmpty())
                    return QDialog::Rejected;
                dialog->selectFile(choice);
                return QDialog::Accepted;
            }
            return 0;
        });
    }
    ~Seam() { kmodal::setModalAnswerer({}); }
};

template <class T> T *child(QWidget &window, const char *name)
{
    T *widget = window.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void click(QWidget &window, const char *button)
{
    if (auto *b = child<QAbstractButton>(window, button))
        QTest::mouseClick(b, Qt::LeftButton);
}

QStringList rowTexts(const QAbstractItemModel *model, int row)
{
    QStringList out;
    for (int c = 0; model && c < model->columnCount(); ++c)
        out << model->data(model->index(row, c)).toString();
    return out;
}

QStringList columnTexts(const QAbstractItemModel *model, int column)
{
    QStringList out;
    for (int r = 0; model && r < model->rowCount(); ++r)
        out << model->data(model->index(r, column)).toString();
    return out;
}

// Saves a window for a look at it, when the run asks for it.
void grabWindow(QWidget &window, const char *name)
{
    const QByteArray folder = qgetenv("KTR_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    window.show();
    window.grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

KTBModel reload(const QString &path)
{
    KTBModel model;
    EXPECT_TRUE(loadModelFile(model, path, false)) << path.toStdString();
    return model;
}

// ---- A project converted by the whole road ----

QJsonObject field(const char *name, const char *type)
{
    if (QByteArray(type) == "key")
        return QJsonObject{{"name", QString::fromLatin1(name)}, {"kind", "key"}};
    QJsonObject f{{"name", QString::fromLatin1(name)}, {"type", QString::fromLatin1(type)}};
    if (QByteArray(type) == "string" || QByteArray(type) == "text")
        f.insert(QStringLiteral("unicode"), true);
    return f;
}

QJsonObject table(const char *name, const QJsonArray &fields, const QJsonArray &columns, const QJsonArray &rows)
{
    return QJsonObject{{"name", QString::fromLatin1(name)}, {"fields", fields}, {"columns", columns}, {"rows", rows}};
}

QJsonObject model(const char *database, const QJsonArray &tables)
{
    return QJsonObject{{"databases", QJsonArray{QJsonObject{{"name", QString::fromLatin1(database)}, {"tables", tables}}}}};
}

// One description with the models written to their paths, binary.
QString description(const QList<QPair<QString, QJsonObject>> &files)
{
    QJsonObject models;
    QJsonArray outputs;
    int n = 0;
    for (const auto &file : files) {
        const QString id = QStringLiteral("m%1").arg(n++);
        models.insert(id, file.second);
        outputs.append(QJsonObject{{"path", file.first}, {"model", id}, {"format", "binary"}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"models", models}, {"outputs", outputs}}).toJson(QJsonDocument::Compact));
}

QString item(int type, const QString &text)
{
    ReportItemData data;
    data.eType = type;
    data.strText = text;
    return data.toJson();
}

class TaxReformAnalystToolsUi : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        YGZProject::setApplicationFolder(app.path());
    }
    void TearDown() override
    {
        g_mapProjCity.remove(QStringLiteral("bj"));
        for (auto &p : projects)
            p->clear();
        projects.clear();
        YGZProject::setApplicationFolder(QString());
    }
    // A project on the real template, its province folder "Province" below the application
    // folder with the models given; one unit project (BidNodeID 100) unless told otherwise.
    YGZProject *project(const QList<QPair<QString, QJsonObject>> &provinceFiles, const QString &folder = QStringLiteral("Province"))
    {
        QList<QPair<QString, QJsonObject>> files;
        for (const auto &f : provinceFiles)
            files.append({folder + QLatin1Char('/') + f.first, f.second});
        if (!files.isEmpty()) {
            EXPECT_TRUE(app.write(description(files))) << app.error().toStdString();
        }
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *p = projects.back().get();
        p->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        p->prepareWorkFolder();
        EXPECT_FALSE(p->ygzModel().isNull());
        QDir().mkpath(app.path() + QLatin1Char('/') + folder);
        p->loadProvinceConfig(app.path() + QLatin1Char('/') + folder + QLatin1Char('/'));
        return p;
    }
    // The kit's two-unit file converted for 北京: unzip, the confirmation, every unit calculated.
    YGZProject *converted()
    {
        EXPECT_TRUE(app.write(conversionFolders())) << app.error().toStdString();
        EXPECT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        projects.push_back(std::make_unique<YGZProject>());
        YGZProject *p = projects.back().get();
        p->setFiles({app.path() + QStringLiteral("/bj2.KCE5")});
        p->prepareWorkFolder();
        YFileHandler handler(p);
        handler.handleFiles(p->files());
        confirmBeijing(p->ygzModel());
        YProjectHandler units(p->ygzModel());
        units.setProject(p);
        units.calcUnitProjects();
        return p;
    }
    ktaxreform::ApplicationFolder app;
    std::vector<std::unique_ptr<YGZProject>> projects;
};

// ---- Formula editor ----

TEST_F(TaxReformAnalystToolsUi, FormulaEditorComputesEachItemFromTheScript)
{
    Seam seam;
    YGZFormulaEditor editor;
    grabWindow(editor, "formula-editor");
    QAbstractItemModelTester tester(child<QTableView>(editor, "tableView")->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QAbstractItemModel *items = child<QTableView>(editor, "tableView")->model();
    EXPECT_EQ(items->headerData(6, Qt::Horizontal).toString(), QStringLiteral("金额"));
    EXPECT_EQ(child<QTextEdit>(editor, "textEdit")->toPlainText(), QStringLiteral("FBFXHJ = 100;\n"));
    // As opened, twice: a fresh engine each time.
    for (int press = 0; press < 2; ++press) {
        click(editor, "pushButton");
        EXPECT_EQ(items->data(items->index(0, 6)).toString(), QStringLiteral("20")) << press;
    }
    const struct {
        const char *script;
        const char *amount;
    } cases[] = {{"", ""},
                 {"FBFXHJ = (;", ""},
                 // 1/3 x 0.2 = 0.0666..., shown as a figure: 15 significant digits, the last rounded.
                 {"FBFXHJ = 1/3;", "0.0666666666666667"},
                 {"FBFXHJ = 100; A = 5;", "20"},
                 // An endless loop ends at the time limit; the window stays usable.
                 {"while (true) {}", ""}};
    YGZ::ScriptSandbox::setDefaultTimeLimit(200);
    for (const auto &c : cases) {
        child<QTextEdit>(editor, "textEdit")->setPlainText(QString::fromUtf8(c.script));
        click(editor, "pushButton");
        EXPECT_EQ(items->data(items->index(0, 6)).toString(), QString::fromUtf8(c.amount)) << c.script;
    }
    YGZ::ScriptSandbox::setDefaultTimeLimit(0);
    child<QTextEdit>(editor, "textEdit")->setPlainText(QStringLiteral("FBFXHJ = 100;\n"));
    click(editor, "pushButton");
    EXPECT_EQ(items->data(items->index(0, 6)).toString(), QStringLiteral("20"));
}

TEST_F(TaxReformAnalystToolsUi, FormulaExecutorTakesTheBaseAsTypedAndSkipsItemsWithoutCode)
{
    YGZFormulaItemList list;
    list.append({"2", "X", "", "B+C", "", "0.2", "", "", ""});
    list.append({"3", "", "", "B", "", "", "kept", "", ""});
    list.append({"4", "Y", "", "B", "", "", "", "", ""});
    YGZFormulaExecutor executor;
    EXPECT_EQ(executor.execute(&list, QStringLiteral("FBFXHJ = 1; B = 10; C = 5;")), 0);
    // X = B+C * 0.2: only C is multiplied.
    EXPECT_EQ(list.text(1, 6), QStringLiteral("11"));
    EXPECT_EQ(list.text(2, 6), QStringLiteral("kept"));
    EXPECT_EQ(list.text(3, 6), QStringLiteral("10"));
    EXPECT_EQ(list.text(-1, 1), QString());
    EXPECT_EQ(list.text(0, 9), QString());
}

TEST_F(TaxReformAnalystToolsUi, EntriesShowTheFormulaEditorAndTheRateManagerWithoutParent)
{
    YGZ::showFormula(QString());
    YGZ::showRate(QString());
    QStringList shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<YGZFormulaEditor *>(w) && !qobject_cast<YGZRateManager *>(w))
            continue;
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->parentWidget(), nullptr);
        // Closing only hides them.
        w->close();
        EXPECT_FALSE(w->testAttribute(Qt::WA_DeleteOnClose));
        shown << w->windowTitle();
        delete w;
    }
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"YGZFormulaEditor", "YGZRateManager"}));
}

// The language's own built-ins in the user's script, nothing that reaches files, the network or
// other processes, and every script error in the program's message box with its line.
class TaxReformFormulaBuiltins : public TaxReformAnalystToolsUi {};

TEST_F(TaxReformFormulaBuiltins, ScriptsUseTheBuiltInsAndErrorsShowWithTheirLine)
{
    Seam seam;
    YGZFormulaEditor editor;
    const QAbstractItemModel *items = child<QTableView>(editor, "tableView")->model();
    // Item A is FBFXHJ * 0.2.
    const struct {
        const char *script;
        const char *amount;
        const char *box; // the message box's text; null: none
    } cases[] = {
        {"FBFXHJ = Math.max(100, 50);", "20", nullptr},                          // 100 * 0.2
        {"FBFXHJ = parseFloat('12.5') + Number('37.5');", "10", nullptr},         // 50 * 0.2
        {"FBFXHJ = JSON.parse('[10, 20]').reduce(function (a, b) { return a + b; }, 0) + String(1234).length * 5;", "10",
         nullptr},                                                               // (30 + 4 * 5) * 0.2
        {"FBFXHJ = isNaN(Number('x')) && isFinite(1) ? Math.round(49.6) : 0;", "10", nullptr},  // 50 * 0.2
        // Nothing of the host's: no eval, no code from text, no output, no extensions, no network.
        {"FBFXHJ = [typeof eval, typeof Function, typeof print, typeof gc, typeof version, typeof qsTr,\n"
         " typeof importExtension, typeof XMLHttpRequest, typeof readFile, typeof require, typeof qt]\n"
         " .every(function (t) { return t == 'undefined'; }) ? 100 : 0;",
         "20", nullptr},
        {"FBFXHJ = 1;\nFBFXHJ = nothing + 1;", "",
         "公式编辑器|计算出错（第 2 行）：引用错误：找不到变量 nothing（它没有定义）\nFBFXHJ = nothing + 1;"},
        // The statements start on the line after the script, also when its last line has no
        // line feed: the box shows the user's own line.
        {"FBFXHJ = (;", "",
         "公式编辑器|计算出错（第 1 行）：语法错误：无法解析，请检查这一行的写法（缺少运算数、括号或引号不配对等）\nFBFXHJ = (;"},
        // The generated statement of A fails: its line is the one after the script.
        {"", "", "公式编辑器|计算出错（第 1 行）：引用错误：找不到变量 FBFXHJ（它没有定义）\nA = FBFXHJ * 0.2;"},
    };
    for (const auto &c : cases) {
        seam.boxes.clear();
        child<QTextEdit>(editor, "textEdit")->setPlainText(QString::fromUtf8(c.script));
        click(editor, "pushButton");
        EXPECT_EQ(items->data(items->index(0, 6)).toString(), QString::fromUtf8(c.amount)) << c.script;
        EXPECT_EQ(seam.boxes, c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList()) << c.script;
        // The output box keeps the error for the user to read after the box is gone.
        EXPECT_EQ(child<QTextEdit>(editor, "textEdit_2")->toPlainText(),
                  c.box ? QString::fromUtf8(c.box).section(QLatin1Char('|'), 1) : QString())
            << c.script;
    }
    // A runaway script still stops at the time limit, and says so.
    YGZ::ScriptSandbox::setDefaultTimeLimit(200);
    seam.boxes.clear();
    child<QTextEdit>(editor, "textEdit")->setPlainText(QStringLiteral("while (true) { Math.max(1, 2); }"));
    click(editor, "pushButton");
    YGZ::ScriptSandbox::setDefaultTimeLimit(0);
    ASSERT_EQ(seam.boxes.size(), 1);
    EXPECT_TRUE(seam.boxes[0].contains(QStringLiteral("运行超过了 200 毫秒的时限"))) << seam.boxes[0].toStdString();
    EXPECT_EQ(items->data(items->index(0, 6)).toString(), QString());
}

// The script box: a base written with thousands separators is read by the script language as
// 1 and another number; the editor says so and computes nothing, where the amount came out 0.2.
// Commas that separate arguments, items, or stand in strings and comments are the script's own.
class FieldsKeepWhatIsTyped : public TaxReformAnalystToolsUi {};

TEST_F(FieldsKeepWhatIsTyped, TheScriptBoxRefusesAFigureWithThousandsSeparators)
{
    Seam seam;
    YGZFormulaEditor editor;
    const QAbstractItemModel *items = child<QTableView>(editor, "tableView")->model();
    const struct {
        const char *script;
        const char *amount; // A = FBFXHJ * 0.2
        const char *box;
    } cases[] = {
        {"FBFXHJ = 1,000;", "",
         "公式编辑器|计算出错（第 1 行）：数字 1,000 中有逗号，脚本会把它读成 1 和另一个数\n数字请不带千位分隔符书写（写作 1000）\n"
         "FBFXHJ = 1,000;"},
        {"var b = 5;\nFBFXHJ = b + 12,345,678.5;", "",
         "公式编辑器|计算出错（第 2 行）：数字 12,345,678.5 中有逗号，脚本会把它读成 12 和另一个数\n数字请不带千位分隔符书写（写作 12345678.5）\n"
         "FBFXHJ = b + 12,345,678.5;"},
        {"FBFXHJ = 1000;", "200", nullptr},                                         // 1000 * 0.2
        {"FBFXHJ = Math.max(100,500);", "100", nullptr},                            // 500 * 0.2
        {"FBFXHJ = [100,200].length * 1000;", "400", nullptr},                      // 2000 * 0.2
        {"// 1,000 in a comment\nFBFXHJ = 1000; var s = '1,000' + \"2,000\";", "200", nullptr},
        {"/* 1,000\n 2,000 */ FBFXHJ = 50;", "10", nullptr},                       // 50 * 0.2
        // An exponent is the script's own way of writing a number: 1e3 is 1000.
        {"FBFXHJ = 1e3;", "200", nullptr},
    };
    for (const auto &c : cases) {
        seam.boxes.clear();
        child<QTextEdit>(editor, "textEdit")->setPlainText(QString::fromUtf8(c.script));
        click(editor, "pushButton");
        EXPECT_EQ(items->data(items->index(0, 6)).toString(), QString::fromUtf8(c.amount)) << c.script;
        EXPECT_EQ(seam.boxes, c.box ? QStringList{QString::fromUtf8(c.box)} : QStringList()) << c.script;
    }
}

// The user's last line, a comment or a statement, without its line feed: every item still gets
// its own line after the script, so its amount is computed and an error names the line that
// failed. Items: the editor's A = FBFXHJ * 0.2 (line n+1), X = B+C * 0.2 (n+2), Y = Z (n+3, Z is
// never defined), for a script of n lines.
class TaxReformFormulaLastLine : public TaxReformAnalystToolsUi {};

struct OutputSeam : IYGZFormulaExecutorDelegate {
    QStringList outputs;
    int showOutput(const QString &text) override
    {
        outputs << text;
        return 0;
    }
};

TEST_F(TaxReformFormulaLastLine, ItemsFollowOnTheirOwnLines)
{
    const struct {
        const char *script;
        int errorLine;
    } cases[] = {
        {"FBFXHJ = 100; B = 10; C = 5;\n// the last line", 5},
        {"FBFXHJ = 100;\nB = 10; C = 5; // a comment after the statements", 5},
        {"FBFXHJ = 100; B = 10; C = 5;", 4},
        {"FBFXHJ = 100; B = 10; C = 5;\n", 4},
        {"FBFXHJ = 100; B = 10; C = 5;\n// ends with its line feed\n", 5},
    };
    for (const auto &c : cases) {
        YGZFormulaItemList list;
        list.append({"2", "X", "", "B+C", "", "0.2", "", "", ""});
        list.append({"3", "Y", "", "Z", "", "", "", "", ""});
        OutputSeam seam;
        YGZFormulaExecutor executor;
        executor.setDelegate(&seam);
        executor.execute(&list, QString::fromUtf8(c.script));
        EXPECT_EQ(list.text(0, 6), QStringLiteral("20")) << c.script; // 100 * 0.2
        EXPECT_EQ(list.text(1, 6), QStringLiteral("11")) << c.script; // 10 + 5 * 0.2
        ASSERT_EQ(seam.outputs.size(), 1) << c.script;
        EXPECT_EQ(seam.outputs[0],
                  QStringLiteral("计算出错（第 %1 行）：引用错误：找不到变量 Z（它没有定义）\nY = Z;").arg(c.errorLine))
            << c.script;
    }
}

// ---- Rate manager ----

class RateManagerFolder {
public:
    RateManagerFolder() : app(false)
    {
        const QJsonObject config = model("DB", {table("CostRateSales",
            {field("CostRateSalesID", "key"), field("DBID", "string"), field("DBName", "string"), field("TradeID", "string"),
             field("TradeName", "string"), field("Rate_Sale_Percent", "double"), field("Rate_Added_Percent", "double"),
             field("Rate_Sale", "double"), field("Rate_Added", "double"), field("RateType", "integer")},
            {}, {})});
        const QJsonObject norm = model("DB", {table("NormDBInfo", {field("NormDBInfoID", "key"), field("Code", "string"), field("Value", "string")},
                                                    {"Code", "Value"}, {QJsonArray{"ID", "77"}, QJsonArray{"Description", "测试定额库"}}),
                                              table("Trade", {field("TradeKey", "key"), field("TradeID", "integer"), field("Description", "string")},
                                                    {"TradeID", "Description"},
                                                    {QJsonArray{3, "建筑"}, QJsonArray{5, "装饰"}, QJsonArray{5, "装饰二"}})});
        ok = app.write(description({{"YGZ/YGZ.ktb", config}, {"norm/db.KTB", norm}}));
        normFile = app.path() + QStringLiteral("/norm/db.KTB");
    }
    ktaxreform::ApplicationFolder app;
    bool ok = false;
    QString normFile;
};

// The rate boxes: each of the issue's texts as a business-tax rate of 建筑 is stored as the figure
// it names or refused with the reason, and a refused line adds nothing.
TEST_F(FieldsKeepWhatIsTyped, TheRateBoxesTakeTheRateOrSayWhichLineIsNot)
{
    RateManagerFolder folder;
    ASSERT_TRUE(folder.ok) << folder.app.error().toStdString();
    YGZProject::setApplicationFolder(folder.app.path());
    Seam seam;
    YGZRateManager::setNormDBFileSetting(folder.normFile);
    YGZRateManager manager;
    const QAbstractItemModel *records = child<QTableView>(manager, "tvView")->model();
    const QString after = QStringLiteral("\n费率没有添加，请修改后再添加。");
    const struct {
        QString typed;
        QString stored; // the rate the table shows; empty: refused
        QString box;
    } cases[] = {
        {"-1", "", "营业税下费率第 1 行“-1”是负数，营业税下费率第 1 行不能为负数"},
        {"1e3", "", "营业税下费率第 1 行“1e3”是带指数的写法，请直接写出数字，只用数字和小数点"},
        {"1e309", "", "营业税下费率第 1 行“1e309”是带指数的写法，请直接写出数字，只用数字和小数点"},
        {"1,000", "", "营业税下费率第 1 行“1,000”中有逗号，请不带千位分隔符填写，小数点用“.”"},
        {"1000000000000000", "", "营业税下费率第 1 行“1000000000000000”过大，可计算的最大值为 999999999.999999%"},
        {"abc", "", "营业税下费率第 1 行“abc”不是数字，请只填写数字和小数点"},
        {"3.4112345", "", "营业税下费率第 1 行“3.4112345”的小数多于 6 位，最多填写 6 位小数"},
        {QStringLiteral("３．４１"), "3.41", ""},
        {" 11 ", "11", ""},
        {"0", "0", ""},
    };
    int rows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        seam.boxes.clear();
        child<QPlainTextEdit>(manager, "txtTrade")->setPlainText(QStringLiteral("建筑"));
        child<QPlainTextEdit>(manager, "txtYYSRate")->setPlainText(c.typed);
        child<QPlainTextEdit>(manager, "txtZZFRate")->setPlainText(QStringLiteral("9"));
        click(manager, "pbtnAdd");
        if (c.stored.isEmpty()) {
            EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("费率管理|") + c.box + after});
            EXPECT_EQ(records->rowCount(), rows);
        } else {
            EXPECT_TRUE(seam.boxes.isEmpty());
            ASSERT_EQ(records->rowCount(), ++rows);
            EXPECT_EQ(records->data(records->index(rows - 1, 5)).toString(), c.stored);
            EXPECT_EQ(records->data(records->index(rows - 1, 6)).toString(), QStringLiteral("9"));
        }
    }
}

TEST_F(TaxReformAnalystToolsUi, RateManagerAddsEveryRateLineToEveryTradeAndSaves)
{
    RateManagerFolder folder;
    ASSERT_TRUE(folder.ok) << folder.app.error().toStdString();
    YGZProject::setApplicationFolder(folder.app.path());
    Seam seam;
    // Without a setting the default norm database is looked for; this folder has none.
    YGZRateManager::setNormDBFileSetting(QString());
    {
        YGZRateManager empty;
        EXPECT_EQ(child<QLineEdit>(empty, "edtDBFile")->text(), QDir::toNativeSeparators(YGZRateManager::defaultNormDBFile()));
        EXPECT_EQ(child<QLineEdit>(empty, "edtDBID")->text(), QString());
    }
    YGZRateManager::setNormDBFileSetting(folder.normFile);
    YGZRateManager manager;
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBID")->text(), QStringLiteral("77"));
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBName")->text(), QStringLiteral("测试定额库"));
    // A cancelled open dialog empties the path and keeps the database.
    click(manager, "pbtnSelectDB");
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBFile")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBID")->text(), QStringLiteral("77"));
    seam.choices << folder.normFile;
    click(manager, "pbtnSelectDB");
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBFile")->text(), folder.normFile);

    const QAbstractItemModel *records = child<QTableView>(manager, "tvView")->model();
    QAbstractItemModelTester tester(const_cast<QAbstractItemModel *>(records), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto add = [&](const char *trades, const char *sales, const char *added) {
        child<QPlainTextEdit>(manager, "txtTrade")->setPlainText(QString::fromUtf8(trades));
        child<QPlainTextEdit>(manager, "txtYYSRate")->setPlainText(QString::fromUtf8(sales));
        child<QPlainTextEdit>(manager, "txtZZFRate")->setPlainText(QString::fromUtf8(added));
        click(manager, "pbtnAdd");
    };
    add("建筑\n装饰", "3.48\n2", "1234567\n1.5");
    ASSERT_EQ(records->rowCount(), 4);
    EXPECT_EQ(columnTexts(records, 4), (QStringList{"建筑", "建筑", "装饰", "装饰"}));
    EXPECT_EQ(columnTexts(records, 5), (QStringList{"3.48", "2", "3.48", "2"}));
    // A rate reads as typed, not as six digits with an exponent.
    EXPECT_EQ(columnTexts(records, 6), (QStringList{"1234567", "1.5", "1234567", "1.5"}));
    EXPECT_EQ(rowTexts(records, 0).mid(1, 4), (QStringList{"77", "测试定额库", "3", "建筑"}));
    // The fee kind as the radio button named it, not its stored number.
    EXPECT_EQ(columnTexts(records, 9), (QStringList{"安全文明施工费", "安全文明施工费", "安全文明施工费", "安全文明施工费"}));
    EXPECT_TRUE(seam.boxes.isEmpty());

    // A line that is no rate (a blank line, a decimal comma) adds nothing and says which it is.
    child<QRadioButton>(manager, "rbOverheadRate")->click();
    add("建筑", "1\n   \n2.5", "9");
    add("建筑", "1\n0\n2,5", "9");
    EXPECT_EQ(seam.boxes, (QStringList{"费率管理|营业税下费率第 2 行是空白的，不是费率\n费率没有添加，请修改后再添加。",
                                       "费率管理|营业税下费率第 3 行“2,5”中有逗号，请不带千位分隔符填写，小数点用“.”\n"
                                       "费率没有添加，请修改后再添加。"}));
    EXPECT_EQ(records->rowCount(), 4);
    seam.boxes.clear();
    // Three business-tax lines, one VAT line: the VAT rates of the lines it lacks are 0.
    add("建筑", "1\n0\n2.5", "9");
    ASSERT_EQ(records->rowCount(), 7);
    EXPECT_EQ(columnTexts(records, 5).mid(4), (QStringList{"1", "0", "2.5"}));
    EXPECT_EQ(columnTexts(records, 6).mid(4), (QStringList{"9", "0", "0"}));
    EXPECT_EQ(columnTexts(records, 9).mid(4), (QStringList{"企业管理费", "企业管理费", "企业管理费"}));
    // Both boxes empty: nothing, no message.
    add("建筑", "", "");
    EXPECT_EQ(records->rowCount(), 7);
    EXPECT_TRUE(seam.boxes.isEmpty());
    // A blank name and a trailing blank find no trade; the other names still count. Each box
    // says which database was searched, what was not in it and what it holds.
    add("   \n建筑 \n装饰二", "4", "");
    EXPECT_EQ(seam.boxes, (QStringList{"费率管理|定额专业名称是空白的，定额库“测试定额库”（ID 77）中没有这样的定额专业。",
                                       "费率管理|定额库“测试定额库”（ID 77）中没有名为“建筑 ”的定额专业，这一专业的费率没有添加。\n"
                                       "它的定额专业：建筑、装饰、装饰二。"}));
    ASSERT_EQ(records->rowCount(), 8);
    EXPECT_EQ(records->data(records->index(7, 3)).toString(), QStringLiteral("5"));

    // Runs of equal TradeIDs merge; equal values apart (rows 2-3 and 7) do not.
    const QTableView *view = child<QTableView>(manager, "tvView");
    EXPECT_EQ(view->rowSpan(0, 3), 2);
    EXPECT_EQ(view->rowSpan(2, 3), 2);
    EXPECT_EQ(view->rowSpan(4, 3), 3);
    EXPECT_EQ(view->rowSpan(7, 3), 1);
    EXPECT_EQ(view->rowSpan(4, 4), 3);
    EXPECT_EQ(view->rowSpan(7, 4), 1);
    grabWindow(manager, "rate-manager");

    // "rates" gives rates.KTB, and so does "rates.KTB"; the file reloads with every record.
    QTemporaryDir out;
    for (const char *name : {"rates", "rates.KTB"}) {
        QFile::remove(out.filePath(QStringLiteral("rates.KTB")));
        seam.choices << out.filePath(QString::fromLatin1(name));
        click(manager, "pbtnSave");
        EXPECT_FALSE(QFile::exists(out.filePath(QStringLiteral("rates.KTB.KTB"))));
        const KTBModel saved = reload(out.filePath(QStringLiteral("rates.KTB")));
        ASSERT_FALSE(dbTable(saved, "CostRateSales").isNull()) << name;
        EXPECT_EQ(dbTable(saved, "CostRateSales").recordCount(), 8) << name;
    }
    // A cancelled save writes nothing; a failed one says so.
    seam.boxes.clear();
    click(manager, "pbtnSave");
    EXPECT_TRUE(seam.boxes.isEmpty());
    seam.choices << out.filePath(QStringLiteral("missing/folder/rates"));
    click(manager, "pbtnSave");
    ASSERT_EQ(seam.boxes.size(), 1);
    EXPECT_TRUE(seam.boxes[0].startsWith(QStringLiteral("费率管理|保存失败：") + out.filePath(QStringLiteral("missing/folder/rates.KTB"))))
        << seam.boxes[0].toStdString();
    EXPECT_TRUE(seam.boxes[0].contains(QStringLiteral("文件或文件夹不存在"))) << seam.boxes[0].toStdString();
    // Clearing empties the boxes only.
    click(manager, "pbtnClear");
    EXPECT_TRUE(child<QPlainTextEdit>(manager, "txtTrade")->toPlainText().isEmpty());
    EXPECT_EQ(records->rowCount(), 8);
    YGZRateManager::setNormDBFileSetting(QString());
    YGZProject::setApplicationFolder(app.path());
}

// With the setting empty the rate manager opens the Beijing 2012 budget norm database below the
// installation folder; where there is none, or it does not load, the window says where it looked.
class TaxReformRateManagerDefault : public TaxReformAnalystToolsUi {};

TEST_F(TaxReformRateManagerDefault, EmptySettingOpensTheDefaultOrSaysWhereItLooked)
{
    RateManagerFolder folder;
    ASSERT_TRUE(folder.ok) << folder.app.error().toStdString();
    YGZProject::setApplicationFolder(folder.app.path());
    Seam seam;
    const QString fallback =
        folder.app.path() + QStringLiteral("/数据库/北京/定额库/北京12预算定额/定额库/北京市建设工程预算定额(2012)/数据/子目基本数据.KTB");
    EXPECT_EQ(YGZRateManager::defaultNormDBFile(), fallback);
    YGZRateManager::setNormDBFileSetting(QString());
    {
        YGZRateManager missing;
        EXPECT_EQ(child<QLineEdit>(missing, "edtDBID")->text(), QString());
        EXPECT_EQ(missing.normDBStatus(), QStringLiteral("没有找到定额库文件：") + QDir::toNativeSeparators(fallback));
        missing.resize(1060, 753);
        grabWindow(missing, "rate-manager-no-norm-database");
    }
    // A setting that names a file that is not there, and one that is no model.
    const QString damaged = folder.app.path() + QStringLiteral("/norm/damaged.KTB");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no model");
    }
    const struct {
        QString setting;
        QString status;
    } settings[] = {{folder.app.path() + QStringLiteral("/norm/none.KTB"),
                     QStringLiteral("没有找到定额库文件：") + QDir::toNativeSeparators(folder.app.path() + QStringLiteral("/norm/none.KTB"))},
                    // The engine says where it judged the file: its first byte.
                    {damaged, QStringLiteral("无法读取定额库文件：") + QDir::toNativeSeparators(damaged) +
                                  QStringLiteral("（文件不是模型文件（第 0 字节处））")}};
    for (const auto &k : settings) {
        YGZRateManager::setNormDBFileSetting(k.setting);
        YGZRateManager manager;
        EXPECT_EQ(manager.normDBStatus(), k.status);
        EXPECT_EQ(child<QLineEdit>(manager, "edtDBID")->text(), QString());
    }
    // The default file in place: loaded at once, "添加" finds the trade, no word of a search.
    YGZRateManager::setNormDBFileSetting(QString());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fallback).absolutePath()));
    ASSERT_TRUE(QFile::copy(folder.normFile, fallback));
    YGZRateManager manager;
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBFile")->text(), QDir::toNativeSeparators(fallback));
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBID")->text(), QStringLiteral("77"));
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBName")->text(), QStringLiteral("测试定额库"));
    EXPECT_EQ(manager.normDBStatus(), QString());
    child<QPlainTextEdit>(manager, "txtTrade")->setPlainText(QStringLiteral("建筑"));
    child<QPlainTextEdit>(manager, "txtYYSRate")->setPlainText(QStringLiteral("3.48"));
    child<QPlainTextEdit>(manager, "txtZZFRate")->setPlainText(QStringLiteral("2"));
    click(manager, "pbtnAdd");
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(child<QTableView>(manager, "tvView")->model()->rowCount(), 1);
    YGZProject::setApplicationFolder(app.path());
}

// make run's demonstration folder: the rate manager opens its Beijing 2012 norm database by
// default and lists the template's fee rates. The template's rates: safety 建筑工程 城区 2.5 %,
// 郊区 3 %, 装饰工程 2 %; overhead 建筑工程 单层厂房 9 %, 住宅 8 %, 装饰工程 6 %; the VAT fee files
// carry overhead and measures over unchanged, so the VAT rates are the same.
TEST_F(TaxReformRateManagerDefault, DemonstrationFolderListsTheTemplatesRates)
{
    QTemporaryDir demo;
    QString error;
    const QString folder = demo.filePath(QStringLiteral("app"));
    ASSERT_TRUE(ktaxreform::writeDemonstrationFolder(folder, &error)) << error.toStdString();
    YGZProject::setApplicationFolder(folder);
    YGZRateManager::setNormDBFileSetting(QString());
    Seam seam;
    YGZRateManager manager;
    EXPECT_EQ(manager.normDBStatus(), QString());
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBID")->text(), QStringLiteral("1"));
    EXPECT_EQ(child<QLineEdit>(manager, "edtDBName")->text(), QStringLiteral("北京市建设工程预算定额(2012)"));
    const QAbstractItemModel *records = child<QTableView>(manager, "tvView")->model();
    const QString db = QStringLiteral("1|北京市建设工程预算定额(2012)|");
    // Each rate as a percentage and as the fraction it stands for: 2.5 % is 0.025.
    const QStringList expected{db + "1|建筑工程|2.5|2.5|0.025|0.025|安全文明施工费", db + "1|建筑工程|3|3|0.03|0.03|安全文明施工费",
                               db + "2|装饰工程|2|2|0.02|0.02|安全文明施工费",       db + "1|建筑工程|9|9|0.09|0.09|企业管理费",
                               db + "1|建筑工程|8|8|0.08|0.08|企业管理费",           db + "2|装饰工程|6|6|0.06|0.06|企业管理费"};
    QStringList rows;
    for (int r = 0; r < records->rowCount(); ++r)
        rows << rowTexts(records, r).mid(1).join(QLatin1Char('|'));
    EXPECT_EQ(rows, expected);
    const QTableView *view = child<QTableView>(manager, "tvView");
    EXPECT_EQ((QList<int>{view->rowSpan(0, 3), view->rowSpan(2, 3), view->rowSpan(3, 3), view->rowSpan(5, 3)}), (QList<int>{2, 1, 2, 1}));
    // Its trades are the norm database's: a new rate for 装饰工程 finds trade 2.
    child<QPlainTextEdit>(manager, "txtTrade")->setPlainText(QStringLiteral("装饰工程"));
    child<QPlainTextEdit>(manager, "txtYYSRate")->setPlainText(QStringLiteral("2.2"));
    click(manager, "pbtnAdd");
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char(',')).toStdString();
    ASSERT_EQ(records->rowCount(), 7);
    EXPECT_EQ(rowTexts(records, 6).mid(1).join(QLatin1Char('|')), db + "2|装饰工程|2.2|0|0.022|0|安全文明施工费");
    YGZProject::setApplicationFolder(app.path());
}

// A report table's key numbers its records and a number field takes no item's text: the key
// opens no editor, and an item saved into a number field is refused in a box, the field kept.
TEST_F(TaxReformAnalystToolsUi, ReportViewLeavesTheKeyAndANumberFieldAsTheyAre)
{
    const QJsonObject report = model("DB", {table("T", {field("ID", "key"), field("X", "text"), field("N", "integer")}, {"X", "N"},
                                                  QJsonArray{QJsonValue(QJsonArray{item(4, "x"), 7})})});
    YGZProject *p = project({{"Report.KTB", report}});
    addRow(p->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"PID", 1}, {"NodeType", 2}, {"NodeName", "单位"}});
    addRow(p->ygzModel(), "Summary", {{"BidNodeID", 100}, {"RateType", 0}, {"CostCode", "A"}});
    Seam seam;
    YGZViewReport view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.show();
    view.setProject(p);
    QTableView *table = child<QTableView>(view, "tableView");
    const QAbstractItemModel *cells = table->model();
    ASSERT_EQ(rowTexts(cells, 0), (QStringList{"ID", "X", "N"}));
    auto doubleClick = [&](int column) {
        const QRect r = table->visualRect(cells->index(1, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, r.center());
    };
    doubleClick(0);
    EXPECT_EQ(view.itemEditor(), nullptr);
    doubleClick(2);
    ASSERT_NE(view.itemEditor(), nullptr);
    child<QRadioButton>(*view.itemEditor(), "radioButton_text")->click();
    child<QLineEdit>(*view.itemEditor(), "lineEdit_text")->setText(QStringLiteral("y"));
    click(*view.itemEditor(), "pushButton_save");
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("KMX|此单元格不能存放报表项，未保存: N")});
    const KTBRecord record = view.reportModel().findTable(QStringLiteral("DB"), QStringLiteral("T")).records(0);
    EXPECT_EQ(record.asInteger(QStringLiteral("N")), 7);
    EXPECT_EQ(record.asInteger(QStringLiteral("ID")), 0);
    // A text field takes the item.
    doubleClick(1);
    child<QLineEdit>(*view.itemEditor(), "lineEdit_text")->setText(QStringLiteral("z"));
    click(*view.itemEditor(), "pushButton_save");
    EXPECT_EQ(rowTexts(cells, 1).at(1), QStringLiteral("z"));
    EXPECT_EQ(seam.boxes.size(), 1);
    view.itemEditor()->hide();
}

// ---- Analysis view ----

QJsonObject regionalModel(const QJsonArray &kinds)
{
    return model("DB", {table("FXLX", {field("FXLXID", "key"), field("MC", "string"), field("FXSJJBID", "integer")}, {"MC", "FXSJJBID"}, kinds),
                        table("FXSJJB", {field("FXSJJBID", "key"), field("LoadScript", "text")}, {"FXSJJBID", "LoadScript"},
                              {QJsonArray{1, "select A, B from Sample"}, QJsonArray{2, "select A from Sample where A = 'x'"}}),
                        table("Sample", {field("SampleID", "key"), field("A", "string"), field("B", "string")}, {"A", "B"},
                              {QJsonArray{"x", "1,5"}, QJsonArray{"y", "2"}})});
}

TEST_F(TaxReformAnalystToolsUi, AnalysisViewRunsTheStoredOrTheEditedStatementAndCopiesTheResult)
{
    YGZProject *p = project({{"RegionalSpecial.KTB", regionalModel({QJsonArray{"成本分析", 1}, QJsonArray{"空类", QJsonValue()},
                                                                    QJsonArray{"单条", 2}})}});
    ASSERT_FALSE(p->regionalSpecialModel().isNull());
    auto *view = new YGZViewAnalysis;
    QPointer<YGZViewAnalysis> alive(view);
    view->setProject(p);
    QTreeWidget *tree = child<QTreeWidget>(*view, "treeWidget");
    QTableView *table = child<QTableView>(*view, "tableView");
    QTextEdit *editor = child<QTextEdit>(*view, "textEdit_2");
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("成本分析"));

    // Moving the current item loads nothing; a click does.
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    auto clickItem = [&](int i) {
        const QRect r = tree->visualItemRect(tree->topLevelItem(i));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
    };
    view->show();
    clickItem(0);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("select A, B from Sample"));
    EXPECT_EQ(table->model(), nullptr);
    click(*view, "pushButton_refresh");
    ASSERT_NE(table->model(), nullptr);
    EXPECT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(rowTexts(table->model(), 0), (QStringList{"A", "B"}));
    grabWindow(*view, "analysis-view");
    view->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("A,B\r\nx,1,5\r\ny,2\r\n"));

    // The edited text runs with "运行当前脚本", the stored one with "查询结果".
    editor->setPlainText(QStringLiteral("select B from Sample where A = 'y'"));
    click(*view, "pushButton_save");
    EXPECT_EQ(columnTexts(table->model(), 0), (QStringList{"B", "2"}));
    click(*view, "pushButton_refresh");
    EXPECT_EQ(table->model()->rowCount(), 3);
    // A statement the engine refuses answers nothing: the earlier result goes, and the box says
    // why in Chinese.
    {
        Seam seam;
        editor->setPlainText(QStringLiteral("select nothing from nowhere ((("));
        click(*view, "pushButton_save");
        EXPECT_EQ(table->model(), nullptr);
        ASSERT_EQ(seam.boxes.size(), 1);
        EXPECT_TRUE(seam.boxes[0].startsWith(QStringLiteral("数据分析|查询语句未能运行："))) << seam.boxes[0].toStdString();
        EXPECT_TRUE(seam.boxes[0].endsWith(QStringLiteral("结果表已清空，请修改语句后再运行。"))) << seam.boxes[0].toStdString();
    }
    click(*view, "pushButton_refresh");
    EXPECT_EQ(table->model()->rowCount(), 3);

    // A kind without a script clears editor and table; a copy then leaves the clipboard.
    clickItem(1);
    EXPECT_TRUE(editor->toPlainText().isEmpty());
    EXPECT_EQ(table->model(), nullptr);
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->findChild<QAction *>(QStringLiteral("actionCopy"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    {
        // 查询结果 then says the kind has no script to run, and what to do.
        Seam seam;
        click(*view, "pushButton_refresh");
        EXPECT_EQ(table->model(), nullptr);
        EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("数据分析|分析类别“空类”没有保存的查询脚本：请在上方输入查询语句，再点击“运行当前脚本”。")});
    }

    // A new project replaces the whole tree.
    YGZProject *other = project({{"RegionalSpecial.KTB", regionalModel(QJsonArray() << QJsonArray{"其他", 2})}}, QStringLiteral("Other"));
    view->setProject(other);
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    clickItem(0);
    EXPECT_EQ(editor->toPlainText(), QStringLiteral("select A from Sample where A = 'x'"));
    // Without a regional model the tree stays empty.
    view->setProject(project({}, QStringLiteral("None")));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

// ---- Fee-summary table view ----

// A unit project with its business-tax lines (code, base, ratio, amount, fee-file line) in the
// conversion model and a fee file whose Summary has the fields in an order of its own.
struct FeeUnit {
    QString feeFile;
    QList<int> summaryIds;
};

FeeUnit addFeeUnit(ktaxreform::ApplicationFolder &app, const KTBModel &ygz, int node, const char *name,
                   const QList<QStringList> &lines)
{
    FeeUnit unit;
    unit.feeFile = app.path() + QStringLiteral("/fees/unit%1.FY").arg(node);
    QJsonArray feeRows;
    for (int i = 0; i < lines.size(); ++i)
        feeRows.append(QJsonArray{1000 + i, 0.0, lines[i][1], lines[i][0], "说明", -1.0, "备注"});
    const QJsonObject fee = model("BusinessDB", {table("Summary",
        {field("SummaryID", "key"), field("CostRatio", "double"), field("BaseAmount", "string"), field("CostCode", "string"),
         field("Description", "string"), field("Amount", "double"), field("Remark", "string")},
        {"SummaryID", "CostRatio", "BaseAmount", "CostCode", "Description", "Amount", "Remark"}, feeRows)});
    EXPECT_TRUE(app.write(description({{QStringLiteral("fees/unit%1.FY").arg(node), fee}}))) << app.error().toStdString();
    addRow(ygz, "BidNode", {{"BidNodeID", node}, {"PID", 1}, {"NodeType", 2}, {"NodeName", QString::fromUtf8(name)},
                            {"TradeSummaryDesc", "建筑工程"}, {"TradeSummaryID", 7}, {"FYFileName_YYS", unit.feeFile}});
    for (int i = 0; i < lines.size(); ++i) {
        const KTBRecord r = addRow(ygz, "Summary", {{"BidNodeID", node}, {"RateType", 0}, {"CostCode", lines[i][0]},
                                                    {"Description", "说明"}, {"BaseAmount", lines[i][1]}, {"SummaryID_YF", 1000 + i}});
        if (!lines[i][2].isEmpty())
            r.setAsFloat(QStringLiteral("CostRatio"), lines[i][2].toDouble());
        r.setAsFloat(QStringLiteral("Amount"), lines[i][3].toDouble());
        unit.summaryIds << r.asInteger(QStringLiteral("SummaryID"));
    }
    // A VAT line of the same unit that the view never shows.
    addRow(ygz, "Summary", {{"BidNodeID", node}, {"RateType", 1}, {"CostCode", "VAT"}});
    return unit;
}

TEST_F(TaxReformAnalystToolsUi, TableViewChecksEditsRecomputesAndCarriesThemIntoTheFeeFile)
{
    YGZProject *p = project({});
    const KTBModel ygz = p->ygzModel();
    const FeeUnit unit = addFeeUnit(app, ygz, 100, "单位一",
                                    {{"A", "", "", "10"}, {"B", "", "", "5.5"}, {"C", "A", "", "0"}, {"D", "A+AB1", "", "0"}});
    addFeeUnit(app, ygz, 101, "单位二", {{"Q", "", "", "1"}});
    Seam seam;
    auto *view = new YGZViewKTBTable;
    view->show();
    view->setProject(p);
    view->showTemplate(0);
    ASSERT_EQ(child<QListWidget>(*view, "listWidget")->count(), 2);
    KTBDataSource *source = view->source();
    ASSERT_NE(source, nullptr);
    QAbstractItemModelTester tester(source, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(child<QLineEdit>(*view, "lineEdit_tradeSummary")->text(), QStringLiteral("建筑工程"));
    EXPECT_EQ(child<QLineEdit>(*view, "lineEdit_tradeSummaryId")->text(), QStringLiteral("7"));
    EXPECT_EQ(child<QTextEdit>(*view, "textEdit")->toPlainText(), unit.feeFile);
    EXPECT_FALSE(view->windowIcon().pixmap(16, 16).isNull());
    const int code = source->columnOf(QStringLiteral("CostCode"));
    const int base = source->columnOf(QStringLiteral("BaseAmount"));
    const int amount = source->columnOf(QStringLiteral("Amount"));
    ASSERT_GE(code, 0);
    // Row 0: the field names on the bar colour, not editable; the business-tax lines below.
    EXPECT_EQ(source->rowCount(), 5);
    EXPECT_EQ(source->data(source->index(0, code)).toString(), QStringLiteral("CostCode"));
    EXPECT_EQ(source->data(source->index(0, code), Qt::BackgroundRole).value<QColor>(), QColor(170, 255, 255));
    EXPECT_FALSE(source->flags(source->index(0, code)).testFlag(Qt::ItemIsEditable));
    EXPECT_FALSE(source->setData(source->index(0, code), QStringLiteral("Z")));
    EXPECT_EQ(columnTexts(source, code), (QStringList{"CostCode", "A", "B", "C", "D"}));

    const struct {
        int row;
        int column;
        const char *value;
        bool accepted;
        const char *box;
    } edits[] = {{1, code, "A", false, ""},           // to itself: quietly refused
                 {1, code, "B", false, "KMX|变量不能重复"},
                 {1, code, "", false, ""},
                 {3, base, "A+X", false, ""},
                 {3, base, "A+B*2", true, ""},
                 {3, base, "(A+B)/2", true, ""},
                 {3, base, "1.5*A", true, ""}};
    for (const auto &e : edits) {
        seam.boxes.clear();
        EXPECT_EQ(source->setData(source->index(e.row, e.column), QString::fromUtf8(e.value)), e.accepted) << e.value;
        EXPECT_EQ(seam.boxes.join(QLatin1Char(';')), QString::fromUtf8(e.box)) << e.value;
    }
    EXPECT_EQ(source->data(source->index(3, amount)).toString(), QStringLiteral("15.00"));
    // C = (A+B) * 100/100 with no ratio: 15.50, both cells marked.
    QTableView *table = child<QTableView>(*view, "tableView");
    table->setCurrentIndex(source->index(3, base));
    table->edit(source->index(3, base));
    auto *lineEditor = table->findChild<QLineEdit *>();
    ASSERT_NE(lineEditor, nullptr);
    lineEditor->selectAll();
    QTest::keyClicks(lineEditor, QStringLiteral("A+B"));
    QTest::keyClick(lineEditor, Qt::Key_Return);
    // The delegate commits through a posted call.
    QCoreApplication::processEvents();
    EXPECT_EQ(source->data(source->index(3, base)).toString(), QStringLiteral("A+B"));
    EXPECT_EQ(source->data(source->index(3, amount)).toString(), QStringLiteral("15.50"));
    EXPECT_EQ(source->data(source->index(3, amount), Qt::BackgroundRole).value<QColor>(), QColor(255, 85, 127));
    EXPECT_EQ(source->data(source->index(3, base), Qt::BackgroundRole).value<QColor>(), QColor(255, 85, 127));
    EXPECT_EQ(dbTable(ygz, "Summary").locate(QStringLiteral("SummaryID"), unit.summaryIds[2]).asFloat(QStringLiteral("Amount")), 15.5);
    // A base that passes the check but does not parse: a "line:" debug line and 0.00.
    QStringList debugLines;
    static QStringList *sink = nullptr;
    sink = &debugLines;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) { *sink << m; });
    EXPECT_TRUE(source->setData(source->index(3, base), QStringLiteral("A+")));
    qInstallMessageHandler(previous);
    ASSERT_FALSE(debugLines.isEmpty());
    EXPECT_TRUE(debugLines.last().startsWith(QStringLiteral("line:"))) << debugLines.last().toStdString();
    EXPECT_EQ(source->data(source->index(3, amount)).toString(), QStringLiteral("0.00"));
    // Renaming A to AB follows in the other bases as whole names only.
    EXPECT_TRUE(source->setData(source->index(1, code), QStringLiteral("AB")));
    EXPECT_EQ(source->data(source->index(4, base)).toString(), QStringLiteral("AB+AB1"));
    EXPECT_EQ(source->data(source->index(3, base)).toString(), QStringLiteral("AB+"));
    const int marks = source->changeCount();
    EXPECT_TRUE(source->setData(source->index(1, code), QStringLiteral("AC")));
    EXPECT_EQ(source->changeCount(), marks);
    grabWindow(*view, "table-view");

    // A failed save of the conversion model says so and keeps the marks.
    const QString work = p->ygzModelPath();
    QFile::remove(work);
    QDir().mkpath(work);
    seam.boxes.clear();
    click(*view, "pushButton_save");
    ASSERT_EQ(seam.boxes.size(), 1);
    EXPECT_TRUE(seam.boxes[0].startsWith(QStringLiteral("KMX|保存失败：转换模型 %1\n这个文件名是一个文件夹").arg(QDir::toNativeSeparators(work))))
        << seam.boxes[0].toStdString();
    EXPECT_TRUE(source->hasChanges());
    QDir(work).removeRecursively();
    // Saved: the working file and the fee file reload with the edits; the marks are gone.
    seam.boxes.clear();
    click(*view, "pushButton_save");
    EXPECT_TRUE(seam.boxes.isEmpty());
    EXPECT_FALSE(source->hasChanges());
    EXPECT_FALSE(source->data(source->index(3, amount), Qt::BackgroundRole).isValid());
    const KTBModel savedWork = reload(work);
    EXPECT_EQ(dbTable(savedWork, "Summary").locate(QStringLiteral("SummaryID"), unit.summaryIds[0]).asString(QStringLiteral("CostCode")),
              QStringLiteral("AC"));
    const KTBModel fee = reload(unit.feeFile);
    const KTBTable feeLines = fee.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    ASSERT_FALSE(feeLines.isNull());
    // By field name, though the fee file orders its fields otherwise; the Amount never goes.
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1000).asString(QStringLiteral("CostCode")), QStringLiteral("AC"));
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1002).asString(QStringLiteral("BaseAmount")), QStringLiteral("AC+"));
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1003).asString(QStringLiteral("BaseAmount")), QStringLiteral("AC+AB1"));
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1002).asString(QStringLiteral("Description")), QStringLiteral("说明"));
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1002).asFloat(QStringLiteral("Amount")), -1.0);
    EXPECT_EQ(feeLines.locate(QStringLiteral("SummaryID"), 1002).asString(QStringLiteral("Remark")), QStringLiteral("备注"));

    // Another unit with pending changes asks; the unit shown again asks nothing.
    EXPECT_TRUE(source->setData(source->index(2, code), QStringLiteral("BB")));
    seam.boxes.clear();
    seam.boxAnswer = QMessageBox::No;
    QListWidget *list = child<QListWidget>(*view, "listWidget");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    EXPECT_TRUE(seam.boxes.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(seam.boxes, QStringList{"KMX|是否保存修改?"});
    EXPECT_EQ(view->currentBidNodeId(), 101);
    EXPECT_EQ(columnTexts(view->source(), code), (QStringList{"CostCode", "Q"}));
    view->close();
}

// The fee file's path, as deep as a work folder gives it, reads whole in its box at the window's
// own size: in lines filled by characters (not one folder a line), none behind a scroll.
TEST_F(TaxReformAnalystToolsUi, TableViewShowsTheFeeFilesPathWhole)
{
    YGZProject *p = project({});
    const QString feeFile = QStringLiteral("/home/user/.local/share/KMXMain/ygzwork/Beijing/20261231-103015/fees/unit100.FY");
    addRow(p->ygzModel(), "BidNode", {{"BidNodeID", 100}, {"PID", 1}, {"NodeType", 2}, {"NodeName", QStringLiteral("单位")},
                                      {"TradeSummaryDesc", QStringLiteral("建筑工程")}, {"TradeSummaryID", 123456}, {"FYFileName_YYS", feeFile}});
    YGZViewKTBTable view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.setProject(p);
    view.showTemplate(0);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, ktest::kEventWaitMs));
    EXPECT_EQ(view.size(), QSize(668, 468));
    auto *box = child<QTextEdit>(view, "textEdit");
    ASSERT_EQ(box->toPlainText(), feeFile);
    // By the font's widths: the lines the path needs at the box's width fit its height.
    const QFontMetrics metrics(box->font());
    const int width = box->viewport()->width() - 2 * int(box->document()->documentMargin());
    ASSERT_GT(width, 0);
    const int needed = (metrics.horizontalAdvance(feeFile) + width - 1) / width;
    EXPECT_LE(needed * metrics.lineSpacing(), box->viewport()->height() - 2 * box->document()->documentMargin())
        << "box " << box->viewport()->width() << " x " << box->viewport()->height();
    // And the box lays it out so: no more than one line beyond those, all in sight.
    const QTextLayout *layout = box->document()->firstBlock().layout();
    ASSERT_NE(layout, nullptr);
    EXPECT_LE(layout->lineCount(), needed + 1);
    EXPECT_LE(box->document()->size().height(), box->viewport()->height());
    EXPECT_FALSE(box->verticalScrollBar()->isVisible());
    // The unit's id is shown whole beside it.
    auto *id = child<QLineEdit>(view, "lineEdit_tradeSummaryId");
    EXPECT_EQ(id->text(), QStringLiteral("123456"));
    EXPECT_GE(id->width(), QFontMetrics(id->font()).horizontalAdvance(id->text()));
    grabWindow(view, "table-view-fee-path");
}

// A save that fails names the file and says why, on the save button and on the question when
// another unit is chosen; the marks stay, and once the fault is gone the save goes through.
TEST_F(TaxReformAnalystToolsUi, TableViewSaveFailuresNameTheFileAndTheReason)
{
    YGZProject *p = project({});
    const KTBModel ygz = p->ygzModel();
    const FeeUnit unit = addFeeUnit(app, ygz, 100, "单位一", {{"A", "", "", "10"}, {"B", "A", "", "0"}});
    addFeeUnit(app, ygz, 101, "单位二", {{"Q", "", "", "1"}});
    QFile feeFile(unit.feeFile);
    ASSERT_TRUE(feeFile.open(QIODevice::ReadOnly));
    const QByteArray feeBytes = feeFile.readAll();
    feeFile.close();
    const QString fee = QStringLiteral("单位工程 单位一 的费用文件 ") + QDir::toNativeSeparators(unit.feeFile);
    const KTBRecord node = dbTable(ygz, "BidNode").locate(QStringLiteral("BidNodeID"), 100);
    const auto restore = [&] {
        QFile::remove(unit.feeFile);
        QFile out(unit.feeFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(feeBytes);
        node.setAsString(QStringLiteral("FYFileName_YYS"), unit.feeFile);
    };
    const struct {
        const char *name;
        std::function<void()> fault;
        QString box; // how the box begins
    } cases[] = {
        {"the fee file is gone", [&] { QFile::remove(unit.feeFile); }, QStringLiteral("KMX|保存失败：%1\n文件不存在").arg(fee)},
        {"the fee file is no model",
         [&] {
             QFile out(unit.feeFile);
             ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
             out.write("these bytes are no fee file");
         },
         QStringLiteral("KMX|保存失败：%1\n文件未能读取：文件不是模型文件").arg(fee)},
        {"the unit records no fee file", [&] { node.setAsString(QStringLiteral("FYFileName_YYS"), QString()); },
         QStringLiteral("KMX|保存失败：单位工程 单位一 没有记录费用文件")},
    };
    Seam seam;
    YGZViewKTBTable view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.show();
    view.setProject(p);
    int edit = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view.showTemplate(0);
        KTBDataSource *source = view.source();
        ASSERT_NE(source, nullptr);
        const int code = source->columnOf(QStringLiteral("CostCode"));
        ASSERT_TRUE(source->setData(source->index(1, code), QStringLiteral("A%1").arg(++edit)));
        ASSERT_NO_FATAL_FAILURE(c.fault());
        // The save button.
        seam.boxes.clear();
        click(view, "pushButton_save");
        ASSERT_EQ(seam.boxes.size(), 1);
        EXPECT_TRUE(seam.boxes[0].startsWith(c.box)) << seam.boxes[0].toStdString();
        // The reason is said in Chinese.
        EXPECT_TRUE(kreason::isChinese(seam.boxes[0].section(QStringLiteral("保存失败"), 1))) << seam.boxes[0].toStdString();
        EXPECT_TRUE(source->hasChanges());
        // The question when another unit is chosen, answered yes.
        seam.boxes.clear();
        seam.boxAnswer = QMessageBox::Yes;
        QListWidget *list = child<QListWidget>(view, "listWidget");
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        seam.boxAnswer = QMessageBox::Ok;
        ASSERT_EQ(seam.boxes.size(), 2);
        EXPECT_EQ(seam.boxes[0], QStringLiteral("KMX|是否保存修改?"));
        EXPECT_TRUE(seam.boxes[1].startsWith(c.box)) << seam.boxes[1].toStdString();
        ASSERT_NO_FATAL_FAILURE(restore());
    }
    // Mended, the save goes through and the fee file holds the edit.
    view.showTemplate(0);
    const int code = view.source()->columnOf(QStringLiteral("CostCode"));
    ASSERT_TRUE(view.source()->setData(view.source()->index(1, code), QStringLiteral("AB")));
    seam.boxes.clear();
    click(view, "pushButton_save");
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(view.source()->hasChanges());
    const KTBModel saved = reload(unit.feeFile);
    EXPECT_EQ(saved.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"))
                  .locate(QStringLiteral("SummaryID"), 1000)
                  .asString(QStringLiteral("CostCode")),
              QStringLiteral("AB"));
}

// A refused save carries no line into the fee file, leaves its bytes as they were and keeps
// every mark; the unit with the refused changes stays shown.
class RefusedInputKeepsWhatIsHeldFeeTable : public TaxReformAnalystToolsUi {
protected:
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
    }
    // The cells a user edited, still painted as changed.
    static void expectMarked(KTBDataSource *source, const QList<QPair<int, int>> &cells)
    {
        for (const auto &cell : cells)
            EXPECT_EQ(source->data(source->index(cell.first, cell.second), Qt::BackgroundRole).value<QColor>(), QColor(255, 85, 127))
                << cell.first << "," << cell.second;
    }
};

TEST_F(RefusedInputKeepsWhatIsHeldFeeTable, AFeeFileWithoutItsSummaryTableIsRefusedAndNothingShowsWithoutAProject)
{
    YGZProject *p = project({});
    const FeeUnit unit = addFeeUnit(app, p->ygzModel(), 100, "单位", {{"A", "", "", "1"}, {"B", "A", "", "0"}});
    ASSERT_TRUE(app.write(description({{"fees/unit100.FY", model("BusinessDB", {table("Other", {field("ID", "key")}, {}, {})})}})));
    const QByteArray before = bytesOf(unit.feeFile);
    Seam seam;
    seam.picture = QStringLiteral("table-view-no-summary");
    YGZViewKTBTable view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.setProject(p);
    view.showTemplate(0);
    KTBDataSource *source = view.source();
    ASSERT_NE(source, nullptr);
    const int description = source->columnOf(QStringLiteral("Description"));
    EXPECT_TRUE(source->setData(source->index(2, description), QStringLiteral("新")));
    click(view, "pushButton_save");
    // Said with the file, the unit and what the file lacks; the working file holds the edit.
    EXPECT_EQ(seam.boxes, QStringList{QStringLiteral("KMX|保存失败：单位工程 单位 的费用文件 %1\n文件中没有费用汇总表 BusinessDB.Summary\n"
                                                     "一行修改也没有写入费用文件\n（转换模型已保存）")
                                          .arg(QDir::toNativeSeparators(unit.feeFile))});
    EXPECT_TRUE(source->hasChanges());
    expectMarked(source, {{2, description}});
    EXPECT_EQ(source->data(source->index(2, description)).toString(), QStringLiteral("新"));
    EXPECT_EQ(bytesOf(unit.feeFile), before);
    EXPECT_EQ(dbTable(reload(p->ygzModelPath()), "Summary")
                  .locate(QStringLiteral("SummaryID"), unit.summaryIds[1])
                  .asString(QStringLiteral("Description")),
              QStringLiteral("新"));
    YGZViewKTBTable none;
    none.setAttribute(Qt::WA_DeleteOnClose, false);
    none.showTemplate(0);
    EXPECT_EQ(none.source(), nullptr);
}

// Two lines edited, one of them without its record (or a field) in the fee file: neither goes,
// on the save button and on the question when another unit is chosen; once the fee file holds
// what it lacked, both go.
TEST_F(RefusedInputKeepsWhatIsHeldFeeTable, AChangedLineMissingFromTheFeeFileRefusesTheWholeSave)
{
    YGZProject *p = project({});
    const KTBModel ygz = p->ygzModel();
    const FeeUnit unit = addFeeUnit(app, ygz, 100, "单位一", {{"A", "", "", "10"}, {"B", "A", "", "0"}, {"C", "A+B", "", "0"}});
    addFeeUnit(app, ygz, 101, "单位二", {{"Q", "", "", "1"}});
    const KTBTable summary = dbTable(ygz, "Summary");
    const KTBRecord lineB = summary.locate(QStringLiteral("SummaryID"), unit.summaryIds[1]);
    const KTBRecord lineC = summary.locate(QStringLiteral("SummaryID"), unit.summaryIds[2]);
    const QByteArray whole = bytesOf(unit.feeFile);
    const auto writeFee = [&](const QByteArray &bytes) {
        QFile::remove(unit.feeFile);
        QFile out(unit.feeFile);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // The unit's fee file with lines A, B and C under these ids, every field there.
    const auto feeWith = [&](int a, int b, int c) {
        ASSERT_TRUE(app.write(description({{"fees/unit100.FY",
            model("BusinessDB", {table("Summary", {field("SummaryID", "key"), field("CostRatio", "double"), field("BaseAmount", "string"),
                                                   field("CostCode", "string"), field("Description", "string")},
                                       {"SummaryID", "CostRatio", "BaseAmount", "CostCode", "Description"},
                                       {QJsonArray{a, 0.0, "", "A", "说明"}, QJsonArray{b, 0.0, "A", "B", "说明"},
                                        QJsonArray{c, 0.0, "A+B", "C", "说明"}})})}})));
    };
    const QString file = QStringLiteral("单位工程 单位一 的费用文件 ") + QDir::toNativeSeparators(unit.feeFile);
    const QString none = QStringLiteral("一行修改也没有写入费用文件");
    const struct {
        const char *name;
        std::function<void()> fault, undo;
        std::function<void()> mend; // the fee file given what it lacked; none where only the model can mend it
        int b, c;                   // then the ids of B and C in the fee file
        QString reason;             // the box's lines after the file's
    } cases[] = {
        {"line C's record is not in the fee file", [&] { lineC.setAsInteger(QStringLiteral("SummaryID_YF"), 4711); },
         [&] { lineC.setAsInteger(QStringLiteral("SummaryID_YF"), 1002); }, [&] { feeWith(1000, 1001, 4711); }, 1001, 4711,
         QStringLiteral("文件的费用汇总表中没有这些修改行的记录：费用代号 C（SummaryID_YF 4711）\n") + none},
        {"both lines' records are not in it",
         [&] {
             lineB.setAsInteger(QStringLiteral("SummaryID_YF"), 4710);
             lineC.setAsInteger(QStringLiteral("SummaryID_YF"), 4711);
         },
         [&] {
             lineB.setAsInteger(QStringLiteral("SummaryID_YF"), 1001);
             lineC.setAsInteger(QStringLiteral("SummaryID_YF"), 1002);
         },
         [&] { feeWith(1000, 4710, 4711); }, 4710, 4711,
         QStringLiteral("文件的费用汇总表中没有这些修改行的记录：费用代号 B（SummaryID_YF 4710）、费用代号 C（SummaryID_YF 4711）\n") + none},
        {"line C has no SummaryID_YF", [&] { lineC.setIsNull(QStringLiteral("SummaryID_YF")); },
         [&] { lineC.setAsInteger(QStringLiteral("SummaryID_YF"), 1002); }, nullptr, 0, 0,
         QStringLiteral("文件的费用汇总表中没有这些修改行的记录：费用代号 C（没有 SummaryID_YF）\n") + none},
        {"the fee file's Summary has no BaseAmount",
         [&] {
             ASSERT_TRUE(app.write(description({{"fees/unit100.FY",
                 model("BusinessDB", {table("Summary", {field("SummaryID", "key"), field("CostCode", "string"), field("Description", "string")},
                                            {"SummaryID", "CostCode", "Description"},
                                            {QJsonArray{1000, "A", "说明"}, QJsonArray{1001, "B", "说明"}, QJsonArray{1002, "C", "说明"}})})}})));
         },
         [] {}, [&] { writeFee(whole); }, 1001, 1002, QStringLiteral("文件的费用汇总表 BusinessDB.Summary 没有字段 BaseAmount\n") + none},
    };
    Seam seam;
    YGZViewKTBTable view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.show();
    view.setProject(p);
    QListWidget *list = child<QListWidget>(view, "listWidget");
    int edit = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.fault());
        const QByteArray before = bytesOf(unit.feeFile);
        view.showTemplate(0);
        KTBDataSource *source = view.source();
        ASSERT_NE(source, nullptr);
        const int code = source->columnOf(QStringLiteral("CostCode"));
        const int base = source->columnOf(QStringLiteral("BaseAmount"));
        const int amount = source->columnOf(QStringLiteral("Amount"));
        // B's description and C's base (with its recomputed amount).
        const QString described = QStringLiteral("说明%1").arg(++edit);
        const QString based = QStringLiteral("A*%1").arg(edit + 1);
        ASSERT_TRUE(source->setData(source->index(2, source->columnOf(QStringLiteral("Description"))), described));
        ASSERT_TRUE(source->setData(source->index(3, base), based));
        const QList<QPair<int, int>> marked{{2, source->columnOf(QStringLiteral("Description"))}, {3, base}, {3, amount}};
        const QStringList shown = columnTexts(source, base) + columnTexts(source, code) + columnTexts(source, amount);
        const QString box = QStringLiteral("KMX|保存失败：") + file + QLatin1Char('\n') + c.reason;
        // The save button.
        seam.boxes.clear();
        seam.picture = edit == 1 ? QStringLiteral("table-view-line-missing") : QString();
        click(view, "pushButton_save");
        seam.picture.clear();
        EXPECT_EQ(seam.boxes, QStringList{box + QStringLiteral("\n（转换模型已保存）")});
        EXPECT_EQ(view.source(), source);
        EXPECT_EQ(source->changeCount(), 3);
        expectMarked(source, marked);
        EXPECT_EQ(columnTexts(source, base) + columnTexts(source, code) + columnTexts(source, amount), shown);
        EXPECT_EQ(bytesOf(unit.feeFile), before);
        if (edit == 1) {
            child<QTableView>(view, "tableView")->scrollTo(source->index(3, base));
            grabWindow(view, "table-view-after-refusal");
        }
        // The question when another unit is chosen, answered yes: said, and the unit stays.
        seam.boxes.clear();
        seam.boxAnswer = QMessageBox::Yes;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        seam.boxAnswer = QMessageBox::Ok;
        EXPECT_EQ(seam.boxes, (QStringList{QStringLiteral("KMX|是否保存修改?"), box}));
        EXPECT_EQ(view.currentBidNodeId(), 100);
        EXPECT_EQ(view.source(), source);
        EXPECT_EQ(list->currentRow(), 0);
        expectMarked(source, marked);
        EXPECT_EQ(bytesOf(unit.feeFile), before);
        // The fee file given what it lacked, the same edits go whole and the marks go.
        if (c.mend) {
            ASSERT_NO_FATAL_FAILURE(c.mend());
            seam.boxes.clear();
            click(view, "pushButton_save");
            EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char('|')).toStdString();
            EXPECT_FALSE(source->hasChanges());
            const KTBTable fee = reload(unit.feeFile).findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
            ASSERT_FALSE(fee.isNull());
            EXPECT_EQ(fee.locate(QStringLiteral("SummaryID"), c.b).asString(QStringLiteral("Description")), described);
            EXPECT_EQ(fee.locate(QStringLiteral("SummaryID"), c.c).asString(QStringLiteral("BaseAmount")), based);
        }
        c.undo();
        ASSERT_NO_FATAL_FAILURE(writeFee(whole));
    }

    // However many lines lack their record, the box names five and counts them all.
    QList<QStringList> seven;
    for (const char *c : {"K1", "K2", "K3", "K4", "K5", "K6", "K7"})
        seven << QStringList{QString::fromLatin1(c), "", "", "1"};
    const FeeUnit many = addFeeUnit(app, ygz, 102, "单位三", seven);
    for (int i = 0; i < 7; ++i)
        summary.locate(QStringLiteral("SummaryID"), many.summaryIds[i]).setAsInteger(QStringLiteral("SummaryID_YF"), 5000 + i);
    const QByteArray before = bytesOf(many.feeFile);
    view.showTemplate(0);
    ASSERT_EQ(list->count(), 3);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(2)).center());
    ASSERT_EQ(view.currentBidNodeId(), 102);
    KTBDataSource *source = view.source();
    const int description = source->columnOf(QStringLiteral("Description"));
    for (int row = 1; row <= 7; ++row)
        ASSERT_TRUE(source->setData(source->index(row, description), QStringLiteral("新")));
    seam.boxes.clear();
    click(view, "pushButton_save");
    EXPECT_EQ(seam.boxes,
              QStringList{QStringLiteral("KMX|保存失败：单位工程 单位三 的费用文件 %1\n文件的费用汇总表中没有这些修改行的记录：费用代号 K1（SummaryID_YF 5000）、"
                                         "费用代号 K2（SummaryID_YF 5001）、费用代号 K3（SummaryID_YF 5002）、费用代号 K4（SummaryID_YF 5003）、"
                                         "费用代号 K5（SummaryID_YF 5004） 等 7 行\n一行修改也没有写入费用文件\n（转换模型已保存）")
                              .arg(QDir::toNativeSeparators(many.feeFile))});
    EXPECT_EQ(source->changeCount(), 7);
    EXPECT_EQ(bytesOf(many.feeFile), before);
}

// ---- Report view and report item editor ----

QJsonObject reportModel()
{
    const QJsonArray fields{field("ID", "key"), field("X", "text"), field("Y", "text")};
    QJsonObject first = table("T1", fields, {"X", "Y"},
                              {QJsonArray{item(2, "A2"), item(4, "a")}, QJsonArray{item(0, "A10+B"), item(4, "b")},
                               QJsonArray{item(1, "NOPE"), item(4, "c")}});
    first.insert(QStringLiteral("displayName"), QStringLiteral("报表一"));
    QJsonObject second = table("T2", fields, {"X", "Y"}, {QJsonArray{"plain text", item(4, "t")}, QJsonArray{item(4, "u"), item(4, "v")}});
    second.insert(QStringLiteral("displayName"), QStringLiteral("报表二"));
    return model("DB", {first, second});
}

TEST_F(TaxReformAnalystToolsUi, ReportViewEditsRowsAndItemsAndSavesOnlyOnSave)
{
    YGZProject *p = project({{"Report.KTB", reportModel()}});
    const KTBModel ygz = p->ygzModel();
    addRow(ygz, "BidNode", {{"BidNodeID", 100}, {"PID", 1}, {"NodeType", 2}, {"NodeName", "单位"}});
    for (const char *c : {"B", "A10", "A2"})
        addRow(ygz, "Summary", {{"BidNodeID", 100}, {"RateType", 0}, {"CostCode", c}});
    for (const char *c : {"V2", "V1"})
        addRow(ygz, "Summary", {{"BidNodeID", 100}, {"RateType", 1}, {"CostCode", c}});
    const QString reportFile = p->provinceConfigFolder() + QStringLiteral("Report.KTB");
    Seam seam;
    auto *view = new YGZViewReport;
    QPointer<YGZViewReport> alive(view);
    view->show();
    view->setProject(p);
    QListWidget *list = child<QListWidget>(*view, "listWidget");
    QTableView *table = child<QTableView>(*view, "tableView");
    const QAbstractItemModel *cells = table->model();
    QAbstractItemModelTester tester(const_cast<QAbstractItemModel *>(cells), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("报表一"));
    EXPECT_EQ(child<QTextEdit>(*view, "textEdit")->toPlainText(), reportFile);
    auto clickList = [&](int row) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center()); };
    // Three fields, two records: titles, then the items' texts; a plain-text cell shows empty.
    clickList(1);
    EXPECT_EQ(cells->rowCount(), 3);
    EXPECT_EQ(rowTexts(cells, 0), (QStringList{"ID", "X", "Y"}));
    EXPECT_EQ(rowTexts(cells, 1), (QStringList{"", "", "t"}));
    clickList(0);
    EXPECT_EQ(columnTexts(cells, 2), (QStringList{"Y", "a", "b", "c"}));
    grabWindow(*view, "report-view");

    auto addAt = [&](int row) {
        table->setCurrentIndex(row < 0 ? QModelIndex() : cells->index(row, 1));
        click(*view, "pushButton_addRow");
    };
    auto removeAt = [&](int row) {
        table->setCurrentIndex(cells->index(row, 1));
        click(*view, "pushButton_removeRow");
    };
    // Row 3 inserts before the record it shows; rows 0 and 1, and no cursor, append.
    addAt(3);
    EXPECT_EQ(columnTexts(cells, 2), (QStringList{"Y", "a", "b", "", "c"}));
    addAt(1);
    addAt(0);
    addAt(-1);
    EXPECT_EQ(columnTexts(cells, 2), (QStringList{"Y", "a", "b", "", "c", "", "", ""}));
    removeAt(0);
    EXPECT_EQ(cells->rowCount(), 8);
    removeAt(3);
    EXPECT_EQ(columnTexts(cells, 2), (QStringList{"Y", "a", "b", "c", "", "", ""}));
    // Linking the project again reloads the file: unsaved rows go.
    view->setProject(p);
    EXPECT_EQ(columnTexts(cells, 2), (QStringList{"Y", "a", "b", "c"}));

    // Row 0 opens no editor.
    auto doubleClick = [&](int row, int column) {
        const QRect r = table->visualRect(cells->index(row, column));
        // The view takes a double-click on the cell its press chose.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, r.center());
    };
    doubleClick(0, 1);
    EXPECT_EQ(view->itemEditor(), nullptr);
    doubleClick(1, 1);
    YGZViewReportItem *editor = view->itemEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("单元编辑"));
    QComboBox *yys = child<QComboBox>(*editor, "comboBox_yys");
    QComboBox *zzs = child<QComboBox>(*editor, "comboBox_zzs");
    QStringList offered;
    for (int i = 0; i < yys->count(); ++i)
        offered << yys->itemText(i);
    EXPECT_EQ(offered, (QStringList{"A10", "A2", "B"}));
    EXPECT_EQ(zzs->itemText(0), QStringLiteral("V1"));
    EXPECT_TRUE(child<QRadioButton>(*editor, "radioButton_yys")->isChecked());
    EXPECT_EQ(yys->currentText(), QStringLiteral("A2"));
    // The drop-down arrows of the style sheet are the library's own images.
    for (const char *image : {":/images/Resources/combobox-xia.png", ":/images/Resources/combobox-hover.png"})
        EXPECT_FALSE(QPixmap(QString::fromLatin1(image)).isNull()) << image;
    grabWindow(*editor, "report-item-editor");

    // Another report chosen meanwhile: the item still goes to the table it was opened for.
    clickList(1);
    yys->setCurrentIndex(0);
    child<QComboBox>(*editor, "comboBox_align")->setCurrentIndex(1);
    click(*editor, "pushButton_save");
    EXPECT_FALSE(editor->isVisible());
    const auto cellOf = [](const KTBModel &m, const char *t, int record, const char *f) {
        ReportItemData d;
        d.fromJson(dbTable(m, t).records(record).asString(QString::fromLatin1(f)));
        return QStringLiteral("%1|%2|%3").arg(d.eType).arg(d.strText).arg(d.nAlign);
    };
    EXPECT_EQ(cellOf(view->reportModel(), "T1", 0, "X"), QStringLiteral("2|A10|1"));
    EXPECT_EQ(dbTable(view->reportModel(), "T2").records(0).asString(QStringLiteral("X")), QStringLiteral("plain text"));
    EXPECT_EQ(cellOf(reload(reportFile), "T1", 0, "X"), QStringLiteral("2|A2|0"));

    clickList(0);
    const struct {
        int row;
        const char *radio; // clicked before saving, or none
        const char *expected;
    } saves[] = {// The VAT code the list lacks: no selection, and the item keeps its code.
                 {3, nullptr, "1|NOPE|0"},
                 // "营业税" then "保存": the current business-tax code with type 2.
                 {2, "radioButton_yys", "2|A10|0"},
                 // Type 3 saves "----" whatever the line edit shows.
                 {3, "radioButton_invaldate", "3|----|0"}};
    for (const auto &s : saves) {
        doubleClick(s.row, 1);
        if (s.row == 3 && !s.radio) {
            EXPECT_EQ(zzs->currentIndex(), -1);
        }
        if (s.radio)
            click(*editor, s.radio);
        child<QLineEdit>(*editor, "lineEdit_invalidate")->setText(QStringLiteral("edited"));
        click(*editor, "pushButton_save");
        EXPECT_EQ(cellOf(view->reportModel(), "T1", s.row - 1, "X"), QString::fromLatin1(s.expected)) << s.row;
    }
    // Cancel writes nothing.
    doubleClick(1, 2);
    child<QLineEdit>(*editor, "lineEdit_text")->setText(QStringLiteral("never"));
    click(*editor, "pushButton_cancel");
    EXPECT_EQ(cellOf(view->reportModel(), "T1", 0, "Y"), QStringLiteral("4|a|0"));

    // A report file that cannot be written says so.
    const QString kept = reportFile + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(reportFile, kept));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/version"), reportFile));
    click(*view, "pushButton_save");
    ASSERT_EQ(seam.boxes.size(), 1);
    EXPECT_TRUE(seam.boxes[0].startsWith(QStringLiteral("KMX|保存失败：") + reportFile + QLatin1Char('\n'))) << seam.boxes[0].toStdString();
    // The reason in Chinese, after the file.
    EXPECT_TRUE(kreason::isChinese(seam.boxes[0].section(QLatin1Char('\n'), 1))) << seam.boxes[0].toStdString();
    QFile::remove(reportFile);
    ASSERT_TRUE(QFile::rename(kept, reportFile));
    seam.boxes.clear();
    click(*view, "pushButton_save");
    EXPECT_TRUE(seam.boxes.isEmpty());
    const KTBModel saved = reload(reportFile);
    EXPECT_EQ(cellOf(saved, "T1", 0, "X"), QStringLiteral("2|A10|1"));
    EXPECT_EQ(cellOf(saved, "T1", 2, "X"), QStringLiteral("3|----|0"));
    EXPECT_EQ(columnTexts(cells, 1), (QStringList{"X", "A10", "A10", "----"}));
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(TaxReformAnalystToolsUi, ReportViewWithoutAReportFileShowsItsPathAndEditsNothing)
{
    YGZProject *p = project({}, QStringLiteral("Empty"));
    YGZViewReport view;
    view.setAttribute(Qt::WA_DeleteOnClose, false);
    view.setProject(nullptr);
    view.setProject(p);
    EXPECT_EQ(child<QTextEdit>(view, "textEdit")->toPlainText(), p->provinceConfigFolder() + QStringLiteral("Report.KTB"));
    EXPECT_EQ(child<QListWidget>(view, "listWidget")->count(), 0);
    click(view, "pushButton_addRow");
    click(view, "pushButton_removeRow");
    click(view, "pushButton_save");
    EXPECT_FALSE(QFile::exists(p->provinceConfigFolder() + QStringLiteral("Report.KTB")));
    EXPECT_EQ(child<QTableView>(view, "tableView")->model()->rowCount(), 1);
}

// ---- Over a project converted by the whole road ----

TEST_F(TaxReformAnalystToolsUi, ConvertedProjectsBaseEditReachesTheUnitsFeeFileAndItsCodesTheItemEditor)
{
    ASSERT_TRUE(app.write(description({{"Beijing/RegionalSpecial.KTB", regionalModel(QJsonArray() << QJsonArray{"成本分析", 1})},
                                       {"Beijing/Report.KTB", reportModel()}})))
        << app.error().toStdString();
    YGZProject *p = converted();
    ASSERT_EQ(p->province(), QStringLiteral("北京"));
    Seam seam;

    // The fee summary of the first unit: HJ's base edited to SQZJ alone (the tax left out).
    auto *table = new YGZViewKTBTable;
    table->show();
    table->setProject(p);
    table->showTemplate(0);
    ASSERT_EQ(child<QListWidget>(*table, "listWidget")->count(), 2);
    KTBDataSource *source = table->source();
    ASSERT_NE(source, nullptr);
    const int code = source->columnOf(QStringLiteral("CostCode"));
    const int base = source->columnOf(QStringLiteral("BaseAmount"));
    const int amount = source->columnOf(QStringLiteral("Amount"));
    const QStringList codes = columnTexts(source, code);
    ASSERT_TRUE(codes.contains(QStringLiteral("HJ"))) << codes.join(QLatin1Char(',')).toStdString();
    const int hj = codes.indexOf(QStringLiteral("HJ"));
    const QString sqzj = source->data(source->index(codes.indexOf(QStringLiteral("SQZJ")), amount)).toString();
    EXPECT_TRUE(source->setData(source->index(hj, base), QStringLiteral("SQZJ")));
    // SQZJ x 100 / 100 is SQZJ, to the cent.
    EXPECT_EQ(source->data(source->index(hj, amount)).toString(), kbyhand::rounded(sqzj, 2));
    // A ratio of ten digits computes whole: by hand 6340.00 x 1.000000849 = 6340.00538266, 6340.01
    // (cut to six digits, 100, it gave 6340.00); then the line is as it was.
    const int ratio = source->columnOf(QStringLiteral("CostRatio"));
    const QString ratioBefore = source->data(source->index(hj, ratio)).toString();
    EXPECT_TRUE(source->setData(source->index(hj, ratio), QStringLiteral("100.0000849")));
    EXPECT_TRUE(source->setData(source->index(hj, base), QStringLiteral("SQZJ*1")));
    EXPECT_EQ(source->data(source->index(hj, amount)).toString(), kbyhand::product(sqzj, QStringLiteral("1.000000849"), 2));
    source->setData(source->index(hj, ratio), ratioBefore);
    EXPECT_TRUE(source->setData(source->index(hj, base), QStringLiteral("SQZJ")));
    EXPECT_EQ(source->data(source->index(hj, amount)).toString(), kbyhand::rounded(sqzj, 2));
    const QString feeFile = child<QTextEdit>(*table, "textEdit")->toPlainText();
    ASSERT_TRUE(QFile::exists(feeFile)) << feeFile.toStdString();
    click(*table, "pushButton_save");
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_FALSE(source->hasChanges());
    const KTBTable feeLines = reload(feeFile).findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    ASSERT_FALSE(feeLines.isNull());
    EXPECT_EQ(feeLines.locate(QStringLiteral("CostCode"), QStringLiteral("HJ")).asString(QStringLiteral("BaseAmount")), QStringLiteral("SQZJ"));
    const KTBTable saved = dbTable(reload(p->ygzModelPath()), "Summary");
    bool found = false;
    for (int i = 0; i < saved.recordCount(); ++i) {
        const KTBRecord r = saved.records(i);
        if (r.asInteger(QStringLiteral("RateType")) == 0 && r.asString(QStringLiteral("CostCode")) == QLatin1String("HJ")
            && r.asString(QStringLiteral("BaseAmount")) == QLatin1String("SQZJ"))
            found = true;
    }
    EXPECT_TRUE(found);
    table->close();

    // The province's analysis query runs on its regional model.
    auto *analysis = new YGZViewAnalysis;
    analysis->show();
    analysis->setProject(p);
    QTreeWidget *tree = child<QTreeWidget>(*analysis, "treeWidget");
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    click(*analysis, "pushButton_refresh");
    ASSERT_NE(child<QTableView>(*analysis, "tableView")->model(), nullptr);
    EXPECT_EQ(child<QTableView>(*analysis, "tableView")->model()->rowCount(), 3);
    analysis->close();

    // The report view offers the first unit's business-tax codes (the fee file's), sorted.
    auto *report = new YGZViewReport;
    report->show();
    report->setProject(p);
    QTableView *cells = child<QTableView>(*report, "tableView");
    const QRect r = cells->visualRect(cells->model()->index(1, 1));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(cells->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_NE(report->itemEditor(), nullptr);
    QComboBox *yys = child<QComboBox>(*report->itemEditor(), "comboBox_yys");
    QStringList offered;
    for (int i = 0; i < yys->count(); ++i)
        offered << yys->itemText(i);
    EXPECT_EQ(offered, (QStringList{"CLF", "CSCLF", "CSGLF", "CSJXF", "CSLR", "CSRGF", "CSXM", "FBFX", "GF", "GLF", "HJ", "JXF",
                                    "LR", "QTXM", "RGF", "SJ", "SQZJ"}));
    report->close();
}

} // namespace taxreformanalysttools_test
