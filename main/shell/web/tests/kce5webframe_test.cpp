// The pricing-program web frame: its reduced command table, the whole download address without
// a proposed name, the blank start page, its six relays and a view without context menu.
#include "shelltestsupport.h"
#include "shellwebtestsupport.h"

#include "web/kce5webframe.h"
#include "web/kpagecommand.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebFrame>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kce5webframe_test {

using namespace shellwebtest;

namespace {

// What the message centre relays of a frame, as "name:argument|argument".
struct CentreLog {
    QStringList log;
    // Receiver of all connections below. It is declared after log and so destroyed first, which
    // ends the connections before the list they append to is gone.
    QObject context;
    CentreLog()
    {
        NoticeBoard *b = g_pNoticeBoard;
        // Each lambda below holds a copy of this one, and with it the pointer to the log, so a
        // CentreLog must stay where it was constructed.
        auto add = [this](const QString &line) { log.append(line); };
        QObject::connect(b, &NoticeBoard::sig_webChanged, &context, [add](int i, const QString &u) { add(QStringLiteral("webChanged:%1|%2").arg(i).arg(u)); });
        QObject::connect(b, &NoticeBoard::sig_saveIndex, &context, [add](const QString &a, const QString &r) { add("saveIndex:" + a + "|" + r); });
        QObject::connect(b, &NoticeBoard::sig_closePopAdDialog, &context, [add] { add("closePopAdDialog"); });
        QObject::connect(b, &NoticeBoard::sig_firstWebChanged, &context, [add] { add("firstWebChanged"); });
        QObject::connect(b, &NoticeBoard::sig_KCE5CloseComfirmDlg, &context, [add](const QString &a) { add("closeConfirm:" + a); });
        QObject::connect(b, &NoticeBoard::sig_KCE5QuitComfirmDlg, &context, [add](const QString &a) { add("quitConfirm:" + a); });
        QObject::connect(b, &NoticeBoard::sig_changeResultTitleNum, &context, [add](const QString &a, const QString &n) { add("titleNum:" + a + "|" + n); });
        QObject::connect(b, &NoticeBoard::sig_valuaNoSave, &context, [add](const QString &a) { add("noSave:" + a); });
        QObject::connect(b, &NoticeBoard::sig_compareResultHttp, &context, [add](const QString &a, const QString &u) { add("compare:" + a + "|" + u); });
    }
};

} // namespace

TEST(ShellKce5WebFrame, ReducedCommandTableThroughTheCentre)
{
    auto standin = startService();
    ASSERT_TRUE(standin);
    const QString s = g_strServerUrl;
    KCE5WebFrame frame{QString()};
    struct Case {
        const char *text;
        QStringList relayed;
    };
    // Fields count from 0 and empty ones count too: "saveMciOk0|@||@||@|u1" splits into the
    // command, two empty fields and "u1" as field 3.
    const Case cases[] = {
        {"hxdb|@|cmp.do?compareid=a&compareid=b", {"webChanged:1|" + s + "cmp.do?compareid=a&compareid=b"}},
        {"login|@|", {}},
        {"ADDLOG|@|detail", {"webChanged:1|" + s + "detail"}},
        {"blank|@| a.do ", {"webChanged:1|" + s + "a.do"}},
        {"saveMciOk2|@|b.do|@||@|u1", {"webChanged:1|" + s + "b.do"}},
        {"saveMciOk2|@|b.do", {"webChanged:1|" + s + "b.do"}},
        {"changewarningnums|@|3|@||@|u1", {"webChanged:1|" + s + "3"}},
        {"saveMciOk0|@||@||@|u1", {"quitConfirm:u1"}},
        {"saveMciOk0|@|", {}},
        {"saveMciOk1|@||@||@|u2", {"closeConfirm:u2"}},
        {"saveMciOk1|@|", {}},
        {"success|@||@|p1", {"saveIndex:p1|success"}},
        {"error|@||@|p1", {"saveIndex:p1|error"}},
        {"golist|@|", {"webChanged:1|ok"}},
        {"popclose|@|", {"closePopAdDialog"}},
        {"ReFreshTab1|@|", {"firstWebChanged"}},
        {"anything|@| p.do?x=1 ", {"webChanged:1|" + s + "p.do?x=1"}},
        {"no separator", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // A new log for each text, gone at the end of the pass, so a comparison sees the relays of
        // one command alone.
        CentreLog centre;
        // Runs the text without a page. The log is compared right after, so the relays have to
        // arrive during this call.
        frame.runPageCommand(QString::fromUtf8(c.text));
        EXPECT_EQ(centre.log, c.relayed);
    }
    // Signals the pop-up has no use for are not relayed.
    CentreLog centre;
    // Emitted on the frame itself, past the command table, so it is the missing relay that is
    // tested and not the reading of a text.
    Q_EMIT frame.sig_compareResultHttp(QStringLiteral("c"), QStringLiteral("u"));
    Q_EMIT frame.sig_valuaNoSave(QStringLiteral("u"));
    Q_EMIT frame.sig_changeResultTitleNum(QStringLiteral("u"), QStringLiteral("1"));
    EXPECT_TRUE(centre.log.isEmpty());
}

TEST(ShellKce5WebFrame, PopDownloadsTheWholeAddressWithoutAProposedName)
{
    auto standin = startService();
    ASSERT_TRUE(standin);
    // The limit outlives a test; a small one left by another test would cut this download short.
    kshellweb::setDownloadLimit(0);
    QTemporaryDir dir;
    // Not empty to begin with, so the empty name expected below can only have been read from the
    // dialog.
    QString proposed = QStringLiteral("unset");
    const QString path = dir.filePath(QStringLiteral("index.xls"));
    ModalLog modal([&](QWidget *w) {
        auto *dialog = qobject_cast<QFileDialog *>(w);
        if (!dialog)
            return 0;
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        // Read before the path is typed over it, as the edit holds the proposal only until then.
        proposed = edit->text();
        edit->setText(path);
        // QFileDialog::accept() is protected, hence the call by name. It is direct, so result()
        // already holds the outcome on the next line.
        QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
        return dialog->result();
    });
    KCE5WebFrame frame{QString()};
    frame.resize(900, 600);
    frame.show();
    ASSERT_TRUE(load(frame, standin->productUrl() + QStringLiteral("bridge/command.html?name=pop")));
    clickElement(frame, QStringLiteral("#kws-send"));
    // Both conditions are needed: isDownloading() is also false before the command has been
    // handled, and only the file shows that a download took place.
    ASSERT_TRUE(spinUntil([&] { return !frame.isDownloading() && QFile::exists(path); }));
    EXPECT_TRUE(proposed.isEmpty());
    const QList<KWsRecordedRequest> got = standin->requests(QStringLiteral("bridge/report.xls"));
    ASSERT_EQ(got.size(), 1);
    // The shell's frame cuts this tail off the address of the same page; here it has to reach the
    // service.
    EXPECT_TRUE(got.at(0).query.endsWith("&personFlag=0&type=1")) << got.at(0).query.constData();
}

TEST(ShellKce5WebFrame, BlankStartPageAndNoContextMenuEvenWithWebDebug)
{
    auto standin = startService();
    ASSERT_TRUE(standin);
    // Written before the views are made, because the policies are read right after their
    // construction.
    QFile config(g_strConfigFileName);
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write("[Option]\nWebDebug=true\n");
    config.close();
    KCE5WebView view;
    EXPECT_EQ(view.contextMenuPolicy(), Qt::NoContextMenu);
    // The counterpart under the same configuration: a plain view has another policy, so the result
    // above belongs to KCE5WebView and not to the setting.
    WebView plain;
    EXPECT_NE(plain.contextMenuPolicy(), Qt::NoContextMenu);
    // The setting must not reach the frames made below or later tests.
    QFile::remove(g_strConfigFileName);

    KCE5WebFrame frame{QString()};
    // The empty address was loaded: a blank page, where the shell's frame loads nothing.
    EXPECT_EQ(frame.page()->mainFrame()->url(), QUrl(QStringLiteral("about:blank")));
    WebFrame shellFrame{QString()};
    EXPECT_TRUE(shellFrame.page()->mainFrame()->url().isEmpty());
    // The meta-object names the class of the object really constructed, whatever type page() is
    // declared to return.
    EXPECT_STREQ(frame.page()->metaObject()->className(), "KCE5WebPage");
}

} // namespace kce5webframe_test
