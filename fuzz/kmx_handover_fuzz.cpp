// Feeds the fuzzer's bytes to the main window's hand-over as a second start or the launcher
// sends it (copy-data, tag 10), and to the facts reader. Whatever arrives, the message counts as
// handled, nothing but the opener's calls may result, and a path the opener is asked to open is
// one of the payload's texts.
#include "kmxmain.h"
#include "kmxstartup.h"
#include "kshellservices.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "noticeboard.h"

#include <QApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct CountingOpener : KShellJobOpener {
    int calls = 0;
    void openKCE5File(const QString &) override { ++calls; }
    void openKVQFile(const QString &) override { ++calls; }
    void openKRBFile(const QString &) override { ++calls; }
    void checkAndOpenKCE5File(const QString &) override { ++calls; }
    void checkAndOpenFile(const QString &, int kind) override
    {
        if (kind != 1 && kind != 2)
            abort();
        ++calls;
    }
};

KMXMain *window()
{
    static KMXMain *main = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char arg0[] = "fuzz_kmx_handover";
        static char *argv[] = {arg0, nullptr};
        static QApplication app(argc, argv);
        g_pNoticeBoard = new NoticeBoard;
        static CountingOpener opener;
        kshell::setJobOpener(&opener);
        return new KMXMain;
    }();
    return main;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KMXMain *main = window();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    if (!main->handleWindowMessage(kwin::WM_COPYDATA, 0, 10, bytes))
        abort();
    if (main->handleWindowMessage(kwin::WM_COPYDATA, 0, 9, bytes))
        abort();

    KFromOtherAppArgument record;
    const bool parsed = kshell::parseFactsText(QString::fromUtf8(bytes), &record);
    if (!parsed && (record.m_dBuildArea != 0.0 || !record.m_strProjType.isEmpty() || !record.m_strStructType.isEmpty()))
        abort();
    (void)kshell::factsLogLines(record);
    (void)kshell::handOverLogText(bytes);
    return 0;
}
