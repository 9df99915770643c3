// The tax-reform host window through the real library and the web-service stand-in, offscreen:
// the calculation page's entry opens it on the chosen file, the conversion runs in the view and
// its result arrives as one "ygzproject" row; refused and late uploads, the record's fields, the
// start-up switches that open the library's windows.
#include "flows/taxreform/kmxygzmainwidget.h"

#include "kmxmain.h"
#include "kmxstartup.h"
#include "kshellwindows.h"
#include "ktaxreformbeijing.h"
#include "ktaxreformfixtures.h"
#include "ktaxreformsamples.h"
#include "kwebservicestandin.h"
#include "modal/kmodal.h"
#include "noticeboard.h"
#include "pages/kflowwindows.h"
#include "pages/kmxcalculationmainwidget.h"
#include "widgets/kmxbrokennetwidget.h"
#include "kmxclicklabel.h"
#include "klookcheck.h"
#include "ktestsupport.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QScrollBar>
#include <QTableView>
#include <QFileInfo>
#include <functional>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace kmxygzmainwidget_test {

const QString kUpload = QStringLiteral("api/ndb!insertZlibObjs.do");

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

void ensureApp()
{
    static QApplication *app = [] {
        const QString root = scratch().path();
        QApplication *a = &ktest::application<QApplication>("flowstaxreform_tests", [&root] {
            qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
            qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
            qputenv("XDG_RUNTIME_DIR", (root + QStringLiteral("/run")).toUtf8());
            QDir().mkpath(root + QStringLiteral("/run"));
            QFile::setPermissions(root + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        });
        g_strAppPath = QCoreApplication::applicationDirPath();
        g_strLogPathFileName = root + QStringLiteral("/kmx.log");
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pNoticeBoard = new NoticeBoard;
        kshell::initResources();
        return a;
    }();
    Q_UNUSED(app);
}

// What the shell's modal seam was handed: message boxes as "title|line|line"; file dialogs get
// the next choice.
struct Seam {
    QStringList boxes;
    QStringList conversionBoxes;
    QStringList libraryBoxes;
    QStringList choices;
    int fileDialogs = 0;
    // Looks at a box before it is answered.
    std::function<void(KMXBrokenNetWidget *)> onBox;
    Seam()
    {
        kshell::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(window)) {
                if (onBox)
                    onBox(box);
                const QString text = box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
                // What the conversion reports apart from the upload's boxes.
                if (box->objectName() == QLatin1String("KMXYGZMessageBox"))
                    conversionBoxes << QString(text).remove(QChar(0x200b));
                else
                    boxes << text;
                return 0;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                ++fileDialogs;
                if (choices.isEmpty())
                    return QDialog::Rejected;
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(choices.takeFirst());
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                return dialog->result();
            }
            return 0;
        });
        // The library's own message boxes.
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                libraryBoxes << box->text();
            return QMessageBox::Ok;
        });
    }
    ~Seam()
    {
        kshell::setModalAnswerer({});
        kmodal::setModalAnswerer({});
    }
};

// Runs the event loop until the condition holds or the time is up.
template <class Condition> bool waitFor(Condition condition, int timeoutMs = ktest::kEventWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

KMXYGZMainWidget *openHost()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *host = qobject_cast<KMXYGZMainWidget *>(w))
            if (host->isVisible())
                return host;
    return nullptr;
}

class TaxReformHostEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ensureApp(); }
    void SetUp() override
    {
        ASSERT_TRUE(app.isValid()) << app.error().toStdString();
        qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(app.path()));
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
        savedUrl = g_strServerUrl;
        g_strServerUrl = standin.productUrl();
        g_pUserInfo->m_strTenantId = QStringLiteral("tenant-7");
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("山东"));
    }
    void TearDown() override
    {
        QList<QPointer<KMXYGZMainWidget>> hosts;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *host = qobject_cast<KMXYGZMainWidget *>(w))
                hosts << host;
        for (auto &host : hosts)
            delete host.data();
        // An upload still on its way outlives its window: its answer, or its failure once the
        // stand-in stops, must not reach the next test's boxes.
        EXPECT_TRUE(waitFor([] {
            for (auto *network : QCoreApplication::instance()->findChildren<QNetworkAccessManager *>())
                for (auto *reply : network->findChildren<QNetworkReply *>())
                    if (!reply->isFinished())
                        return false;
            return true;
        })) << "an upload was still unanswered at the end of the test";
        g_mapProjCity.remove(QStringLiteral("bj"));
        g_strServerUrl = savedUrl;
        g_pUserInfo->m_strTenantId.clear();
        standin.stop();
        qunsetenv("KTR_APPLICATION_FOLDER");
    }
    // The Beijing folders, the template and the table-macro tool; the sample's region reads as 北京.
    void writeBeijing()
    {
        ASSERT_TRUE(app.write(ktaxreform::beijingConversionFolders())) << app.error().toStdString();
        ASSERT_TRUE(app.write(ktaxreform::beijingTemplate())) << app.error().toStdString();
        ASSERT_TRUE(app.addLedgerTally({QStringLiteral("Beijing")})) << app.error().toStdString();
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
    }
    // The one row of the last upload of the project.
    QJsonObject uploadedRow(const QString &uuid)
    {
        const QList<kws::UploadedRow> rows = standin.rows(uuid, QStringLiteral("ygzproject"));
        return rows.isEmpty() ? QJsonObject() : rows.last().row;
    }
    ktaxreform::ApplicationFolder app;
    KWebServiceStandin standin;
    QString savedUrl;
};

// Chooses the item with this text in the visible combo box of the page that offers it.
bool chooseOnPage(QWidget *page, const QString &text)
{
    for (QComboBox *box : page->findChildren<QComboBox *>()) {
        const int index = box->findText(text);
        if (index >= 0 && box->isVisible()) {
            box->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

void typeOnPage(QWidget *page, const char *name, const QString &text)
{
    auto *line = page->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(line, nullptr) << name;
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(line, &commit);
}

// The user's road: the calculation page's entry, the file chosen, the Beijing page filled in and
// started, the conversion; one row arrives with the view's id, the tenant and both unit amounts.
TEST_F(TaxReformHostEndToEnd, TheCalculationPagesEntryConvertsAndUploadsOneRow)
{
    Seam seam;
    ASSERT_NO_FATAL_FAILURE(writeBeijing());
    KMXYGZMainWidget::registerFlowWindow();
    KMXCalculationMainwidget page;
    page.resize(990, 563);
    page.show();
    seam.choices << app.path() + QStringLiteral("/bj2.KCE5");
    QTest::mouseClick(page.m_ygzLabel, Qt::LeftButton);
    // The page read the program's configuration, which names its own server.
    g_strServerUrl = standin.productUrl();
    QPointer<KMXYGZMainWidget> host = openHost();
    ASSERT_FALSE(host.isNull());
    EXPECT_EQ(host->m_titleLabel->text(), QStringLiteral("科尔万造价罗盘—营改增对比"));
    ViewYGZMain *view = host->view();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() != ViewYGZMain::OpenProgress; }, ktest::kEventWaitMs));
    ASSERT_EQ(view->viewIndex(), ViewYGZMain::ConfirmBeijing);
    auto *confirm = view->findChild<QWidget *>(QStringLiteral("ViewYGZConfirm"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(chooseOnPage(confirm, QStringLiteral("城区")));
    ASSERT_TRUE(chooseOnPage(confirm, QStringLiteral("住宅")));
    typeOnPage(confirm, "lineEdit_GCMC", QStringLiteral("京西楼"));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("onStart")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::Result; }, ktest::kEventWaitMs))
        << int(view->viewIndex()) << " " << seam.boxes.join(QLatin1Char(',')).toStdString();
    ASSERT_TRUE(waitFor([&] { return standin.requests(kUpload).size() >= 1; }, ktest::kEventWaitMs))
        << g_strServerUrl.toStdString() << " " << seam.boxes.join(',').toStdString() << " " << standin.requests().size();
    ASSERT_TRUE(waitFor([&] { return !uploadedRow(view->getUUID()).isEmpty(); }, ktest::kEventWaitMs));
    const QJsonObject row = uploadedRow(view->getUUID());
    EXPECT_EQ(row.value("tenantid").toString(), QStringLiteral("tenant-7"));
    EXPECT_EQ(row.value("description").toString(), QStringLiteral("京西楼"));
    EXPECT_EQ(row.value("province").toString(), QStringLiteral("北京"));
    double yys = 0, zzs = 0;
    view->getUnitAmount(yys, zzs);
    // The kit's fee files over each unit's bills (labour 1000, steel 2500, cement 300, machines
    // 1170, overhead 70, profit 40: 5080) and measures (300 + 200 + 100 + 40 + 20 = 660), other
    // items and levies 500 + 100 and 200 + 50: business tax 6340 and 5990 before tax, at 3.41 %
    // 6556.194 and 6194.259. VAT: steel without its 17 %, cement (not deductible) with its tax,
    // machines without 17 %: 1000 + 2500 / 1.17 + 300 + 1170 / 1.17 + 110; the first unit's
    // measures priced item by item lose their 17 % on materials and machines, the second's stay;
    // 11 % on top. Over the single project's 500 m2.
    const double bills = 1000 + 2500 / 1.17 + 300 + 1170 / 1.17 + 110;
    EXPECT_NEAR(yys, ((5080 + 660 + 600) * 1.0341 + (5080 + 660 + 250) * 1.0341) / 500, 1e-9);
    EXPECT_NEAR(zzs, ((bills + 300 + 200 / 1.17 + 100 / 1.17 + 60 + 600) * 1.11 + (bills + 660 + 250) * 1.11) / 500, 1e-9);
    EXPECT_EQ(row.value("unitindexyys").toDouble(), yys);
    EXPECT_EQ(row.value("unitindexzzs").toDouble(), zzs);
    EXPECT_EQ(row.value("data").toObject().value("analysisTables").toArray().size(), 4);
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(',').toStdString();
    EXPECT_TRUE(seam.conversionBoxes.isEmpty()) << seam.conversionBoxes.join(',').toStdString();
    if (!qgetenv("KMX_SHOT_DIR").isEmpty())
        host->grab().save(QString::fromLocal8Bit(qgetenv("KMX_SHOT_DIR")) + QStringLiteral("/taxreform-host.png"));
    kshell::registerFlowWindow(kshell::FlowKind::TaxReform, {});
}

// Results that are no JSON object carry an empty object; a project without unit amounts sends
// 0; two results give two uploads of the view's project.
TEST_F(TaxReformHostEndToEnd, EveryResultUploadsTheRecordOfTheViewsProject)
{
    Seam seam;
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
    host->show();
    const QString uuid = host->view()->getUUID();
    ASSERT_EQ(uuid.size(), 32);
    const struct {
        const char *text;
        bool kept;
    } results[] = {{R"({"analysisTables": [], "名": "a\"b"})", true}, {"[1, 2]", false}, {"no json", false}};
    int uploads = 0;
    for (const auto &r : results) {
        host->onResultReady(QString::fromUtf8(r.text));
        ++uploads;
        ASSERT_TRUE(waitFor([&] { return standin.requests(kUpload).size() >= uploads; }, ktest::kEventWaitMs));
        ASSERT_TRUE(waitFor([&] { return standin.rows(uuid, QStringLiteral("ygzproject")).size() == uploads; }, ktest::kEventWaitMs));
        const QJsonObject row = uploadedRow(uuid);
        EXPECT_EQ(row.value("ygzprojectid").toString(), uuid);
        EXPECT_EQ(row.value("tenantid").toString(), QStringLiteral("tenant-7"));
        EXPECT_EQ(row.value("unitindexyys").toDouble(-1), 0);
        EXPECT_EQ(row.value("unitindexzzs").toDouble(-1), 0);
        EXPECT_TRUE(row.value("data").isObject());
        if (r.kept)
            EXPECT_EQ(row.value("data").toObject().value(QStringLiteral("名")).toString(), QStringLiteral("a\"b"));
        else
            EXPECT_TRUE(row.value("data").toObject().isEmpty()) << r.text;
    }
    const QJsonArray record = QJsonDocument::fromJson(host->uploadRecord(QStringLiteral("{}"))).array();
    ASSERT_EQ(record.size(), 1);
    EXPECT_EQ(record.at(0).toObject().value("tbname").toString(), QStringLiteral("ygzproject"));
    EXPECT_EQ(record.at(0).toObject().value("data").toArray().at(0).toObject().keys(),
              (QStringList{"data", "description", "floorarea", "province", "tenantid", "unitindexyys", "unitindexzzs",
                           "ygzprojectid"}));
    EXPECT_FALSE(host->uploadRecord(QStringLiteral("{}")).contains(' '));
    EXPECT_TRUE(seam.boxes.isEmpty());
}

// A refused, broken or unanswered upload shows the program's message box; the result stays in
// the view. The stand-in that never answers meets a shortened time-out.
TEST_F(TaxReformHostEndToEnd, AFailedUploadShowsTheMessageBox)
{
    Seam seam;
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
    host->show();
    EXPECT_EQ(KMXYGZMainWidget::uploadTimeout(), 30000);
    const struct {
        const char *name;
        KWebServiceStandin::Fault fault;
    } cases[] = {{"500", KWebServiceStandin::Fault::Http500}, {"404", KWebServiceStandin::Fault::Http404},
                 {"cut", KWebServiceStandin::Fault::CloseAfterHeaders}, {"unanswered", KWebServiceStandin::Fault::Never}};
    for (const auto &c : cases) {
        seam.boxes.clear();
        standin.scriptFault(kUpload, c.fault);
        KMXYGZMainWidget::setUploadTimeout(c.fault == KWebServiceStandin::Fault::Never ? 200 : 30000);
        host->onResultReady(QStringLiteral("{}"));
        // Well short of the default time-out, so that only the shortened one can show the box.
        ASSERT_TRUE(waitFor([&] { return seam.boxes.size() == 1; }, ktest::kEventWaitMs)) << c.name;
        EXPECT_EQ(seam.boxes.first(), QStringLiteral("上传失败|请检查网络连接后重试")) << c.name;
        standin.clearFaults();
    }
    KMXYGZMainWidget::setUploadTimeout(30000);
    EXPECT_FALSE(host.isNull());
    EXPECT_EQ(host->view()->getUUID().size(), 32);
}

// After the service failed the result's upload: the box says what failed with 重试 and 关闭. 重试
// while the service still refuses says it again; 重试 once it answers sends the record, which
// the service keeps once; 关闭 sends nothing more and the result stays.
class NoRoadHangsAfterAFault : public TaxReformHostEndToEnd {};

TEST_F(NoRoadHangsAfterAFault, TheTaxReformUploadSaysWhatFailedWithRetryAndRetrySendsTheRecordOnceTheServiceAnswers)
{
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "重试" : "关闭");
        Seam seam;
        QStringList buttons;
        seam.onBox = [&](KMXBrokenNetWidget *box) {
            // What the conversion reports of the file is no part of the upload.
            if (box->objectName() == QLatin1String("KMXYGZMessageBox"))
                return;
            buttons << box->m_firstBtn->objectName() + QLatin1Char('|') +
                           QString::number(box->m_secondBtn != nullptr);
            (retry ? box->m_firstBtn : box->m_secondBtn)->click();
        };
        QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
        host->show();
        const QString uuid = host->view()->getUUID();
        // Refused twice (the first post and the first 重试), or once for 关闭.
        standin.scriptFault(kUpload, KWebServiceStandin::Fault::Http500, retry ? 2 : 1);
        host->onResultReady(QStringLiteral("{}"));
        const int boxes = retry ? 2 : 1;
        ASSERT_TRUE(waitFor([&] { return seam.boxes.size() == boxes; }, ktest::kEventWaitMs));
        for (int i = 0; i < boxes; ++i) {
            EXPECT_EQ(seam.boxes.value(i), QStringLiteral("上传失败|请检查网络连接后重试"));
            EXPECT_EQ(buttons.value(i), QStringLiteral("retryButton|1"));
        }
        if (!retry) {
            // 关闭 sent nothing more: the next result's post is the only one the service takes.
            host->onResultReady(QStringLiteral("{}"));
        }
        // The post the service took, kept once.
        ASSERT_TRUE(waitFor([&] { return standin.rows(uuid, QStringLiteral("ygzproject")).size() == 1; }, ktest::kEventWaitMs));
        ASSERT_TRUE(ktest::afterPostedEvents());
        EXPECT_EQ(standin.rows(uuid, QStringLiteral("ygzproject")).size(), 1);
        EXPECT_EQ(seam.boxes.size(), boxes);
        EXPECT_FALSE(host.isNull());
        delete host.data();
        standin.clearFaults();
        standin.clearRequests();
    }
}

// Closing the window while the stand-in is slow: the upload still arrives, nothing crashes.
TEST_F(TaxReformHostEndToEnd, ClosingWhileAnUploadIsPendingLosesNothing)
{
    Seam seam;
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
    host->show();
    const QString uuid = host->view()->getUUID();
    QPointer<ViewYGZMain> view = host->view();
    standin.scriptFault(kUpload, KWebServiceStandin::Fault::Delay, 1, 1500);
    host->onResultReady(QStringLiteral("{}"));
    host->m_closeBtn->click();
    ASSERT_TRUE(waitFor([&] { return host.isNull(); }, ktest::kEventWaitMs));
    EXPECT_TRUE(view.isNull());
    ASSERT_TRUE(waitFor([&] { return standin.requests(kUpload).size() >= 1; }, ktest::kEventWaitMs));
    ASSERT_TRUE(waitFor([&] { return standin.rows(uuid, QStringLiteral("ygzproject")).size() == 1; }, ktest::kEventWaitMs));
    // The late reply finds no window; give it its turn.
    QCoreApplication::processEvents();
    EXPECT_TRUE(seam.boxes.isEmpty());
}

// A worker that is gone when a step starts: the progress ends and the program's message box says
// which step did not finish; a file that opens to nothing says so first.
class TaxReformHostPageFailures : public TaxReformHostEndToEnd {};

TEST_F(TaxReformHostPageFailures, AWorkerThatEndsStopsTheProgressAndSaysSo)
{
    Seam seam;
    ASSERT_NO_FATAL_FAILURE(writeBeijing());
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/bj2.KCE5"));
    host->show();
    ViewYGZMain *view = host->view();
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    view->workerThread()->quit();
    ASSERT_TRUE(view->workerThread()->wait(ktest::kEventWaitMs));
    const struct {
        void (ViewYGZMain::*start)();
        const char *step;
    } steps[] = {{&ViewYGZMain::doOpenProgress, "打开文件"}, {&ViewYGZMain::doCalcProgress, "计算"}};
    for (const auto &s : steps) {
        seam.conversionBoxes.clear();
        (view->*s.start)();
        ASSERT_TRUE(waitFor([&] { return seam.conversionBoxes.size() == 1; })) << s.step;
        EXPECT_EQ(seam.conversionBoxes.first(),
                  QStringLiteral("营改增对比|营改增转换未能完成：转换线程已结束|未完成的步骤：") + QString::fromUtf8(s.step));
        // The progress page shows why instead of its bar; the window stays.
        auto *stopped = view->findChild<QLabel *>(QStringLiteral("lblStopped"));
        ASSERT_NE(stopped, nullptr);
        EXPECT_TRUE(stopped->text().startsWith(QStringLiteral("营改增转换未能完成"))) << stopped->text().toStdString();
        EXPECT_FALSE(host.isNull());
    }
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char('/')).toStdString();
    delete host.data();
}

class TaxReformLookFinished : public TaxReformHostEndToEnd {};

// The conversion's message box as a person sees it: its lines wrap inside the box and its button
// clears the bottom edge.
TEST_F(TaxReformLookFinished, TheConversionMessageKeepsItsTextsAndButtonInside)
{
    QStringList faults;
    int shown = 0;
    kshell::setModalAnswerer([&](QWidget *window) {
        if (qobject_cast<KMXBrokenNetWidget *>(window)) {
            ++shown;
            window->show();
            QApplication::processEvents();
            faults << klook::cutOff(window) << klook::overlappingTexts(window);
            window->hide();
        }
        return 0;
    });
    kmodal::setModalAnswerer([](QWidget *) { return int(QMessageBox::Ok); });
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
    host->show();
    const bool said = waitFor([&] { return shown == 1; });
    kshell::setModalAnswerer({});
    kmodal::setModalAnswerer({});
    ASSERT_TRUE(said);
    EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "");
    host->view()->workerThread()->quit();
    ASSERT_TRUE(host->view()->workerThread()->wait(ktest::kEventWaitMs));
    delete host.data();
}

// Files that give nothing to convert, chosen on the calculation page: the program's box says why
// in the pricing tile's words, holds its text and its button whole, and once it is answered the
// user is back at choosing files (the conversion window closes, the file dialog opens again).
class TaxReformDamagedFileMessage : public TaxReformHostEndToEnd {};

TEST_F(TaxReformDamagedFileMessage, TheBoxSaysWhyAndTheUserChoosesAgain)
{
    Seam seam;
    ASSERT_TRUE(app.write(ktaxreform::beijingTemplate())) << app.error().toStdString();
    ASSERT_TRUE(app.write(ktaxreform::beijingConversionFolders())) << app.error().toStdString();
    g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
    const QString half = app.path() + QStringLiteral("/half.KCE5");
    const QString text = app.path() + QStringLiteral("/text.KCE5");
    {
        QFile whole(app.path() + QStringLiteral("/bj2.KCE5"));
        ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(half);
        ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
        QFile plain(text);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.write("这不是计价文件\n");
    }
    KMXYGZMainWidget::registerFlowWindow();
    KMXCalculationMainwidget page;
    page.resize(990, 563);
    page.show();
    const struct {
        QString file;
        QStringList lines;
    } cases[] = {
        {half, {QStringLiteral("计价文件不完整或已损坏"), QStringLiteral("half.KCE5"), QStringLiteral("请确认文件完整后重新选择")}},
        {text,
         {QStringLiteral("不是计价文件：内容不是计价文件的压缩格式"), QStringLiteral("text.KCE5"),
          QStringLiteral("请确认选择的是正确的计价文件")}},
        {QStringLiteral(KTR_FIXTURE_DIR "/taxreform/emptybid.KCE5"),
         {QStringLiteral("计价文件中没有找到工程数据"), QStringLiteral("emptybid.KCE5"), QStringLiteral("请确认选择的是正确的计价文件")}},
    };
    for (const auto &c : cases) {
        const std::string label = QFileInfo(c.file).fileName().toStdString();
        seam.conversionBoxes.clear();
        seam.fileDialogs = 0;
        seam.choices = QStringList{c.file};
        // The box as the user sees it: the button below the text and inside the box.
        seam.onBox = [&](KMXBrokenNetWidget *box) {
            const QImage picture = box->grab().toImage();
            if (!qgetenv("KMX_SHOT_DIR").isEmpty())
                picture.save(QString::fromLocal8Bit(qgetenv("KMX_SHOT_DIR")) + QStringLiteral("/taxreform-damaged-%1.png")
                                                                                     .arg(QFileInfo(c.file).baseName()));
            // Inside the white body, that is within the window's shadow margins.
            const QRect body = box->rect().marginsRemoved(box->m_mainLayout->contentsMargins());
            const QRect button(box->m_firstBtn->mapTo(box, QPoint(0, 0)), box->m_firstBtn->size());
            const QRect text(box->m_secondLabel->mapTo(box, QPoint(0, 0)), box->m_secondLabel->size());
            EXPECT_TRUE(body.contains(button)) << label;
            EXPECT_TRUE(body.contains(text)) << label;
            EXPECT_LT(text.bottom(), button.top()) << label;
        };
        QTest::mouseClick(page.m_ygzLabel, Qt::LeftButton);
        QPointer<KMXYGZMainWidget> host = openHost();
        ASSERT_FALSE(host.isNull()) << label;
        ASSERT_TRUE(waitFor([&] { return seam.conversionBoxes.size() == 1; })) << label;
        EXPECT_EQ(seam.conversionBoxes.first(), QStringLiteral("营改增对比|") + c.lines.first() + QLatin1Char('|') +
                                                    c.lines.mid(1).join(QLatin1Char('\n')))
            << label;
        ASSERT_TRUE(waitFor([&] { return host.isNull() && seam.fileDialogs == 2; })) << label;
        EXPECT_EQ(openHost(), nullptr) << label;
    }
    seam.onBox = nullptr;
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(',').toStdString();
    kshell::registerFlowWindow(kshell::FlowKind::TaxReform, {});
}

// The conversion window opens at a size that shows the cost-summary table whole on a 1366 x 768
// screen, and it can be maximised and restored.
class TaxReformResultWindowSize : public TaxReformHostEndToEnd {};

TEST_F(TaxReformResultWindowSize, TheSummaryShowsWholeAndTheWindowMaximises)
{
    Seam seam;
    ASSERT_NO_FATAL_FAILURE(writeBeijing());
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/bj2.KCE5"));
    host->show();
    // What a 1366 x 768 screen leaves free above a 40-pixel task bar; a small screen bounds it.
    const QSize opened = KMXYGZMainWidget::initialSize(QSize(1366, 728));
    EXPECT_LE(opened.width(), 1366);
    EXPECT_LE(opened.height(), 728);
    EXPECT_EQ(KMXYGZMainWidget::initialSize(QSize(1100, 650)), QSize(1100, 704));
    host->resize(opened);
    const QSize first = host->size();
    EXPECT_EQ(first, opened);
    ViewYGZMain *view = host->view();
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
    auto *confirm = view->findChild<QWidget *>(QStringLiteral("ViewYGZConfirm"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(chooseOnPage(confirm, QStringLiteral("住宅")));
    QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("onStart")), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::Result; }, ktest::kEventWaitMs));
    for (QLabel *label : host->findChildren<QLabel *>())
        if (label->text() == QStringLiteral("·造价汇总对比表"))
            QTest::mouseClick(label, Qt::LeftButton);
    QTableView *summary = nullptr;
    for (QTableView *table : host->findChildren<QTableView *>())
        if (table->isVisible())
            summary = table;
    ASSERT_NE(summary, nullptr);
    QCoreApplication::sendPostedEvents();
    // Every column in view: nothing to scroll sideways.
    int columns = 0;
    for (int c = 0; c < summary->model()->columnCount(); ++c)
        columns += summary->columnWidth(c);
    EXPECT_LE(columns, summary->viewport()->width());
    EXPECT_EQ(summary->horizontalScrollBar()->maximum(), 0);
    EXPECT_TRUE(host->m_maxBtn->isVisible());
    if (!qgetenv("KMX_SHOT_DIR").isEmpty())
        host->grab().save(QString::fromLocal8Bit(qgetenv("KMX_SHOT_DIR")) + QStringLiteral("/taxreform-result-window.png"));
    QTest::mouseClick(host->m_maxBtn, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return host->isMaximized(); }));
    EXPECT_TRUE(host->isZoomed());
    QTest::mouseClick(host->m_maxBtn, Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !host->isMaximized() && host->size() == first; }));
    delete host.data();
}

TEST_F(TaxReformHostEndToEnd, ClosingTheMainWindowClosesTheHost)
{
    Seam seam;
    auto *main = new KMXMain;
    main->show();
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, app.path() + QStringLiteral("/none.KCE5"));
    host->show();
    EXPECT_EQ(host->mainWindow(), main);
    main->close();
    ASSERT_TRUE(waitFor([&] { return host.isNull(); }, ktest::kEventWaitMs));
    delete main;
}

// A unit the conversion cannot take is left out by the user's choice: the result says so in the
// host's box and nothing of it reaches the service; the whole file, converted next, uploads its
// one row. The kit's bj2.KCE5 with 装饰工程's model cut to a third.
class UnitsTheConversionCannotTakeHostEndToEnd : public TaxReformHostEndToEnd {};

TEST_F(UnitsTheConversionCannotTakeHostEndToEnd, NothingOfAResultThatLacksAUnitIsUploaded)
{
    Seam seam;
    ASSERT_NO_FATAL_FAILURE(writeBeijing());
    const QString whole = app.path() + QStringLiteral("/bj2.KCE5");
    const QString cut = app.path() + QStringLiteral("/cut/bj2.KCE5");
    QDir().mkpath(QFileInfo(cut).absolutePath());
    ASSERT_TRUE(ktaxreform::changedCopy(whole, cut, QStringLiteral("KTBFiles/KCE_32.KTB"),
                                        [](const QByteArray &bytes) { return bytes.left(bytes.size() / 3); }));
    const auto convert = [&](KMXYGZMainWidget *host) {
        ViewYGZMain *view = host->view();
        ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::ConfirmBeijing; }, ktest::kEventWaitMs));
        auto *confirm = view->findChild<QWidget *>(QStringLiteral("ViewYGZConfirm"));
        ASSERT_NE(confirm, nullptr);
        ASSERT_TRUE(chooseOnPage(confirm, QStringLiteral("城区")));
        chooseOnPage(confirm, QStringLiteral("住宅"));
        QTest::mouseClick(confirm->findChild<QPushButton *>(QStringLiteral("onStart")), Qt::LeftButton);
        ASSERT_TRUE(waitFor([&] { return view->viewIndex() == ViewYGZMain::Result; }, ktest::kEventWaitMs));
    };
    QPointer<KMXYGZMainWidget> host = new KMXYGZMainWidget(nullptr, cut);
    host->show();
    const QString partial = host->view()->getUUID();
    ASSERT_TRUE(waitFor([&] { return seam.conversionBoxes.size() == 1; }, ktest::kEventWaitMs));
    EXPECT_EQ(seam.conversionBoxes.first(),
              QStringLiteral("营改增对比|计价文件中有单位工程无法读取|bj2.KCE5：装饰工程：模型文件 KCE_32.KTB 不完整或已损坏\n"
                             "不含它们继续转换的结果只是其余单位工程之和；如需完整结果，请修复计价文件后重新选择"));
    // The window stays with both ways on.
    ASSERT_FALSE(host.isNull());
    auto *goOn = host->findChild<QPushButton *>(QStringLiteral("btnGoOnWithout"));
    ASSERT_TRUE(goOn && goOn->isVisible());
    EXPECT_TRUE(host->findChild<QPushButton *>(QStringLiteral("btnChooseFiles"))->isVisible());
    QTest::mouseClick(goOn, Qt::LeftButton);
    ASSERT_NO_FATAL_FAILURE(convert(host));
    ASSERT_TRUE(waitFor([&] { return seam.conversionBoxes.size() == 2; }, ktest::kEventWaitMs));
    EXPECT_EQ(seam.conversionBoxes.last(),
              QStringLiteral("营改增对比|营改增转换结果不完整：不含以下单位工程，各表的单项工程与合计只是其余单位工程之和|"
                             "装饰工程：模型文件 KCE_32.KTB 不完整或已损坏\n不完整的结果没有上传"));
    // Nothing was sent: an upload would be on its way from the moment the result showed.
    for (auto *network : QCoreApplication::instance()->findChildren<QNetworkAccessManager *>())
        EXPECT_TRUE(network->findChildren<QNetworkReply *>().isEmpty());
    delete host.data();
    // The whole file uploads its row, and only it reaches the service.
    QPointer<KMXYGZMainWidget> second = new KMXYGZMainWidget(nullptr, whole);
    second->show();
    ASSERT_NO_FATAL_FAILURE(convert(second));
    ASSERT_TRUE(waitFor([&] { return !uploadedRow(second->view()->getUUID()).isEmpty(); }, ktest::kEventWaitMs));
    EXPECT_EQ(standin.requests(kUpload).size(), 1);
    EXPECT_TRUE(standin.rows(partial, QStringLiteral("ygzproject")).isEmpty());
    EXPECT_EQ(seam.conversionBoxes.size(), 2) << seam.conversionBoxes.join(QLatin1Char(';')).toStdString();
    EXPECT_TRUE(seam.boxes.isEmpty()) << seam.boxes.join(QLatin1Char(';')).toStdString();
}

} // namespace kmxygzmainwidget_test

// The switches' windows, in process; the table has a run function for every switch.
TEST(ShellStartupModes, TaxReformSwitchesOpenTheirWindows)
{
    kmxygzmainwidget_test::ensureApp();
    kmxygzmainwidget_test::Seam seam;
    ktaxreform::ApplicationFolder app;
    ASSERT_TRUE(app.isValid());
    qputenv("KTR_APPLICATION_FOLDER", QFile::encodeName(app.path()));
    const QString file = QStringLiteral(KTR_FIXTURE_DIR "/taxreform/beijing.KCE5");
    const struct {
        QStringList arguments;
        const char *className;
    } cases[] = {
        {{"KMXMain", "-ygz", file, "/no/such.KCE5"}, "ViewYGZMain"},
        {{"KMXMain", "-rate"}, "YGZRateManager"},
        {{"KMXMain", "-form"}, "YGZFormulaEditor"},
        {{"KMXMain", "-w"}, "YGZWorkbench"},
    };
    for (const auto &c : cases) {
        const kshell::ModeEntry *mode = kshell::findMode(c.arguments.at(1));
        ASSERT_NE(mode, nullptr) << c.className;
        EXPECT_NE(mode->run, nullptr) << c.className;
        QPointer<QWidget> window = kshell::startTaxReformWindow(c.arguments);
        ASSERT_FALSE(window.isNull()) << c.className;
        EXPECT_STREQ(window->metaObject()->className(), c.className);
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_TRUE(window->isVisible());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->close();
        ASSERT_TRUE(kmxygzmainwidget_test::waitFor([&] { return window.isNull(); }, ktest::kEventWaitMs));
    }
    for (const char *text : {"-ygz", "-rate", "-form", "-w", "--workbench", "-kce", "-diff", "-ad"}) {
        const kshell::ModeEntry *mode = kshell::findMode(QString::fromLatin1(text));
        ASSERT_NE(mode, nullptr) << text;
        EXPECT_NE(mode->run, nullptr) << text;
    }
    qunsetenv("KTR_APPLICATION_FOLDER");
}
