// Feeds the fuzzer's bytes to the report receiver as each report code and as the launcher's
// hand-over, with declared lengths at, below and beyond the bytes, and to the "|||" reader.
// Nothing may crash; a length beyond the bytes is never handled; the reader keeps at most five
// items and counts at most six.
#include "flows/reports/kgetextractormessage.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kwinmsg.h"
#include "noticeboard/noticeboard.h"
#include "text/kgbkcodec.h"

#include <QCoreApplication>
#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

KGetExtractorMessage *receiver()
{
    static KGetExtractorMessage *r = [] {
        // No widgets here: a core application leaves no platform objects behind.
        static int argc = 1;
        static char arg0[] = "fuzz_kmx_report";
        static char *argv[] = {arg0, nullptr};
        static QCoreApplication app(argc, argv);
        g_pNoticeBoard = new NoticeBoard;
        // No job opener: hand-overs fill the record and open nothing.
        return new KGetExtractorMessage;
    }();
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KGetExtractorMessage *r = receiver();
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (quintptr code : {quintptr(5213), quintptr(5214), quintptr(5215), quintptr(5216), quintptr(5217), quintptr(0)}) {
        (void)r->handleMessage(kwin::WM_COPYDATA, code, 0, bytes);
        (void)r->handleMessage(kwin::WM_COPYDATA, code, 0, bytes, bytes.size() / 2);
        if (r->handleMessage(kwin::WM_COPYDATA, code, 0, bytes, qint64(bytes.size()) + 1))
            abort();
    }
    const kflows::HandOverItems items = kflows::splitHandOver(kgbk::decode(bytes));
    if (items.items.size() > 5 || items.count > 6 || items.count < 1 || items.items.size() > items.count)
        abort();
    (void)kflows::handOverLogLine(items);
    *g_pFromOtherAppArg = KFromOtherAppArgument();
    // The check data of each input is dropped, so the map does not grow over the run.
    for (KFloorFromExtractor *floors : g_mapFloorFromExtractor.takeAll())
        delete floors;
    return 0;
}
