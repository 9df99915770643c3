// Reads the fuzzer's bytes as a template file, plain or zipped, through the template's loader,
// and as text through setXML. A refused file must leave the template as it was; an accepted one
// must save and load again to the same file. An accepted table template is then compiled and
// extended over the Orders/Lines store; a run that fails must leave the template as loaded. One
// that compiles is then run into result pages under a page cap.
#include "krtbands.h"
#include "krtreportitem.h"
#include "krtcellexprformat.h"
#include "krtcomptr.h"
#include "krtdatastore.h"
#include "krtdesignmatrix.h"
#include "krterrors.h"
#include "krtextendmatrix.h"
#include "krtmemorydatasource.h"
#include "krtmetadata.h"
#include "krtpagebuilder.h"
#include "krtpagecontainer.h"
#include "krtparameters.h"
#include "krttranslator.h"
#include <QGuiApplication>
#include <QRegularExpression>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace {

// Stops an extension that grows past a few hundred rows: the fixture lists are short, but
// nesting and least extend counts multiply them.
struct RowCap : IKRTProgressEvent {
    HRESULT QueryInterface(REFIID, void **) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void progress(QString, int32_t rowCount, int32_t, bool) override
    {
        if (rowCount > 500)
            krtrun::setTranslatorCanceled(true);
    }
};

bool smallLeastCounts(CKRTDesignMatrix *grid)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->colCount(); ++c)
            if (CKRTDesignCell *cell = grid->designCellObj(c, r)) {
                QString text = cell->exprOptionObj()->expr(cotLeastExtendCount);
                text.remove(QRegularExpression(QStringLiteral("[^0-9]")));
                if (text.size() > 2)
                    return false;
            }
    return true;
}

CKRTDataStore *fixtureStore()
{
    static CKRTDataStore *store = [] {
        auto *s = new CKRTDataStore;
        s->AddRef();
        for (KRTMemoryDataSource *source : {krtfixture::orders(), krtfixture::lines()}) {
            s->add(source, QString(), QString());
            source->Release();
        }
        return s;
    }();
    return store;
}

CKRTParameters *fixtureParameters()
{
    static KComPtr<CKRTParameters> parameters(new CKRTParameters);
    return parameters;
}

// The whole run into result pages, at most 50 of them: it ends, with pages or a report error.
void pagingStage(CKRTMetaData *t)
{
    RowCap cap;
    KComPtr<CKRTPageContainer> container(new CKRTPageContainer);
    KComPtr<CKRTPageBuilder> builder(new CKRTPageBuilder);
    builder->setMetaData(static_cast<IKRTMetaData2 *>(t));
    builder->setDataStore(fixtureStore());
    builder->setParameters(fixtureParameters());
    builder->setPageContainer(container);
    builder->setOnProgress(&cap);
    krtpaging::pageCap() = 50;
    try {
        builder->execute(nullptr);
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    krtrun::setTranslatorCanceled(false);
    if (container->pageCount() > 50)
        __builtin_trap();
}

// True when the compile stage ran without a failure.
bool compileStage(CKRTMetaData *t)
{
    CKRTDataStore *store = fixtureStore();
    CKRTParameters *parameters = fixtureParameters();
    auto *band = dynamic_cast<CKRTBand *>(t->detailBand());
    CKRTDesignMatrix *grid = band && band->count() > 0 ? band->designMatrixObj() : nullptr;
    if (!grid || grid->colCount() > 32 || !smallLeastCounts(grid))
        return false;
    const QByteArray before = t->fileBytes();
    RowCap cap;
    CKRTTranslator translator(store, parameters, t);
    translator.progressSink = &cap;
    bool failed = false;
    try {
        KComPtr<CKRTExtendMatrix> out;
        translator.translate(grid, out);
    } catch (const KVNException &) {
        failed = true;
    } catch (const std::out_of_range &) {
        failed = true;
    }
    krtrun::setTranslatorCanceled(false);
    if (failed && t->fileBytes() != before)
        __builtin_trap();
    return !failed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    // Extension measures cell texts, which takes a GUI application.
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    // Grids of many cells are legal but slow to fuzz; the unit tests cover the limits.
    if (bytes.contains("RowCount=\"") && bytes.size() > 0) {
        const int at = bytes.indexOf("RowCount=\"");
        if (bytes.mid(at + 10, 4).toInt() > 64)
            return 0;
    }
    KComPtr<CKRTMetaData> t(new CKRTMetaData(1));
    const QByteArray before = t->fileBytes();
    bool loaded = false;
    try {
        t->loadFromBytes(bytes);
        loaded = true;
    } catch (const KVNException &) {
    } catch (const std::out_of_range &) {
    }
    if (!loaded) {
        if (t->fileBytes() != before)
            __builtin_trap();
        try {
            t->setXML(QString::fromUtf8(bytes));
        } catch (const KVNException &) {
        } catch (const std::out_of_range &) {
        }
        return 0;
    }
    const QByteArray once = t->fileBytes();
    KComPtr<CKRTMetaData> again(new CKRTMetaData(0));
    try {
        again->loadFromBytes(once);
    } catch (const KVNException &) {
        __builtin_trap(); // what the template wrote it must read
    }
    if (again->fileBytes() != once)
        __builtin_trap();
    if (compileStage(t))
        pagingStage(t);
    return 0;
}
