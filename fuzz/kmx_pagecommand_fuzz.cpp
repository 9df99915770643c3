// Feeds the fuzzer's bytes to a web frame as the command text a page hands over. Whatever the
// text, the frame sends exactly the signals its reading promises, opens no dialog but the save
// dialog of a download from the configured service, and opens the browser only for "blank".
#include "kshellwindows.h"
#include "web/kpagecommand.h"
#include "web/webframe.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QApplication>
#include <QByteArray>
#include <QFileDialog>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Counters at file level, because the callbacks installed once in frame() must reach them on every
// input. They are reset before each command.
int g_signals = 0;
int g_dialogs = 0;
int g_browser = 0;

// Sets up the application and one frame on the first call, then reuses both. The order matters:
// the platform is chosen before QApplication starts, and QApplication must exist before any widget
// is created.
WebFrame *frame()
{
    static WebFrame *made = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Static because QApplication keeps a reference to argc and uses argv for as long as it
        // lives.
        static int argc = 1;
        static char arg0[] = "fuzz_kmx_pagecommand";
        static char *argv[] = {arg0, nullptr};
        static QApplication app(argc, argv);
        g_pNoticeBoard = new NoticeBoard;
        g_strServerUrl = g_strZbUrl = QStringLiteral("http://127.0.0.1:9/kmx/");
        g_strgetLoginToken = QStringLiteral("http://127.0.0.1:9/sso/account/logintoken/");
        g_pUserInfo->m_bLoginSuccess = true;
        // A widget other than a file dialog aborts at once. File dialogs are only counted here;
        // which command may raise one is checked after the run.
        kshell::setModalAnswerer([](QWidget *w) {
            if (!qobject_cast<QFileDialog *>(w))
                abort();
            ++g_dialogs;
            return 0;
        });
        kshell::setUrlOpener([](const QUrl &) {
            ++g_browser;
            return true;
        });
        auto *f = new WebFrame(QString());
        // All connected signals share one counter, so the later check compares how many were sent,
        // not which. A signal left unconnected here would not be counted.
        auto count = [] { ++g_signals; };
        QObject::connect(f, &WebFrame::sig_webChanged, count);
        QObject::connect(f, &WebFrame::sig_saveIndex, count);
        QObject::connect(f, &WebFrame::sig_closePopAdDialog, count);
        QObject::connect(f, &WebFrame::sig_firstWebChanged, count);
        QObject::connect(f, &WebFrame::sig_KCE5CloseComfirmDlg, count);
        QObject::connect(f, &WebFrame::sig_KCE5QuitComfirmDlg, count);
        QObject::connect(f, &WebFrame::sig_changeResultTitleNum, count);
        QObject::connect(f, &WebFrame::sig_valuaNoSave, count);
        QObject::connect(f, &WebFrame::sig_compareResultHttp, count);
        return f;
    }();
    return made;
}

// The signals a reading promises; -1 where the outcome depends on the address (links).
int promised(const KPageCommand &c)
{
    switch (c.action) {
    case KPageCommand::SaveIndex:
    case KPageCommand::GoList:
    case KPageCommand::PopClose:
    case KPageCommand::RefreshTab1:
    case KPageCommand::QuitConfirm:
    case KPageCommand::NoSave:
    case KPageCommand::WarningNums:
    case KPageCommand::WebChanged:
        return 1;
    case KPageCommand::CloseConfirm:
        // value(0) is also empty when the list is, so a missing value and an empty one both
        // promise no signal.
        return c.values.value(0).isEmpty() ? 0 : 1;
    case KPageCommand::CompareResult:
        // One signal per value: three values promise three, an empty list none.
        return c.values.size();
    case KPageCommand::OpenUrl:
        return -1;
    default:
        return 0;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    WebFrame *f = frame();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    // Reads the text separately from the frame, with the same service address, to get the reading
    // that the frame's behaviour is measured against.
    const KPageCommand c = kshellweb::parsePageCommand(text, g_strServerUrl);
    if (!text.contains(QLatin1String("|@|")) && c.action != KPageCommand::None)
        abort();
    // The command is what stands before the first separator: "a|@|b|@|c" must give "a". The check
    // above ensures that indexOf finds one here.
    if (c.action != KPageCommand::None && c.command != text.left(text.indexOf(QLatin1String("|@|"))))
        abort();
    // Reset right before the run, so the counts belong to this text alone.
    g_signals = g_dialogs = g_browser = 0;
    f->runPageCommand(text);
    const int expected = promised(c);
    // A negative promise skips only this comparison; the dialog and browser limits below still
    // apply.
    if (expected >= 0 && g_signals != expected)
        abort();
    if (g_dialogs > 1 || (g_dialogs == 1 && c.action != KPageCommand::Download))
        abort();
    if (g_browser > 0 && c.action != KPageCommand::OpenUrl)
        abort();
    if (c.action == KPageCommand::Download && (c.url.contains(QLatin1String("&personFlag=")) || c.url.contains(QLatin1String("&type="))))
        abort();
    // The first value of a download must hold no path separator: "a/b" or "a\b" aborts, while a
    // missing value passes as empty.
    if (c.action == KPageCommand::Download && (c.values.value(0).contains(QLatin1Char('/')) || c.values.value(0).contains(QLatin1Char('\\'))))
        abort();
    // Delivers events still queued by this input before the next begins. Anything they add to the
    // counters is wiped by the next reset.
    QCoreApplication::processEvents();
    return 0;
}
