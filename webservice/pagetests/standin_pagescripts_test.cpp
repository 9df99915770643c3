#include "kwebservicestandin.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>
#include <gtest/gtest.h>

#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_pagescripts_test {

namespace {

void ensureApplication() { ktest::application<QApplication>("standin_pages_tests"); }

// What the program's web frame does when a page calls it: asks the page for its command.
class Bridge : public QObject {
    Q_OBJECT
public:
    explicit Bridge(QWebFrame *frame) : m_frame(frame) {}
    QStringList commands;
public Q_SLOTS:
    void slot_popQtWin() { commands.append(m_frame->evaluateJavaScript("GetPopUrl()").toString()); }

private:
    QWebFrame *m_frame;
};

bool load(QWebView &view, const QString &url)
{
    QEventLoop loop;
    bool ok = false;
    QObject::connect(&view, &QWebView::loadFinished, &loop, [&](bool done) {
        ok = done;
        loop.quit();
    });
    QTimer::singleShot(ktest::kEventWaitMs, &loop, &QEventLoop::quit);
    view.load(QUrl(url));
    loop.exec();
    return ok;
}

// Rows of a project of no account: its pages and its save answer any asker.
void upload(const KWebServiceStandin &standin, const char *key = "mcisingleprojid", const char *id = "p1")
{
    const QJsonArray tables{
        QJsonObject{{"tbname", "tb_mcisingleproj"}, {"data", QJsonArray{QJsonObject{{key, id}, {"name", "一号楼"}}}}},
        QJsonObject{{"tbname", "tb_mciprojpbselement"}, {"data", QJsonArray{QJsonObject{{key, id}, {"pbselementname", "土石方工程"}}}}},
    };
    const QByteArray json = QJsonDocument(tables).toJson(QJsonDocument::Compact);
    uLongf size = compressBound(uLong(json.size()));
    QByteArray body(int(size), '\0');
    compress(reinterpret_cast<Bytef *>(body.data()), &size, reinterpret_cast<const Bytef *>(json.constData()), uLong(json.size()));
    body.resize(int(size));
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(standin.productUrl() + "api/ndb!insertZlibObjs.do"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = manager.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    delete reply;
}

} // namespace

TEST(StandinPageScripts, ResultPageTalksThroughTheBridge)
{
    ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    upload(standin);

    QWebView view;
    QWebFrame *frame = view.page()->mainFrame();
    Bridge bridge(frame);
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, &bridge,
                     [&] { frame->addToJavaScriptWindowObject("QtWindow", &bridge); });
    ASSERT_TRUE(load(view, standin.productUrl() + "mci/mci-examine!examine.do?mcisingleprojid=p1&tenantid=t-2001"));

    EXPECT_EQ(frame->evaluateJavaScript("GetPopUrl()").toString(), QString());
    EXPECT_EQ(frame->evaluateJavaScript("document.getElementById('kws-name').textContent").toString(), QString("一号楼"));
    frame->evaluateJavaScript("firstInJJ(1)");
    EXPECT_EQ(frame->evaluateJavaScript("document.getElementById('kws-guide').style.display").toString(), QString("block"));
    frame->evaluateJavaScript("refreshBaseInfo(0)");
    EXPECT_EQ(frame->evaluateJavaScript("document.getElementById('kws-refreshed').textContent").toString(), QString("1"));

    // The save script answers through the bridge; the page's own buttons do the same.
    frame->evaluateJavaScript("saveProjectForKMXClient(\"p1\")");
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0], QString("success|@||@|p1"));
    frame->evaluateJavaScript("document.querySelector('.kws-commands button').click()");
    ASSERT_EQ(bridge.commands.size(), 2);
    EXPECT_TRUE(bridge.commands[1].startsWith("Pop|@|/mci/userbq!exportExcel.do?mcisingleprojid=p1&projname=")) << bridge.commands[1].toStdString();
    EXPECT_TRUE(bridge.commands[1].contains("&personFlag=0"));

    // The save dialog's buttons carry the project in the fourth field.
    ASSERT_TRUE(load(view, standin.productUrl() + "/mci/mci-review!initSaveDialogInfo.do?mcisingleprojid=p1&jjzb=1"));
    frame->evaluateJavaScript("document.querySelector('.kws-commands button').click()");
    ASSERT_EQ(bridge.commands.size(), 3);
    EXPECT_EQ(bridge.commands[2], QString("saveMciOk1|@||@||@|p1"));
    // Saving there also puts the project into the account's index library.
    EXPECT_EQ(standin.indexLibrary(), QStringList{"p1"});
}

TEST(StandinPageScripts, QuantityResultPagesSaveIntoTheIndexLibraryAndReportTheOutcome)
{
    ensureApplication();
    KWebServiceStandin standin;
    ASSERT_TRUE(standin.start());
    // Only what arrived can be saved.
    upload(standin, "krbprojid", "k1");
    upload(standin, "qtyprojid", "q1");

    QWebView view;
    QWebFrame *frame = view.page()->mainFrame();
    Bridge bridge(frame);
    QObject::connect(frame, &QWebFrame::javaScriptWindowObjectCleared, &bridge,
                     [&] { frame->addToJavaScriptWindowObject("QtWindow", &bridge); });
    // A page without a credential: a tenant of no account (an account's needs its token).
    ASSERT_TRUE(load(view, standin.productUrl() + "krb/krb-proj!rfmframe.do?krbprojid=k1&tenantid=t-9"));
    frame->evaluateJavaScript("saveProjectForKMXClient(\"k1\")");
    ASSERT_EQ(bridge.commands.size(), 1);
    EXPECT_EQ(bridge.commands[0], QString("success|@||@|k1"));
    EXPECT_EQ(standin.indexLibrary(), QStringList{"k1"});

    // A refused save is reported as such and stores nothing.
    ASSERT_TRUE(load(view, standin.productUrl() + "qty/proj-examine!toProjExamineForClient2.do?qtyprojid=q1"));
    standin.scriptFault("api/ndb!saveIndexLibrary.do", KWsFault::Http500);
    frame->evaluateJavaScript("saveProjectForKMXClient(\"q1\")");
    ASSERT_EQ(bridge.commands.size(), 2);
    EXPECT_EQ(bridge.commands[1], QString("error|@||@|q1"));
    EXPECT_EQ(standin.indexLibrary(), QStringList{"k1"});
}

} // namespace standin_pagescripts_test

#include "standin_pagescripts_test.moc"
