// What a conversion says when something it needs is not there, through the main view as the
// entry makes it, the real engine and the demonstration folder or the kit's Beijing folder: a
// unit of the pricing file that cannot be read, a province's fee files that were never unpacked,
// an input of the confirmation page left empty, and an application folder named relative to
// where the program started.
#include "core/ygzproject.h"
#include "ktestsupport.h"
#include "global/kglobalvars.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "ktaxreformsamples.h"
#include "modal/kmodal.h"
#include "result/viewygzresult.h"
#include "view/viewygzmain.h"
#include "taxreformseam.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace taxreformfaults_test {

using taxreformseam::application;
using taxreformseam::choose;
using taxreformseam::clickStart;
using taxreformseam::currentPage;
using taxreformseam::Delegate;
using taxreformseam::typeInto;
using taxreformseam::View;

const QString kSample = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");

// Runs events until the condition holds; false when it did not come in time. (A QTRY macro would
// return from the test without failing it.)
bool waitFor(const std::function<bool()> &condition, int timeout) { return ktest::waitFor(condition, timeout); }

class TaxReformFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes << box->text();
                if (onBox)
                    onBox();
                return QMessageBox::Ok;
            }
            // A file dialog takes the next choice; without one it is cancelled.
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                ++fileDialogs;
                if (choices.isEmpty())
                    return QDialog::Rejected;
                dialog->selectFile(choices.takeFirst());
                return QDialog::Accepted;
            }
            return 0;
        });
    }
    void TearDown() override
    {
        if (view) {
            view->close();
            ASSERT_TRUE(waitFor([&] { return view.isNull(); }, ktest::kEventWaitMs));
        }
        kmodal::setModalAnswerer({});
        g_mapProjCity.remove(QStringLiteral("bj"));
        YGZProject::setApplicationFolder(QString());
        qunsetenv("KTR_APPLICATION_FOLDER");
    }
    // make run's demonstration folder in a folder of the test's own, 北京 for the sample's region.
    QString demonstration()
    {
        QString error;
        const QString folder = temp.filePath(QStringLiteral("app"));
        EXPECT_TRUE(ktaxreform::writeDemonstrationFolder(folder, &error)) << error.toStdString();
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        YGZProject::setApplicationFolder(folder);
        return folder;
    }
    // The view as YGZ::showYGZ makes it, the delegate set before the event loop runs.
    void open(const QString &files)
    {
        view = new View(nullptr, files, false);
        view->setYGZDelegate(&delegate);
        view->show();
    }
    QTemporaryDir temp;
    QStringList boxes;
    std::function<void()> onBox; // while a box is up
    QStringList choices;         // what the next file dialogs choose
    int fileDialogs = 0;
    Delegate delegate;
    QPointer<View> view;
};

// A unit of the bid file whose model is noise or cut short: the user is told which unit of which
// file and why, and the page offers to go on without it or to choose files again; nothing is
// converted until the user chooses. Choosing again opens the chosen file. Unit 31 is 建筑工程,
// unit 32 装饰工程.
class TaxReformDamagedUnitNamedEndToEnd : public TaxReformFaults {};

TEST_F(TaxReformDamagedUnitNamedEndToEnd, AUnitThatCannotBeReadIsNamedWithItsReasonAndTheUserChooses)
{
    const auto noise = [](const QByteArray &) {
        QRandomGenerator generator(220);
        QByteArray bytes(100, Qt::Uninitialized);
        for (char &b : bytes)
            b = char(generator.bounded(256));
        return bytes;
    };
    const auto third = [](const QByteArray &bytes) { return bytes.left(bytes.size() / 3); };
    const struct {
        const char *entry;
        std::function<QByteArray(const QByteArray &)> change;
        const char *unit;
    } cases[] = {{"KTBFiles/KCE_31.KTB", noise, "建筑工程：模型文件 KCE_31.KTB 已损坏：内容不是模型数据"},
                 {"KTBFiles/KCE_32.KTB", third, "装饰工程：模型文件 KCE_32.KTB 不完整或已损坏"}};
    demonstration();
    for (const auto &c : cases) {
        boxes.clear();
        delegate.results.clear();
        const QString file = temp.filePath(QStringLiteral("damaged/beijing.KCE5"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        ASSERT_TRUE(ktaxreform::changedCopy(kSample, file, QString::fromLatin1(c.entry), c.change)) << c.entry;
        open(file);
        ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, ktest::kEventWaitMs));
        const QString lines = QStringLiteral("计价文件中有单位工程无法读取\nbeijing.KCE5：%1\n"
                                             "不含它们继续转换的结果只是其余单位工程之和；如需完整结果，请修复计价文件后重新选择")
                                  .arg(QString::fromUtf8(c.unit));
        EXPECT_EQ(boxes.first(), lines);
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::OpenProgress) << c.entry;
        EXPECT_FALSE(view->filesUnreadable()) << c.entry;
        // The progress page keeps the reason where the bar was, with both ways on below it.
        auto *stopped = view->findChild<QLabel *>(QStringLiteral("lblStopped"));
        ASSERT_NE(stopped, nullptr);
        EXPECT_EQ(stopped->text(), lines);
        auto *goOn = view->findChild<QPushButton *>(QStringLiteral("btnGoOnWithout"));
        auto *again = view->findChild<QPushButton *>(QStringLiteral("btnChooseFiles"));
        ASSERT_TRUE(goOn && again) << c.entry;
        EXPECT_TRUE(goOn->isVisible() && again->isVisible()) << c.entry;
        EXPECT_EQ(goOn->text(), QStringLiteral("不含它们继续转换"));
        EXPECT_EQ(again->text(), QStringLiteral("重新选择文件"));
        EXPECT_TRUE(delegate.results.isEmpty());
        // Choosing again: the whole sample opens in the same window.
        choices = QStringList{kSample};
        QTest::mouseClick(again, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs)) << c.entry;
        EXPECT_EQ(fileDialogs, 1);
        EXPECT_EQ(boxes.size(), 1) << boxes.join(QLatin1Char(';')).toStdString();
        fileDialogs = 0;
        view->close();
        ASSERT_TRUE(waitFor([&] { return view.isNull(); }, ktest::kEventWaitMs));
    }
}

// The Beijing library in the application folder without its archive of fee files: it unpacks
// nothing the conversion reads. After the page the conversion names every fee file it could not
// find, unit by unit, with the library that should have given it and what to do, and shows no
// result: no page of stored totals against empty VAT figures.
class TaxReformMissingFeeArchiveEndToEnd : public TaxReformFaults {};

TEST_F(TaxReformMissingFeeArchiveEndToEnd, TheConversionNamesTheMissingFeeFilesAndShowsNoResult)
{
    const QString folder = demonstration();
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/Beijing.zip")));
    open(kSample);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    QWidget *page = currentPage(view);
    ASSERT_TRUE(choose(page, QStringLiteral("城区")));
    ASSERT_TRUE(choose(page, QStringLiteral("住宅")));
    clickStart(page);
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, 120000));
    const QString library = QStringLiteral("libBeijing.so");
    const auto missing = [&](const char *unit, const char *file) {
        return QStringLiteral("%1：缺少费用文件 %2（北京的配置库 %3 没有解出它）：请重新安装营改增组件后重新转换")
            .arg(QString::fromUtf8(unit), QString::fromLatin1(file), library);
    };
    // 建筑工程 prices its measures item by item (its VAT file is a _qtcs one), 装饰工程 by rate
    // (_aqwm); the sample's measures carry no company overhead (_=0).
    EXPECT_EQ(boxes.first(), (QStringList{QStringLiteral("营改增转换没有结果：以下单位工程都未能计算"),
                                          missing("建筑工程", "yys_1.FY"), missing("建筑工程", "zzs_1_qtcs_=0.FY"),
                                          missing("装饰工程", "yys_1.FY"), missing("装饰工程", "zzs_1_aqwm_=0.FY")})
                                 .join(QLatin1Char('\n')));
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::CalcProgress);
    EXPECT_TRUE(delegate.results.isEmpty());
    auto *stopped = view->findChild<QLabel *>(QStringLiteral("lblStopped"));
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->text().startsWith(QStringLiteral("营改增转换没有结果"))) << stopped->text().toStdString();
}

// A start the page refuses says which input it needs, in a message box over the view, and puts
// the focus on that input; once it is filled the same click converts. 住宅 in this template takes
// its overhead rate by eaves height, 单层厂房 by span.
class TaxReformRequiredFieldsSaySoEndToEnd : public TaxReformFaults {
protected:
    // The kit's bj2.KCE5 in the kit's Beijing folder, read as this province.
    void prepare(const QString &province, const QString &provinceFolder, bool eavesForHousing)
    {
        QString folders = ktaxreform::beijingConversionFolders();
        folders.replace(QStringLiteral("\"Beijing/"), QLatin1Char('"') + provinceFolder + QLatin1Char('/'));
        ASSERT_TRUE(app.write(folders)) << app.error().toStdString();
        QString templ = ktaxreform::beijingTemplate();
        if (eavesForHousing) {
            QJsonObject description = QJsonDocument::fromJson(templ.toUtf8()).object();
            ktaxreform::changeTable(description, QStringLiteral("ygz"), QStringLiteral("GLFContent"), [](QJsonObject &table) {
                // GLFContentID, needEaves, needSpan: 103 (住宅) now needs the eaves height.
                table.insert(QStringLiteral("rows"), QJsonArray{QJsonArray{100, false, true}, QJsonArray{103, true, false}});
            });
            templ = QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
        }
        ASSERT_TRUE(app.write(templ)) << app.error().toStdString();
        ASSERT_TRUE(app.addLedgerTally({provinceFolder})) << app.error().toStdString();
        g_mapProjCity.insert(QStringLiteral("bj"), province);
        YGZProject::setApplicationFolder(app.path());
        open(app.path() + QStringLiteral("/bj2.KCE5"));
    }
    QLineEdit *line(QWidget *page, const char *name) { return page->findChild<QLineEdit *>(QLatin1String(name)); }
    ktaxreform::ApplicationFolder app;
};

TEST_F(TaxReformRequiredFieldsSaySoEndToEnd, TheBeijingPageNamesTheInputItNeedsAndPutsTheFocusThere)
{
    prepare(QStringLiteral("北京"), QStringLiteral("Beijing"), true);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    QWidget *page = currentPage(view);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(choose(page, QStringLiteral("城区")));
    ASSERT_TRUE(choose(page, QStringLiteral("普通装修")));
    const QString after = QStringLiteral("填写后再点击“开始对比”");
    const struct {
        const char *what;
        std::function<void()> leave; // leaves one input as the user forgot it
        const char *field;
        QString box;
        std::function<void()> fill;
    } cases[] = {
        {"name", [&] { typeInto(line(page, "lineEdit_GCMC"), QString()); }, "lineEdit_GCMC",
         QStringLiteral("请先填写工程名称\n") + after, [&] { typeInto(line(page, "lineEdit_GCMC"), QStringLiteral("京西楼")); }},
        {"area", [&] { typeInto(line(page, "lineEdit_JZMJ"), QStringLiteral("0")); }, "lineEdit_JZMJ",
         QStringLiteral("请先填写建筑面积\n建筑面积须为大于 0 的数：") + after,
         [&] { typeInto(line(page, "lineEdit_JZMJ"), QStringLiteral("400")); }},
        {"eaves", [&] { ASSERT_TRUE(choose(page, QStringLiteral("住宅"))); }, "edtYg",
         QStringLiteral("请先填写檐高\n所选工程类别的管理费费率按檐高确定：") + after,
         [&] { ASSERT_TRUE(choose(page, QStringLiteral("单层厂房"))); }},
        {"span", [] {}, "edtKd", QStringLiteral("请先填写跨度\n所选工程类别的管理费费率按跨度确定：") + after,
         [&] { typeInto(line(page, "edtKd"), QStringLiteral("18")); }},
    };
    for (const auto &c : cases) {
        c.leave();
        boxes.clear();
        clickStart(page);
        EXPECT_EQ(boxes, QStringList{c.box}) << c.what;
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::ConfirmBeijing) << c.what;
        QLineEdit *field = line(page, c.field);
        ASSERT_NE(field, nullptr) << c.field;
        EXPECT_TRUE(field->isVisible()) << c.what;
        EXPECT_EQ(view->focusWidget(), field) << c.what;
        c.fill();
    }
    // Everything filled: the same click converts, with the span typed.
    boxes.clear();
    clickStart(page);
    ASSERT_TRUE(waitFor([&] { return delegate.results.size() == 1; }, 120000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const KTBRecord info = ktaxreform::dbTable(view->project()->ygzModel(), "ProjectInfo").records(0);
    EXPECT_EQ(info.asString(QStringLiteral("ProjectName")), QStringLiteral("京西楼"));
    EXPECT_EQ(info.asFloat(QStringLiteral("FloorArea")), 400);
    EXPECT_EQ(info.asFloat(QStringLiteral("Kd")), 18);
}

// The pages of the other provinces share one frame: the same words, the same focus.
TEST_F(TaxReformRequiredFieldsSaySoEndToEnd, TheOtherProvincesPagesSaySoToo)
{
    prepare(QStringLiteral("山东"), QStringLiteral("Shandong"), false);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmShandong; }, ktest::kEventWaitMs));
    QWidget *page = currentPage(view);
    ASSERT_NE(page, nullptr);
    typeInto(line(page, "lineEdit_GCMC"), QString());
    clickStart(page);
    EXPECT_EQ(boxes, QStringList{QStringLiteral("请先填写工程名称\n填写后再点击“开始对比”")});
    EXPECT_EQ(view->viewIndex(), ViewYGZMain::ConfirmShandong);
    EXPECT_EQ(view->focusWidget(), line(page, "lineEdit_GCMC"));
}

// KTR_APPLICATION_FOLDER named relative to the folder the program started in: the table-macro
// tool of the general road (山东) runs from it, and both units convert without a failure.
class TaxReformRelativeApplicationFolderEndToEnd : public TaxReformRequiredFieldsSaySoEndToEnd {};

TEST_F(TaxReformRelativeApplicationFolderEndToEnd, TheTableMacroToolRunsFromARelativeFolder)
{
    prepare(QStringLiteral("山东"), QStringLiteral("Shandong"), false);
    view->close();
    ASSERT_TRUE(waitFor([&] { return view.isNull(); }, ktest::kEventWaitMs));
    YGZProject::setApplicationFolder(QString());
    const QString relative = QDir::current().relativeFilePath(app.path());
    ASSERT_TRUE(QDir::isRelativePath(relative)) << relative.toStdString();
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(relative));
    EXPECT_EQ(YGZProject::applicationFolder(), QDir::cleanPath(app.path()));
    open(relative + QStringLiteral("/bj2.KCE5"));
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmShandong; }, ktest::kEventWaitMs));
    view->doCalcProgress();
    ASSERT_TRUE(waitFor([&] { return delegate.results.size() == 1; }, 120000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const KTBModel model = view->project()->ygzModel();
    int units = 0;
    const KTBTable nodes = ktaxreform::dbTable(model, "BidNode");
    for (int i = 0; i < nodes.recordCount(); ++i)
        units += nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2 ? 1 : 0;
    EXPECT_EQ(units, 2);
    // The table macros the tool wrote for 建筑工程.
    const KTBRecord unit = nodes.locate(QStringLiteral("NodeName"), QStringLiteral("建筑工程"));
    ASSERT_FALSE(unit.isNull());
    const QString macros = view->project()->value(unit.asInteger(QStringLiteral("BidNodeID")));
    EXPECT_TRUE(QFileInfo(macros).isFile() && QFileInfo(macros).size() > 0) << macros.toStdString();
}


// ---- What the conversion cannot take, said truly ----

// 100 bytes of noise, the same every run.
QByteArray noiseBytes(const QByteArray &)
{
    QRandomGenerator generator(227);
    QByteArray bytes(100, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(generator.bounded(256));
    return bytes;
}

QByteArray aThird(const QByteArray &bytes) { return bytes.left(bytes.size() / 3); }

// A pricing file of the kit's description at target: the zip output `output` of the kit (its
// entries given here, as models of the kit), the kit's models changed by `change` first.
bool kitFile(const QString &target, const QJsonArray &entries,
             const std::function<void(QJsonObject &description)> &change = nullptr)
{
    QJsonObject description = ktaxreform::kitDescription();
    if (change)
        change(description);
    description.insert(QStringLiteral("outputs"),
                       QJsonArray{QJsonObject{{"path", "made.KCE5"}, {"zip", QJsonObject{{"entries", entries}}}}});
    ktaxreform::ApplicationFolder scratch(false);
    if (!scratch.write(QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact))))
        return false;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QFile::remove(target);
    return QFile::copy(scratch.path() + QStringLiteral("/made.KCE5"), target);
}

// The kit's model without its fee summary, as a pricing program that never summed it up saves it.
void withoutFeeSummary(QJsonObject &description, const char *model)
{
    ktaxreform::changeTables(description, QString::fromLatin1(model), [](QJsonArray &tables) {
        for (int i = tables.size() - 1; i >= 0; --i)
            if (tables.at(i).toObject().value(QLatin1String("name")).toString() == QLatin1String("Summary"))
                tables.removeAt(i);
    });
}

const QJsonArray kOneUnit{QJsonObject{{"name", "KTBFiles/KCE.KTB"}, {"model", "bjA"}}};
const QJsonArray kSampleEntries{QJsonObject{{"name", "KTBFiles/Bid.KTB"}, {"model", "bjbid"}},
                                QJsonObject{{"name", "KTBFiles/KCE_31.KTB"}, {"model", "bjA"}},
                                QJsonObject{{"name", "KTBFiles/KCE_32.KTB"}, {"model", "bjB"}, {"format", "xml"}}};

QPushButton *shownButton(QWidget *view, const char *name)
{
    auto *button = view->findChild<QPushButton *>(QLatin1String(name));
    return button && button->isVisible() ? button : nullptr;
}

// The cells of the 造价汇总对比表 row of this name: the business-tax and VAT figures per m2.
QStringList summaryFigures(View *view, const QString &name)
{
    ViewYGZResult *result = view->resultPage();
    QTest::mouseClick(result->textLabel(1), Qt::LeftButton);
    for (QTableView *table : result->findChildren<QTableView *>())
        for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r)
            if (table->model()->index(r, 0).data().toString().trimmed() == name)
                return {table->model()->index(r, 1).data().toString(), table->model()->index(r, 2).data().toString()};
    return {};
}

// One rule for a unit the conversion cannot take, whether its model cannot be read, it lacks the
// fee summary or its fee files are missing: the others convert, the result page says which units
// it lacks and why (while its box is up and after), its project row is the others' sum alone, and
// nothing is handed to the delegate, which would upload it as the project's. make run's sample at
// 城区 and 住宅, its units worked out by hand (README; 500 m2):
//   建筑工程: business tax (1000 + 3630 + 1170 + 70 + 40 + 660 + 500 + 100) x 1.0341 = 7414.497, per m2
//   14.828994 -> 14.83; VAT 分部分项 1000 + 2500 / 1.17 + 1130 + 1000 + 80 + 40 = 5386.752137, 措施
//   300 + 300 / 1.17 + 60 + 2.5 % of 分部分项 = 751.079060, (5386.752137 + 751.079060 + 600) x 1.11
//   = 7478.992628, per m2 14.957985 -> 14.96;
//   装饰工程: (1000 + 3630 + 1170 + 70 + 40 + 660 + 200 + 50) x 1.0341 = 7052.562 -> 14.105124 -> 14.11;
//   VAT 分部分项 5366.752137, 措施 300 + 300 + 60 + 2 % of it = 767.335043, (5366.752137 + 767.335043
//   + 250) x 1.11 = 7086.336770 -> 14.172674 -> 14.17.
class UnitsTheConversionCannotTakeEndToEnd : public TaxReformFaults {};

TEST_F(UnitsTheConversionCannotTakeEndToEnd, TheResultSaysWhichUnitsItLacksAndWhyAndIsNotHandedOn)
{
    const QString folder = demonstration();
    const QString damaged = temp.filePath(QStringLiteral("units/beijing.KCE5"));
    const struct {
        const char *name;
        std::function<bool()> make; // writes `damaged`
        const char *atOpening;      // the unit's line of the opening's box; none: the file opens as whole
        const char *feeFileGone;    // a fee file the configuration library did not unpack
        const char *lacking;        // the result's line for the unit
        const char *kept;           // the unit that converts: its figures are the project row's
        QStringList figures;
    } cases[] = {
        {"a unit model cut to a third",
         [&] { return ktaxreform::changedCopy(kSample, damaged, QStringLiteral("KTBFiles/KCE_32.KTB"), aThird); },
         "装饰工程：模型文件 KCE_32.KTB 不完整或已损坏", nullptr, "装饰工程：模型文件 KCE_32.KTB 不完整或已损坏", "建筑工程",
         {"14.83", "14.96"}},
        {"a unit model of noise",
         [&] { return ktaxreform::changedCopy(kSample, damaged, QStringLiteral("KTBFiles/KCE_31.KTB"), noiseBytes); },
         "建筑工程：模型文件 KCE_31.KTB 已损坏：内容不是模型数据", nullptr, "建筑工程：模型文件 KCE_31.KTB 已损坏：内容不是模型数据",
         "装饰工程", {"14.11", "14.17"}},
        {"a unit without its fee summary",
         [&] { return kitFile(damaged, kSampleEntries, [](QJsonObject &d) { withoutFeeSummary(d, "bjB"); }); }, nullptr, nullptr,
         "装饰工程：模型文件 KCE_32.KTB 缺少营改增转换所需的费用汇总表（BusinessDB.Summary）", "建筑工程", {"14.83", "14.96"}},
        {"a unit whose VAT fee file is missing", [&] { return QFile::copy(kSample, damaged); }, nullptr, "zzs_1_aqwm_=0.FY",
         "装饰工程：缺少费用文件 zzs_1_aqwm_=0.FY（北京的配置库 libBeijing.so 没有解出它）：请重新安装营改增组件后重新转换", "建筑工程",
         {"14.83", "14.96"}},
    };
    Q_UNUSED(folder);
    for (const auto &c : cases) {
        boxes.clear();
        delegate.results.clear();
        QDir().mkpath(QFileInfo(damaged).absolutePath());
        QFile::remove(damaged);
        ASSERT_TRUE(c.make()) << c.name;
        open(damaged);
        if (c.atOpening) {
            ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, ktest::kEventWaitMs)) << c.name;
            EXPECT_EQ(boxes.first(), QStringLiteral("计价文件中有单位工程无法读取\nbeijing.KCE5：%1\n"
                                                    "不含它们继续转换的结果只是其余单位工程之和；如需完整结果，请修复计价文件后重新选择")
                                         .arg(QString::fromUtf8(c.atOpening)))
                << c.name;
            QPushButton *goOn = shownButton(view, "btnGoOnWithout");
            ASSERT_NE(goOn, nullptr) << c.name;
            QTest::mouseClick(goOn, Qt::LeftButton);
        }
        ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs)) << c.name;
        if (c.feeFileGone)
            ASSERT_TRUE(QFile::remove(view->project()->provinceConfigFolder() + QLatin1Char('/') +
                                      QString::fromLatin1(c.feeFileGone)))
                << c.name;
        QWidget *page = currentPage(view);
        ASSERT_TRUE(choose(page, QStringLiteral("城区"))) << c.name;
        choose(page, QStringLiteral("住宅")); // the page has no 建筑工程 row when that unit is not read
        const int before = boxes.size();
        bool shownUnderTheBox = false;
        onBox = [&] {
            shownUnderTheBox = view->viewIndex() == ViewYGZMain::Result && view->resultPage()->lackingLabel()->isVisible();
        };
        clickStart(page);
        ASSERT_TRUE(waitFor([&] { return boxes.size() == before + 1; }, 120000)) << c.name;
        onBox = nullptr;
        const QString lacking = QStringList{QStringLiteral("营改增转换结果不完整：不含以下单位工程，各表的单项工程与合计只是其余单位工程之和"),
                                            QString::fromUtf8(c.lacking), QStringLiteral("不完整的结果没有上传")}
                                    .join(QLatin1Char('\n'));
        EXPECT_EQ(boxes.last(), lacking) << c.name;
        EXPECT_TRUE(shownUnderTheBox) << c.name;
        ASSERT_EQ(view->viewIndex(), ViewYGZMain::Result) << c.name;
        QLabel *banner = view->resultPage()->lackingLabel();
        EXPECT_TRUE(banner->isVisible()) << c.name;
        EXPECT_EQ(banner->text(), lacking) << c.name;
        EXPECT_EQ(view->resultLacks().join(QLatin1Char('\n')), lacking) << c.name;
        EXPECT_TRUE(delegate.results.isEmpty()) << c.name;
        // The project row is the other unit's alone, as the banner above it says.
        EXPECT_EQ(summaryFigures(view, QStringLiteral("单项工程")), c.figures) << c.name;
        EXPECT_EQ(summaryFigures(view, QString::fromUtf8(c.kept)), c.figures) << c.name;
        view->close();
        ASSERT_TRUE(waitFor([&] { return view.isNull(); }, ktest::kEventWaitMs));
    }
    // The whole sample: no banner, the result handed on, 28.93 / 29.13 (7414.497 + 7052.562 and
    // 7478.992628 + 7086.336770 over 500 m2).
    boxes.clear();
    open(kSample);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    QWidget *page = currentPage(view);
    ASSERT_TRUE(choose(page, QStringLiteral("城区")));
    ASSERT_TRUE(choose(page, QStringLiteral("住宅")));
    clickStart(page);
    ASSERT_TRUE(waitFor([&] { return delegate.results.size() == 1; }, 120000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    EXPECT_FALSE(view->resultPage()->lackingLabel()->isVisible());
    EXPECT_EQ(summaryFigures(view, QStringLiteral("单项工程")), (QStringList{"28.93", "29.13"}));
}

// Every fault of a file the conversion is given: a text file with the extension, quantity files
// of both kinds renamed, a half file, an empty one, a one-unit file whose unit is noise, cut or
// without its fee summary, a bid whose every unit is damaged, and a fee file that is noise. Each
// box says in Chinese what the file or unit is (never the engine's words), the page keeps the
// reason with 重新选择文件 under it, and choosing again opens the chosen file.
class EveryFaultNamedTrulyTaxReformEndToEnd : public TaxReformFaults {};

TEST_F(EveryFaultNamedTrulyTaxReformEndToEnd, EachFaultSaysWhatTheFileIsAndLeadsBackToChoosingAFile)
{
    demonstration();
    const QString faults = temp.filePath(QStringLiteral("faults"));
    QDir().mkpath(faults);
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(faults + QLatin1Char('/') + name);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    const auto copy = [&](const QString &from, const QString &name) {
        QFile::remove(faults + QLatin1Char('/') + name);
        return QFile::copy(from, faults + QLatin1Char('/') + name);
    };
    QFile sample(kSample);
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    const QByteArray whole = sample.readAll();
    const QString one = faults + QStringLiteral("/one.KCE5");
    const QString bid = faults + QStringLiteral("/bid.KCE5");
    ASSERT_TRUE(write(QStringLiteral("text.KCE5"), QByteArray("这不是计价文件\n")));
    ASSERT_TRUE(copy(QStringLiteral(KTR_FIXTURE_DIR "/extractor/project.KRB"), QStringLiteral("rebar.KCE5")));
    ASSERT_TRUE(copy(QStringLiteral(KTR_FIXTURE_DIR "/extractor/civil.KVQ9"), QStringLiteral("civil.KCE5")));
    ASSERT_TRUE(write(QStringLiteral("half.KCE5"), whole.left(whole.size() / 2)));
    ASSERT_TRUE(write(QStringLiteral("empty.KCE5"), QByteArray()));
    ASSERT_TRUE(kitFile(one, kOneUnit));
    ASSERT_TRUE(ktaxreform::changedCopy(one, faults + QStringLiteral("/noise.KCE5"), QStringLiteral("KTBFiles/KCE.KTB"), noiseBytes));
    ASSERT_TRUE(ktaxreform::changedCopy(one, faults + QStringLiteral("/third.KCE5"), QStringLiteral("KTBFiles/KCE.KTB"), aThird));
    ASSERT_TRUE(kitFile(faults + QStringLiteral("/nosummary.KCE5"), kOneUnit,
                        [](QJsonObject &d) { withoutFeeSummary(d, "bjA"); }));
    ASSERT_TRUE(ktaxreform::changedCopy(kSample, bid + QStringLiteral(".tmp"), QStringLiteral("KTBFiles/KCE_31.KTB"), noiseBytes));
    ASSERT_TRUE(ktaxreform::changedCopy(bid + QStringLiteral(".tmp"), bid, QStringLiteral("KTBFiles/KCE_32.KTB"), aThird));
    ASSERT_TRUE(copy(kSample, QStringLiteral("feefile.KCE5")));
    const QString fileAdvice = QStringLiteral("请确认选择的是正确的计价文件");
    const struct {
        const char *file;
        bool converts;          // the fault shows once the Beijing page started the conversion
        const char *feeFileNoise; // a fee file of the unpacked configuration made noise first
        QStringList box;
    } cases[] = {
        {"text.KCE5", false, nullptr, {"不是计价文件：内容不是计价文件的压缩格式", "text.KCE5", fileAdvice}},
        {"rebar.KCE5", false, nullptr, {"这是算量工程文件，不是计价文件", "rebar.KCE5", fileAdvice}},
        {"civil.KCE5", false, nullptr, {"这是算量工程文件，不是计价文件", "civil.KCE5", fileAdvice}},
        {"half.KCE5", false, nullptr, {"计价文件不完整或已损坏", "half.KCE5", "请确认文件完整后重新选择"}},
        {"empty.KCE5", false, nullptr, {"文件是空的（0 字节），不是计价文件", "empty.KCE5", fileAdvice}},
        {"noise.KCE5", false, nullptr,
         {"工程数据读取失败：模型文件 KCE.KTB 已损坏：内容不是模型数据", "noise.KCE5", "请检查计价文件是否损坏"}},
        {"third.KCE5", false, nullptr, {"工程数据读取失败：模型文件 KCE.KTB 不完整或已损坏", "third.KCE5", "请检查计价文件是否损坏"}},
        {"bid.KCE5", false, nullptr,
         {"计价文件中的单位工程都无法读取，营改增转换无法开始", "bid.KCE5：建筑工程：模型文件 KCE_31.KTB 已损坏：内容不是模型数据",
          "bid.KCE5：装饰工程：模型文件 KCE_32.KTB 不完整或已损坏", "请检查计价文件是否损坏，修复后重新选择"}},
        {"nosummary.KCE5", true, nullptr,
         {"营改增转换没有结果：以下单位工程都未能计算", "建筑工程：模型文件 KCE.KTB 缺少营改增转换所需的费用汇总表（BusinessDB.Summary）"}},
        {"feefile.KCE5", true, "yys_1.FY",
         {"营改增转换没有结果：以下单位工程都未能计算",
          "建筑工程：费用文件 yys_1.FY 未能读取：内容不是费用文件的数据：请重新安装营改增组件后重新转换",
          "装饰工程：费用文件 yys_1.FY 未能读取：内容不是费用文件的数据：请重新安装营改增组件后重新转换"}},
    };
    for (const auto &c : cases) {
        const std::string label = c.file;
        boxes.clear();
        delegate.results.clear();
        open(faults + QLatin1Char('/') + QString::fromLatin1(c.file));
        if (c.converts) {
            ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs)) << label;
            if (c.feeFileNoise) {
                QFile fee(view->project()->provinceConfigFolder() + QLatin1Char('/') + QString::fromLatin1(c.feeFileNoise));
                ASSERT_TRUE(fee.open(QIODevice::WriteOnly | QIODevice::Truncate)) << label;
                fee.write(noiseBytes(QByteArray()));
            }
            QWidget *page = currentPage(view);
            ASSERT_TRUE(choose(page, QStringLiteral("城区")));
            choose(page, QStringLiteral("住宅"));
            clickStart(page);
        }
        ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, 120000)) << label;
        EXPECT_EQ(boxes.first(), c.box.join(QLatin1Char('\n'))) << label;
        EXPECT_EQ(view->viewIndex(), c.converts ? ViewYGZMain::CalcProgress : ViewYGZMain::OpenProgress) << label;
        // The page keeps the reason, and the way back to choosing files is under it.
        QLabel *stopped = nullptr;
        for (QLabel *label : view->findChildren<QLabel *>(QStringLiteral("lblStopped")))
            if (label->isVisible())
                stopped = label;
        ASSERT_NE(stopped, nullptr) << label;
        EXPECT_EQ(stopped->text(), c.box.join(QLatin1Char('\n'))) << label;
        EXPECT_EQ(shownButton(view, "btnGoOnWithout"), nullptr) << label;
        QPushButton *again = shownButton(view, "btnChooseFiles");
        ASSERT_NE(again, nullptr) << label;
        EXPECT_TRUE(delegate.results.isEmpty()) << label;
        // A cancelled dialog changes nothing; a chosen file opens.
        fileDialogs = 0;
        QTest::mouseClick(again, Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return fileDialogs == 1; }, ktest::kEventWaitMs)) << label;
        EXPECT_EQ(stopped->text(), c.box.join(QLatin1Char('\n'))) << label;
        EXPECT_TRUE(shownButton(view, "btnChooseFiles")) << label;
        choices = QStringList{kSample};
        QTest::mouseClick(shownButton(view, "btnChooseFiles"), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs)) << label;
        EXPECT_EQ(boxes.size(), 1) << label << boxes.join(QLatin1Char(';')).toStdString();
        view->close();
        ASSERT_TRUE(waitFor([&] { return view.isNull(); }, ktest::kEventWaitMs));
    }
    // -ygz whose every file was missing (the program named them) opens with none: it says so and
    // leads to choosing files too.
    boxes.clear();
    open(QString());
    ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, ktest::kEventWaitMs));
    EXPECT_EQ(boxes.first(), QStringLiteral("没有要转换的计价文件\n请选择要转换的计价文件"));
    ASSERT_TRUE(waitFor([&] { return shownButton(view, "btnChooseFiles") != nullptr; }, ktest::kEventWaitMs));
    choices = QStringList{kSample};
    QTest::mouseClick(shownButton(view, "btnChooseFiles"), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
}

// A span no band of the rate table covers (单层厂房 takes 9 % for 0 < 跨度 <= 100 m) is refused with
// the range named and the focus in the field, whatever was typed; 100 itself is in the band and
// converts: 管理费 = 1000 x 9 % + 1000 x 6 % (装饰工程) = 150, 150 / 500 m2 = 0.30.
class SpanOutsideItsTableEndToEnd : public TaxReformFaults {};

TEST_F(SpanOutsideItsTableEndToEnd, ASpanNoBandCoversIsRefusedWithItsRangeAndTheFocusInTheField)
{
    demonstration();
    open(kSample);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    QWidget *page = currentPage(view);
    ASSERT_TRUE(choose(page, QStringLiteral("城区")));
    ASSERT_TRUE(choose(page, QStringLiteral("单层厂房")));
    auto *span = page->findChild<QLineEdit *>(QStringLiteral("edtKd"));
    ASSERT_TRUE(span && span->isVisible());
    // The box names the span as the field shows it once left: 1e9 in digits.
    const std::pair<const char *, const char *> spans[] = {{"0", "0"}, {"150", "150"}, {"100.5", "100.5"}, {"1e9", "1000000000"}};
    for (const auto &[typed, shown] : spans) {
        boxes.clear();
        typeInto(span, QString::fromLatin1(typed));
        ASSERT_EQ(span->text(), QString::fromLatin1(typed));
        clickStart(page);
        EXPECT_EQ(span->text(), QString::fromLatin1(shown)) << typed;
        EXPECT_EQ(boxes, QStringList{QStringLiteral("跨度 %1 m 不在管理费费率表的范围内\n“单层厂房”的跨度须大于 0 m、不超过 100 m："
                                                    "修改后再点击“开始对比”")
                                         .arg(QString::fromLatin1(shown))})
            << typed;
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::ConfirmBeijing) << typed;
        EXPECT_EQ(view->focusWidget(), span) << typed;
        EXPECT_EQ(ktaxreform::dbTable(view->project()->ygzModel(), "TempRate").recordCount(), 0) << typed;
    }
    boxes.clear();
    typeInto(span, QStringLiteral("100"));
    clickStart(page);
    ASSERT_TRUE(waitFor([&] { return delegate.results.size() == 1; }, 120000));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char(';')).toStdString();
    const KTBRecord rate = ktaxreform::dbTable(view->project()->ygzModel(), "TempRate").locate(QStringLiteral("NormTradeID"), 1);
    ASSERT_FALSE(rate.isNull());
    EXPECT_EQ(rate.asString(QStringLiteral("QYGLFFL")), QStringLiteral("9%"));
    ViewYGZResult *result = view->resultPage();
    QTest::mouseClick(result->textLabel(2), Qt::LeftButton);
    QString overhead;
    for (QTableView *table : result->findChildren<QTableView *>())
        for (int r = 0; table->isVisible() && r < table->model()->rowCount(); ++r)
            if (table->model()->index(r, 0).data().toString().trimmed() == QStringLiteral("4"))
                overhead = table->model()->index(r, 3).data().toString();
    EXPECT_EQ(overhead, QStringLiteral("0.30"));
}

} // namespace taxreformfaults_test
