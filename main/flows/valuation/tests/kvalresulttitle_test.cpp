// The result title bar: its view arrangement and swaps, its counts, and the report download
// from the stand-in service as a user runs it.
#include "flows/valuation/kmxvaluaresulttitle.h"
#include "ktestsupport.h"
#include "klookcheck.h"
#include "kvaltestapp.h"
#include "widgets/kmxbrokennetwidget.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "noticeboard/noticeboard.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvalresulttitle_test {

namespace {

// A job in g_pMapThreadData for the test's lifetime.
struct Job {
    explicit Job(const QString &uuid, int score = 87, int problems = 5, int results = 3)
    {
        data = new KThreadData;
        data->uuid = uuid;
        data->checkScore = score;
        data->problemCount = problems;
        data->matchResult->name = QStringLiteral("示例工程");
        for (int i = 0; i < results; ++i) {
            auto *r = new KMatchResultChildRecord;
            r->modeltype = 5;
            data->matchResult->results << r;
        }
        auto *itemValue = new KMatchResultChildRecord;
        itemValue->modeltype = 6;
        data->matchResult->results << itemValue;
        g_pMapThreadData->insert(uuid, data);
    }
    ~Job()
    {
        g_pMapThreadData->remove(data->uuid);
        delete data;
    }
    KThreadData *data;
};

struct Snapshot {
    int main, left, right;
    QString mainNumber, leftNumber, rightNumber, leftText, rightText, title;
    bool exportVisible;
};

Snapshot snap(const KMXValuaResultTitle &t)
{
    return {t.mainView(),
            t.leftView(),
            t.rightView(),
            t.m_iconNumLabel->text(),
            t.m_leftNumLabel->text(),
            t.m_rightNumLabel->text(),
            t.m_leftTextBtn->text(),
            t.m_rightTextBtn->text(),
            t.m_titleLabel->text(),
            t.m_exportBtn->isVisible()};
}

// Every view is in exactly one place, and each place shows that view's count and texts.
void expectConsistent(const KMXValuaResultTitle &t)
{
    const QList<int> places{t.mainView(), t.leftView(), t.rightView()};
    EXPECT_EQ(QSet<int>(places.begin(), places.end()).size(), 3);
    auto count = [&t](int view) {
        return view == KMXValuaResultTitle::ExamView ? t.examScoreText()
                                                     : view == KMXValuaResultTitle::ProblemView ? t.problemCountText() : t.resultCountText();
    };
    const char *texts[] = {"分体检结果", "个问题指标项", "个造价指标结果"};
    EXPECT_EQ(t.m_iconNumLabel->text(), count(t.mainView()));
    EXPECT_EQ(t.m_leftNumLabel->text(), count(t.leftView()));
    EXPECT_EQ(t.m_rightNumLabel->text(), count(t.rightView()));
    EXPECT_EQ(t.m_leftTextBtn->text(), QString::fromUtf8(texts[t.leftView()]));
    EXPECT_EQ(t.m_rightTextBtn->text(), QString::fromUtf8(texts[t.rightView()]));
    for (int v = 0; v < 3; ++v)
        EXPECT_EQ(t.isViewMain(KMXValuaResultTitle::View(v)), v == t.mainView());
    EXPECT_EQ(t.m_exportBtn->isVisible(), t.mainView() != KMXValuaResultTitle::ResultView);
}

} // namespace

TEST(FlowsValuaResultTitle, ArrangementByTypeAndTheScoreTitle)
{
    Job job(QStringLiteral("r-1"), 100, 12, 3);
    KMXValuaResultTitle title(QStringLiteral("r-1"));
    title.show();
    const Snapshot before = snap(title);
    EXPECT_FALSE(title.setResultType(QStringLiteral("r-2"), 2));
    const Snapshot after = snap(title);
    EXPECT_EQ(after.main, before.main);
    EXPECT_EQ(after.mainNumber, before.mainNumber);
    EXPECT_EQ(after.title, before.title);

    const struct {
        int type;
        int main, left, right;
    } types[] = {{0, KMXValuaResultTitle::ProblemView, KMXValuaResultTitle::ResultView, KMXValuaResultTitle::ExamView},
                 {1, KMXValuaResultTitle::ExamView, KMXValuaResultTitle::ProblemView, KMXValuaResultTitle::ResultView},
                 {2, KMXValuaResultTitle::ResultView, KMXValuaResultTitle::ProblemView, KMXValuaResultTitle::ExamView},
                 {7, KMXValuaResultTitle::ResultView, KMXValuaResultTitle::ProblemView, KMXValuaResultTitle::ExamView}};
    for (const auto &c : types) {
        ASSERT_TRUE(title.setResultType(QStringLiteral("r-1"), c.type));
        EXPECT_EQ(title.mainView(), c.main) << c.type;
        EXPECT_EQ(title.leftView(), c.left) << c.type;
        EXPECT_EQ(title.rightView(), c.right) << c.type;
        expectConsistent(title);
    }
    // Kind-6 results are not index results.
    EXPECT_EQ(title.resultCountText(), QStringLiteral("3"));
    EXPECT_EQ(title.m_projLabel->text(), QStringLiteral("示例工程"));

    title.setResultType(QStringLiteral("r-1"), 1);
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("您的工程很健康"));
    job.data->checkScore = 99;
    title.setResultType(QStringLiteral("r-1"), 1);
    EXPECT_EQ(title.m_titleLabel->text(), QStringLiteral("存在清单组价问题"));

    // With the index results in the middle there is nothing to export.
    title.setResultType(QStringLiteral("r-1"), 2);
    EXPECT_FALSE(title.m_exportBtn->isVisible());
    kvaltest::modalWindows().clear();
    title.slot_exportExcel();
    EXPECT_TRUE(kvaltest::modalWindows().isEmpty());
    EXPECT_FALSE(title.isDownloading());
}

TEST(FlowsValuaResultTitle, NumbersArePlacedByTheirLength)
{
    Job job(QStringLiteral("r-3"), 7, 42, 0);
    KMXValuaResultTitle title(QStringLiteral("r-3"));
    title.show();
    title.setResultType(QStringLiteral("r-3"), 1); // exam "7" middle, problems "42" left, results "0" right
    EXPECT_EQ(title.m_iconNumLabel->geometry(), QRect(62, 33, 20, 30));
    // A side number at its place, as wide as its place or as its digits' ink reaches.
    const auto inkEnd = [](QLabel *l) { return QFontMetrics(l->font()).tightBoundingRect(l->text()).right() + 1; };
    EXPECT_EQ(title.m_leftNumLabel->geometry().topLeft(), QPoint(10, 64));
    EXPECT_EQ(title.m_leftNumLabel->height(), 22);
    EXPECT_EQ(title.m_leftNumLabel->width(), qMax(33, inkEnd(title.m_leftNumLabel) + 1));
    EXPECT_EQ(title.m_rightNumLabel->geometry().topLeft(), QPoint(26, 64));
    EXPECT_EQ(title.m_rightNumLabel->height(), 22);
    EXPECT_EQ(title.m_rightNumLabel->width(), qMax(17, inkEnd(title.m_rightNumLabel) + 1));
    // Each text on its line at its place, or later where the digits reach further.
    for (const auto &side : {qMakePair(title.m_leftNumLabel, title.m_leftTextBtn), qMakePair(title.m_rightNumLabel, title.m_rightTextBtn)}) {
        const int digitsEnd = side.first->x() + QFontMetrics(side.first->font()).horizontalAdvance(side.first->text());
        EXPECT_EQ(side.second->y(), 70);
        EXPECT_GT(side.second->x(), digitsEnd);
    }
    EXPECT_GE(title.m_leftTextBtn->x(), 35);
    EXPECT_GE(title.m_rightTextBtn->x(), 39);
    job.data->checkScore = 100;
    title.setResultType(QStringLiteral("r-3"), 1);
    EXPECT_EQ(title.m_iconNumLabel->geometry(), QRect(40, 33, 60, 30));

    // A four-character count leaves the label where it was; a text that is no number counts 0.
    title.setResultType(QStringLiteral("r-3"), 0);
    const QRect placed = title.m_iconNumLabel->geometry();
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("r-3"), QStringLiteral("1000"));
    EXPECT_EQ(title.m_iconNumLabel->text(), QStringLiteral("1000"));
    EXPECT_EQ(title.m_iconNumLabel->geometry(), placed);
    EXPECT_EQ(job.data->problemCount, 1000);
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("r-3"), QStringLiteral("12x"));
    EXPECT_EQ(title.m_iconNumLabel->text(), QStringLiteral("12x"));
    EXPECT_EQ(job.data->problemCount, 0);
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("other"), QStringLiteral("5"));
    EXPECT_EQ(title.m_iconNumLabel->text(), QStringLiteral("12x"));
    // With the problems on a button, the button's number follows.
    title.setResultType(QStringLiteral("r-3"), 1);
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(QStringLiteral("r-3"), QStringLiteral("3"));
    EXPECT_EQ(title.m_leftNumLabel->text(), QStringLiteral("3"));
    EXPECT_EQ(title.m_iconNumLabel->text(), QStringLiteral("100"));
}

// The job's record is freed when its finished thread is cleared away, while a title of the job
// may still be shown: a later count reaches only the record the job has then, or none.
TEST(FlowsValuaResultTitle, ACountAfterTheRecordIsGoneReachesOnlyTheRecordOfNow)
{
    const QString uuid = QStringLiteral("r-gone");
    auto *first = new KThreadData;
    first->uuid = uuid;
    first->problemCount = 4;
    g_pMapThreadData->insert(uuid, first);
    KMXValuaResultTitle title(uuid);
    title.setResultType(uuid, 0);
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(uuid, QStringLiteral("6"));
    EXPECT_EQ(first->problemCount, 6);
    {
        // A new record in its place (made while the old one still exists, so not at its address).
        Job second(uuid, 80, 4, 1);
        delete first;
        Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(uuid, QStringLiteral("7"));
        EXPECT_EQ(second.data->problemCount, 7);
    }
    Q_EMIT g_pNoticeBoard->sig_changeResultTitleNum(uuid, QStringLiteral("9"));
    EXPECT_EQ(title.m_iconNumLabel->text(), QStringLiteral("9"));
    EXPECT_EQ(title.problemCountText(), QStringLiteral("9"));
    EXPECT_FALSE(g_pMapThreadData->contains(uuid));
}

TEST(FlowsValuaResultTitle, SwapsKeepEveryViewInOnePlaceWithOneEventAndOneSignalEach)
{
    Job job(QStringLiteral("r-4"), 88, 4, 12);
    KMXValuaResultTitle title(QStringLiteral("r-4"));
    QSignalSpy changed(&title, &KMXValuaResultTitle::sig_changedWeb);
    title.show();
    title.setResultType(QStringLiteral("r-4"), 1); // exam | problem left | result right
    kvaltest::usageEvents().clear();

    QTest::mouseClick(title.m_leftBtn, Qt::LeftButton);
    EXPECT_EQ(title.mainView(), KMXValuaResultTitle::ProblemView);
    EXPECT_EQ(title.leftView(), KMXValuaResultTitle::ExamView);
    expectConsistent(title);
    QTest::mouseClick(title.m_rightTextBtn, Qt::LeftButton);
    EXPECT_EQ(title.mainView(), KMXValuaResultTitle::ResultView);
    EXPECT_EQ(title.rightView(), KMXValuaResultTitle::ProblemView);
    expectConsistent(title);
    QTest::mouseClick(title.m_leftTextBtn, Qt::LeftButton);
    EXPECT_EQ(title.mainView(), KMXValuaResultTitle::ExamView);
    expectConsistent(title);

    EXPECT_EQ(kvaltest::usageEvents(),
              (QStringList{QStringLiteral("kceexam_programitem_l"), QStringLiteral("kceprogram_result_r"),
                           QStringLiteral("kceresult_exam_l")}));
    ASSERT_EQ(changed.count(), 3);
    EXPECT_EQ(changed.at(0).at(1).toInt(), 1);
    EXPECT_EQ(changed.at(1).at(1).toInt(), 2);
    EXPECT_EQ(changed.at(2).at(1).toInt(), 0);
    EXPECT_EQ(changed.at(0).at(0).toString(), QStringLiteral("r-4"));

    // Hover swaps the button image and underlines its text; leaving undoes it.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(title.m_leftNumLabel, &enter);
    EXPECT_TRUE(title.m_leftBtn->styleSheet().contains(QStringLiteral("Enter.png")));
    EXPECT_TRUE(title.m_leftTextBtn->styleSheet().contains(QStringLiteral("underline")));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(title.m_leftBtn, &leave);
    EXPECT_TRUE(title.m_leftBtn->styleSheet().contains(QStringLiteral("Normal.png")));
    EXPECT_FALSE(title.m_leftTextBtn->styleSheet().contains(QStringLiteral("underline")));
}

TEST(FlowsValuaResultTitle, ProposedFileNamesLoseSeparatorsDotsAndControls)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {{"示例工程-审核报告", "示例工程-审核报告"},
                 {"../../etc/passwd", "etcpasswd"}, {".hidden", "hidden"},
                 {"a\\b/c", "abc"},
                 {"x\ny\tz\x7f", "xyz"},
                 {"..", "工程"},
                 {"", "工程"}};
    for (const auto &c : cases)
        EXPECT_EQ(kflows::safeFileName(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

namespace {

// Answers the save dialog with path (recording the name it proposed), or cancels it.
// The tips of the boxes the answer below closed: the whole path of a saved file.
QStringList &boxTips()
{
    static QStringList tips;
    return tips;
}

void answerSaveDialog(const QString &path, QString *proposed)
{
    kvaltest::setModalHook([path, proposed](QWidget *window) -> int {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog) {
            if (auto *box = qobject_cast<KMXBrokenNetWidget *>(window)) {
                boxTips() << box->m_secondLabel->toolTip();
                box->Close();
            }
            return 0;
        }
        if (auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            *proposed = edit->text();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("另存为"));
        if (path.isEmpty())
            return QDialog::Rejected;
        dialog->selectFile(path);
        return QDialog::Accepted;
    });
}

QByteArray call(const QUrl &url, const QByteArray &control, const QByteArray &post = QByteArray())
{
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    request.setRawHeader("Authorization", "Bearer " + control);
    QNetworkReply *reply = post.isNull() ? manager.get(request) : manager.post(request, post);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// The stand-in as its own program: its workbooks are written by a library whose zip routines
// share names with the archive library this program loads, so it cannot serve them in-process.
struct StandinProgram {
    bool start()
    {
        process.setProgram(QStringLiteral(KWS_PROGRAM));
        process.setArguments({QStringLiteral("--quiet")});
        process.start();
        if (!process.waitForStarted(ktest::kEventWaitMs))
            return false;
        // Its address, and the credential of its control paths, which it prints for its starter.
        QByteArray out;
        const QByteArray credential = "control credential: ";
        while (!(out.contains(credential) && out.indexOf('\n', out.indexOf(credential)) > 0) && process.waitForReadyRead(ktest::kEventWaitMs))
            out += process.readAllStandardOutput();
        const int at = out.indexOf("listening on ");
        const int said = out.indexOf(credential);
        if (at < 0 || said < 0)
            return false;
        address = QString::fromLatin1(out.mid(at + 13, out.indexOf('\n', at) - at - 13)).trimmed();
        control = out.mid(said + credential.size(), out.indexOf('\n', said) - said - credential.size()).trimmed();
        return !address.isEmpty() && !control.isEmpty();
    }
    ~StandinProgram()
    {
        process.terminate();
        if (!process.waitForFinished(ktest::kEventWaitMs))
            process.kill();
        process.waitForFinished(ktest::kEventWaitMs);
    }
    QString productUrl() const { return QStringLiteral("http://") + address + QStringLiteral("/kmx/"); }
    void fail(const QString &path)
    {
        call(QUrl(QStringLiteral("http://") + address + QStringLiteral("/_standin/fault")), control,
             QJsonDocument(QJsonObject{{"path", path}, {"fault", "http500"}}).toJson());
    }
    // A reply of a known body for the path, in place of the generated one.
    void reply(const QString &path, const QString &body)
    {
        call(QUrl(QStringLiteral("http://") + address + QStringLiteral("/_standin/reply")), control,
             QJsonDocument(QJsonObject{{"path", path}, {"contentType", "application/vnd.ms-excel"}, {"body", body}}).toJson());
    }
    QJsonArray requests(const QString &path)
    {
        QJsonArray found;
        for (const QJsonValue &v : QJsonDocument::fromJson(call(QUrl(QStringLiteral("http://") + address + QStringLiteral("/_standin/requests")), control)).array())
            if (v.toObject().value(QLatin1String("path")).toString() == path)
                found.append(v);
        return found;
    }
    QProcess process;
    QString address;
    QByteArray control;
};

} // namespace

TEST(FlowsResultTitleExport, DownloadsTheReportIntoTheChosenFileSaysWhereItWentAndFailuresLeaveNoFile)
{
    StandinProgram standin;
    ASSERT_TRUE(standin.start());
    const QString savedUrl = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    g_pUserInfo->m_strTenantId = QStringLiteral("t&1");
    QTemporaryDir dir;
    Job job(QStringLiteral("job-x"), 90, 3, 2);
    job.data->matchResult->name = QStringLiteral("../示例\n工程");
    KMXValuaResultTitle title(QStringLiteral("job-x"));
    QSignalSpy finished(&title, &KMXValuaResultTitle::sig_exportFinished);
    title.show();
    title.setResultType(QStringLiteral("job-x"), 1);

    // The examination report: a body of many pieces, written as it arrives.
    QString known;
    for (int i = 0; i < 20000; ++i)
        known += QStringLiteral("row %1;").arg(i);
    standin.reply(QStringLiteral("mci/userbq!exportExcel.do"), known);
    QString proposed;
    const QString examPath = dir.filePath(QStringLiteral("exam.xls"));
    answerSaveDialog(examPath, &proposed);
    kvaltest::usageEvents().clear();
    kvaltest::modalWindows().clear();
    boxTips().clear();
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    EXPECT_EQ(proposed, QStringLiteral("示例工程-综合单价体检报告"));
    EXPECT_TRUE(title.isDownloading());
    EXPECT_FALSE(title.m_exportBtn->isEnabled());
    title.slot_exportExcel(); // a second export while one runs starts nothing
    ASSERT_TRUE(ktest::waitFor([&] { return finished.count() == 1; }));
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_TRUE(title.m_exportBtn->isEnabled());
    EXPECT_EQ(kvaltest::usageEvents(), QStringList{QStringLiteral("exportzhdjexcel")});
    const QJsonArray examRequests = standin.requests(QStringLiteral("mci/userbq!exportExcel.do"));
    ASSERT_EQ(examRequests.size(), 1);
    EXPECT_EQ(examRequests.at(0).toObject().value(QLatin1String("rawPath")).toString(), QStringLiteral("/kmx/mci/userbq!exportExcel.do"));
    EXPECT_EQ(examRequests.at(0).toObject().value(QLatin1String("query")).toString(), QStringLiteral("mcisingleprojid=job-x"));
    QFile exam(examPath);
    ASSERT_TRUE(exam.open(QIODevice::ReadOnly));
    const QByteArray examBody = exam.readAll();
    EXPECT_EQ(examBody, known.toUtf8());
    // The box says where the report went.
    // The box says where the report went: its name, its folder (shortened to the box's width),
    // the whole path as the tip.
    const QStringList saved = kvaltest::modalWindows().filter(QStringLiteral("KMXBrokenNetWidget"));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_TRUE(saved.first().startsWith(QStringLiteral("KMXBrokenNetWidget|报告已导出|exam.xls|文件夹：/tmp")))
        << saved.first().toStdString();
    EXPECT_EQ(boxTips(), QStringList{QDir::toNativeSeparators(examPath)});

    // The review report, with the problems in the middle; the tenant id arrives whole.
    QTest::mouseClick(title.m_leftBtn, Qt::LeftButton);
    ASSERT_EQ(title.mainView(), KMXValuaResultTitle::ProblemView);
    const QString reviewPath = dir.filePath(QStringLiteral("review.xls"));
    answerSaveDialog(reviewPath, &proposed);
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    EXPECT_EQ(proposed, QStringLiteral("示例工程-审核报告"));
    ASSERT_TRUE(ktest::waitFor([&] { return finished.count() == 2; }));
    EXPECT_TRUE(finished.at(1).at(0).toBool());
    const QJsonArray reviewRequests = standin.requests(QStringLiteral("mci/mci-review!exprotReviewReprot.do"));
    ASSERT_EQ(reviewRequests.size(), 1);
    EXPECT_EQ(reviewRequests.at(0).toObject().value(QLatin1String("query")).toString(),
              QStringLiteral("tenantid=t%261&mcisingleprojid=job-x"));
    QFile review(reviewPath);
    ASSERT_TRUE(review.open(QIODevice::ReadOnly));
    EXPECT_TRUE(review.readAll().startsWith("PK\x03\x04")); // the stand-in's workbook
    review.close();

    // An error page is no report: nothing is written, an older file stays, the user is told.
    {
        QFile old(reviewPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older report");
    }
    standin.fail(QStringLiteral("mci/mci-review!exprotReviewReprot.do"));
    kvaltest::modalWindows().clear();
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return finished.count() == 3; }));
    EXPECT_FALSE(finished.at(2).at(0).toBool());
    QFile old(reviewPath);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("older report"));
    const QString failPath = dir.filePath(QStringLiteral("fail.xls"));
    standin.fail(QStringLiteral("mci/mci-review!exprotReviewReprot.do"));
    answerSaveDialog(failPath, &proposed);
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return finished.count() == 4; }));
    EXPECT_FALSE(QFile::exists(failPath));
    const QStringList boxes = kvaltest::modalWindows().filter(QStringLiteral("KMXBrokenNetWidget"));
    ASSERT_EQ(boxes.size(), 2);
    // The file and the service's answer, not the network, are named.
    EXPECT_EQ(boxes.at(0), QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|报告导出失败：review.xls|服务答复 HTTP 500，未收到报告"));
    EXPECT_EQ(boxes.at(1), QStringLiteral("KMXBrokenNetWidget|科尔万造价罗盘|报告导出失败：fail.xls|服务答复 HTTP 500，未收到报告"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // no temporary left

    // A folder that does not exist: nothing is asked of the service; the box names the file and
    // the folder (shortened in the middle to the box's width, whole as the line's tip).
    const QString missing = dir.filePath(QStringLiteral("no-such/r.xls"));
    const QString reason = QStringLiteral("文件夹不存在：") + QDir::toNativeSeparators(dir.filePath(QStringLiteral("no-such")));
    kvaltest::modalWindows().clear();
    boxTips().clear();
    answerSaveDialog(missing, &proposed);
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    EXPECT_FALSE(title.isDownloading());
    EXPECT_EQ(finished.count(), 5);
    EXPECT_EQ(boxTips(), QStringList{reason});
    const QStringList refused = kvaltest::modalWindows().filter(QStringLiteral("KMXBrokenNetWidget"));
    ASSERT_EQ(refused.size(), 1);
    const QStringList lines = refused.first().split(QLatin1Char('|'));
    ASSERT_EQ(lines.size(), 4) << refused.first().toStdString();
    EXPECT_EQ(lines.at(2), QStringLiteral("报告导出失败：r.xls"));
    EXPECT_TRUE(lines.at(3) == reason || (lines.at(3).startsWith(QStringLiteral("文件夹不存在：/")) && lines.at(3).endsWith(QStringLiteral("no-such"))))
        << lines.at(3).toStdString();
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(standin.requests(QStringLiteral("mci/mci-review!exprotReviewReprot.do")).size(), 3);

    // A dialog cancelled starts nothing.
    answerSaveDialog(QString(), &proposed);
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    EXPECT_FALSE(title.isDownloading());
    EXPECT_EQ(standin.requests(QStringLiteral("mci/mci-review!exprotReviewReprot.do")).size(), 3);

    kvaltest::setModalHook(nullptr);
    g_pUserInfo->m_strTenantId.clear();
    g_strServerUrl = savedUrl;
}

// For a person: 导出结果 on the examination page, and the box that says where the report went.
// `ctest -R FlowsResultTitleExportScreens` leaves the pictures in build/screens/<suite>.
TEST(FlowsResultTitleExportScreens, TheBoxSaysWhereTheReportWentForAPerson)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "shown only with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    StandinProgram standin;
    ASSERT_TRUE(standin.start());
    const QString savedUrl = g_strServerUrl;
    g_strServerUrl = standin.productUrl();
    QTemporaryDir dir;
    Job job(QStringLiteral("job-s"), 90, 3, 2);
    KMXValuaResultTitle title(QStringLiteral("job-s"));
    QSignalSpy finished(&title, &KMXValuaResultTitle::sig_exportFinished);
    title.resize(990, 100);
    title.show();
    title.setResultType(QStringLiteral("job-s"), 1);
    title.grab().save(shots + QStringLiteral("/01-result-header.png"));
    const QString path = dir.filePath(QStringLiteral("示例工程-综合单价体检报告.xlsx"));
    QStringList said;
    kvaltest::setModalHook([&](QWidget *w) -> int {
        if (auto *dialog = qobject_cast<QFileDialog *>(w)) {
            dialog->selectFile(path);
            return QDialog::Accepted;
        }
        if (auto *box = qobject_cast<KMXBrokenNetWidget *>(w)) {
            box->show();
            QApplication::processEvents();
            box->grab().save(shots + QStringLiteral("/02-report-exported.png"));
            said << box->m_popTitleLabel->text() + QLatin1Char('|') + box->textList().join(QLatin1Char('|'));
            box->Close();
        }
        return 0;
    });
    QTest::mouseClick(title.m_exportBtn, Qt::LeftButton);
    ASSERT_TRUE(ktest::waitFor([&] { return finished.count() == 1; }));
    kvaltest::setModalHook(nullptr);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said.first().startsWith(QStringLiteral("报告已导出|示例工程-综合单价体检报告.xlsx|文件夹："))) << said.first().toStdString();
    EXPECT_TRUE(QFile::exists(path));
    g_strServerUrl = savedUrl;
}

// The header as a person sees it on each page, its side buttons plain and pointed at: every
// number and text on plain ground (no icon drawn under it) and none over another, and each
// pointed-at picture there to show.
TEST(FlowsLookFinished, TheResultHeaderDrawsNoPictureUnderItsTexts)
{
    Job job(QStringLiteral("look-1"), 86, 3, 15);
    KMXValuaResultTitle title(QStringLiteral("look-1"));
    title.resize(990, 100);
    title.show();
    for (int type : {0, 1, 2}) {
        ASSERT_TRUE(title.setResultType(QStringLiteral("look-1"), type));
        for (bool pointed : {false, true}) {
            for (QPushButton *side : {title.m_leftBtn, title.m_rightBtn}) {
                QEvent event(pointed ? QEvent::Enter : QEvent::Leave);
                QCoreApplication::sendEvent(side, &event);
                const QString style = side->styleSheet();
                const QString image = style.mid(style.indexOf(QLatin1String(":/")), style.indexOf(QLatin1Char(')')) - style.indexOf(QLatin1String(":/")));
                EXPECT_FALSE(QPixmap(image).isNull()) << image.toStdString();
            }
            QCoreApplication::processEvents();
            const QStringList faults = klook::textsOverPictures(&title) + klook::overlappingTexts(&title);
            EXPECT_EQ(faults.join(QLatin1Char('\n')).toStdString(), "") << "type " << type << (pointed ? " pointed" : "");
        }
    }
}

// The side texts ("17 个造价指标结果") whole beside their numbers of one to three digits, on every
// page: each text button is as wide as its text needs and stays inside its part of the header,
// clear of the save part. `KTB_SCREENS_DIR` keeps a picture of each.
TEST(FlowsLookFinished, TheResultHeaderShowsItsSideTextsWhole)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (!shots.isEmpty())
        ASSERT_TRUE(QDir().mkpath(shots));
    const struct {
        int score, problems, results;
    } counts[] = {{8, 4, 1}, {86, 4, 17}, {100, 888, 999}};
    for (const auto &c : counts) {
        Job job(QStringLiteral("look-2"), c.score, c.problems, c.results);
        KMXValuaResultTitle title(QStringLiteral("look-2"));
        title.resize(990, 100);
        title.show();
        for (int type : {0, 1, 2}) {
            ASSERT_TRUE(title.setResultType(QStringLiteral("look-2"), type));
            QCoreApplication::processEvents();
            const QString at = QStringLiteral("type %1, %2 results: ").arg(type).arg(c.results);
            for (QPushButton *text : {title.m_leftTextBtn, title.m_rightTextBtn}) {
                const int need = QFontMetrics(text->font()).horizontalAdvance(text->text());
                EXPECT_LE(need, text->contentsRect().width()) << qPrintable(at + text->text());
                const QWidget *part = text->parentWidget();
                EXPECT_TRUE(part->rect().contains(text->geometry())) << qPrintable(at + text->text());
                // The save part begins where this part ends.
                EXPECT_LE(part->mapTo(&title, text->geometry().topRight()).x(), title.m_saveBtn->parentWidget()->x())
                    << qPrintable(at + text->text());
            }
            // Every text as wide as its label or button (a number's digits by their ink, as they
            // are placed to the pixel), each inside its parent.
            QStringList cut;
            for (QWidget *w : klook::shownControls(&title)) {
                const QString text = klook::textOf(w);
                if (text.isEmpty())
                    continue;
                w->ensurePolished();
                const QFontMetrics metrics(w->font());
                const auto *label = qobject_cast<QLabel *>(w);
                const bool number = w->objectName().endsWith(QLatin1String("NumLabel"));
                const int need = !number ? metrics.horizontalAdvance(text)
                                 : label->alignment() & Qt::AlignHCenter ? metrics.tightBoundingRect(text).width()
                                                                         : metrics.tightBoundingRect(text).right() + 1;
                if (need > w->contentsRect().width())
                    cut << klook::describe(w) + QStringLiteral(" needs %1").arg(need);
            }
            for (const QString &fault : klook::cutOff(&title))
                if (fault.endsWith(QLatin1String("reaches past its parent")))
                    cut << fault;
            EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "") << qPrintable(at);
            EXPECT_EQ(klook::overlappingTexts(&title).join(QLatin1Char('\n')).toStdString(), "") << qPrintable(at);
            if (!shots.isEmpty())
                title.grab().save(shots + QStringLiteral("/result-header-%1-type%2.png").arg(c.results).arg(type));
        }
    }
}

} // namespace kvalresulttitle_test
