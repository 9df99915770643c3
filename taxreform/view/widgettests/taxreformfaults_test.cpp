// What a conversion says when something it needs is not there, through the main view as the
// entry makes it, the real engine and the demonstration folder or the kit's Beijing folder: a
// unit of the pricing file that cannot be read, a province's fee files that were never unpacked,
// an input of the confirmation page left empty, and an application folder named relative to
// where the program started.
#include "core/ygzproject.h"
#include "global/kglobalvars.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "ktaxreformsamples.h"
#include "modal/kmodal.h"
#include "view/viewygzmain.h"
#include "taxreformseam.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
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
bool waitFor(const std::function<bool()> &condition, int timeout) { return QTest::qWaitFor(condition, timeout); }

class TaxReformFaults : public ::testing::Test {
protected:
    static void SetUpTestSuite() { application(); }
    void SetUp() override
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                boxes << box->text();
            return QMessageBox::Ok;
        });
    }
    void TearDown() override
    {
        if (view) {
            view->close();
            ASSERT_TRUE(waitFor([&] { return view.isNull(); }, 60000));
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
    Delegate delegate;
    QPointer<View> view;
};

// A unit of the bid file whose model is noise or cut short: the user is told which unit of which
// file, nothing is converted (no confirmation page, no result), and the next step is choosing
// files again. Unit 31 is 建筑工程, unit 32 装饰工程.
class TaxReformDamagedUnitNamedEndToEnd : public TaxReformFaults {};

TEST_F(TaxReformDamagedUnitNamedEndToEnd, AUnitThatCannotBeReadIsNamedAndNothingIsConverted)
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
    } cases[] = {{"KTBFiles/KCE_31.KTB", noise, "建筑工程（KCE_31.KTB）"}, {"KTBFiles/KCE_32.KTB", third, "装饰工程（KCE_32.KTB）"}};
    demonstration();
    for (const auto &c : cases) {
        boxes.clear();
        delegate.results.clear();
        const QString file = temp.filePath(QStringLiteral("damaged/beijing.KCE5"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile::remove(file);
        ASSERT_TRUE(ktaxreform::changedCopy(kSample, file, QString::fromLatin1(c.entry), c.change)) << c.entry;
        open(file);
        ASSERT_TRUE(waitFor([&] { return boxes.size() == 1; }, 60000));
        EXPECT_EQ(boxes.first(), QStringLiteral("计价文件中有单位工程无法读取，营改增转换无法开始\nbeijing.KCE5：%1\n"
                                                "请检查计价文件是否损坏，修复后重新选择")
                                     .arg(QString::fromUtf8(c.unit)));
        EXPECT_EQ(view->viewIndex(), ViewYGZMain::OpenProgress) << c.entry;
        EXPECT_TRUE(view->filesUnreadable()) << c.entry;
        // The progress page keeps the reason where the bar was.
        auto *stopped = view->findChild<QLabel *>(QStringLiteral("lblStopped"));
        ASSERT_NE(stopped, nullptr);
        EXPECT_TRUE(stopped->text().contains(QString::fromUtf8(c.unit))) << stopped->text().toStdString();
        EXPECT_TRUE(delegate.results.isEmpty());
        view->close();
        ASSERT_TRUE(waitFor([&] { return view.isNull(); }, 60000));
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
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, 60000));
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
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, 60000));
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
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmShandong; }, 60000));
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
    ASSERT_TRUE(waitFor([&] { return view.isNull(); }, 60000));
    YGZProject::setApplicationFolder(QString());
    const QString relative = QDir::current().relativeFilePath(app.path());
    ASSERT_TRUE(QDir::isRelativePath(relative)) << relative.toStdString();
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(relative));
    EXPECT_EQ(YGZProject::applicationFolder(), QDir::cleanPath(app.path()));
    open(relative + QStringLiteral("/bj2.KCE5"));
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmShandong; }, 60000));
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

} // namespace taxreformfaults_test
