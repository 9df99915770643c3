// Compiles a field condition over an indexed table and matches its records, then parses,
// writes back and applies the same text as a cell offset list over a hand-built extended grid.
// Bad texts raise report or engine errors; nothing may crash, leak or recurse without bound.
#include "krtcomptr.h"
#include "krtcondparsers.h"
#include "krtdatastore.h"
#include "krtdatawithrecord.h"
#include "krterrors.h"
#include "krtlogicalopt.h"
#include "krtmemorydatasource.h"
#include "krtmoveexpr.h"
#include "krtparameters.h"
#include "krttable.h"
#include "krttestextendgrid.h"
#include "krtvars.h"
#include <cstddef>
#include <cstdint>

namespace {

// Receives a callback for matched records; the tally is never compared with anything, since the
// right number depends on the input text.
struct FuzzCount : IKRTAfterMatchRecordEvent {
    void afterMatchRecord(CKRTDataWithRecord *) override { ++matched; }
    int matched = 0;
};

// Builds store, table and parser anew on each call, so nothing compiled from one text carries over
// to the next.
void fuzzCondition(const QString &text)
{
    KComPtr<CKRTDataStore> store(new CKRTDataStore);
    auto *source = new KRTMemoryDataSource(QStringLiteral("T"));
    source->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    source->addField(QStringLiteral("Amount"), rfkData, rdtInteger);
    source->addField(QStringLiteral("Price"), rfkData, rdtFloat);
    source->addField(QStringLiteral("Name"), rfkData, rdtString);
    source->addField(QStringLiteral("Flag"), rfkData, rdtBoolean);
    // Amount runs from -3 to 6 and repeats: i = 0 and i = 10 both give -3, i = 1 and i = 11 both
    // give 4. Name cycles through a to e. Both indexed fields thus hold duplicate keys, while ID
    // stays unique.
    for (int i = 0; i < 12; ++i)
        source->addRecord({i + 1, (i * 7) % 10 - 3, i * 1.5, QString(QChar('a' + i % 5)), i % 3 == 0});
    // Only the key is set here, so conditions also meet null operands in both indexed and
    // unindexed fields.
    source->addRecord({13, QVariant(), QVariant(), QVariant(), QVariant()});
    store->add(source, QString(), QString());
    // Gives up the creator's reference; the table used below then lives on through the store.
    source->Release();
    CKRTTable *table = store->tableByName(QStringLiteral("T"));
    table->addIndexedFieldName(QStringLiteral("Amount"));
    table->addIndexedFieldName(QStringLiteral("Name"));
    KComPtr<CKRTParameters> parameters(new CKRTParameters);
    // Declared before the parser, which is given its address, so that it is destroyed after it.
    KRTTestDesignCell cell(rdtBoolean);
    KComPtr<CKRTFieldCondExprParser> parser(new CKRTFieldCondExprParser(nullptr, table));
    parser->setDataStore(store);
    parser->setParameters(parameters);
    parser->setDesignCell(&cell);
    parser->setDesignExpr(text);
    try {
        parser->compile();
        CKRTFieldVar field(parser, QStringLiteral("T"), QStringLiteral("ID"), QString());
        FuzzCount count;
        krtMatchRecords(&field, table->rootGroupObj(), parser, &count);
        CKRTLogicalExprOptimal optimal;
        // The caller owns the result of optimise; deleting a null result is harmless.
        delete optimal.optimise(parser);
    } catch (const KVNException &) {
        // Report and engine errors are the expected answers to bad texts.
    }
}

void fuzzOffsets(const QString &text)
{
    KComPtr<KRTTestGridDesign> design(new KRTTestGridDesign);
    KComPtr<KRTTestExtendGrid> grid(new KRTTestExtendGrid);
    KRTGridDesignCell *a1 = design->add(QStringLiteral("A1"), nullptr, nullptr, etNone);
    KRTGridDesignCell *a2 = design->add(QStringLiteral("A2"), a1);
    KRTGridDesignCell *b1 = design->add(QStringLiteral("B1"), nullptr, nullptr, etRight);
    KRTGridDesignCell *b2 = design->add(QStringLiteral("B2"), a2, b1);
    design->add(QStringLiteral("00"), nullptr, nullptr, etNone);
    KRTTestExtendCell *x1 = grid->add(a1, nullptr, nullptr, 1);
    KRTTestExtendCell *y1 = grid->add(b1, nullptr, nullptr, 2);
    KRTTestExtendCell *last = nullptr;
    // Makes three A2 instances under x1, each with its own B2 that also hangs on the shared y1:
    // values 30, -10 and 50. `last` ends on the 50, leaving two earlier instances for offsets to
    // reach.
    for (int v : {3, -1, 5}) {
        KRTTestExtendCell *a = grid->add(a2, x1, nullptr, v);
        last = grid->add(b2, a, y1, v * 10);
    }
    try {
        CKRTMoveExpr move(design, b2);
        move.parse(text);
        // A second object parses the written form, so `move` keeps what it read from the original
        // text for apply.
        CKRTMoveExpr again(design, b2);
        again.parse(move.text());
        // Parsing needs only the design; applying also needs a starting instance and the grid, so
        // both are set first.
        move.setCurrentCell(last);
        move.setExtendMatrix(grid);
        CKRTCellVariant locator;
        move.apply(locator);
        QList<IKRTExtendCell *> found;
        krtFindInstance(locator);
        krtCollectInstances(locator, found);
    } catch (const KVNException &) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 becomes replacement characters, so no input is rejected here.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    fuzzCondition(text);
    // Runs even when the condition was refused, because fuzzCondition catches its own
    // KVNException.
    fuzzOffsets(text);
    return 0;
}
