// Recalculation after one field change: detail records with five calculated fields read their
// master through a foreign key; one master value changes. The time of the change follows the
// number of dependent records (1, 10, 100), not the number of records in the model (100k, 1M).
// After the run every calculated field of the dependents of the changed master must hold the
// values of its last change.
// Beside it, a large refresh (one change reaching 100000 calculated fields, and the full refresh
// of them) on one thread and on two, with the model's threading options off and on; both print
// the two-thread speed-up and check every value. Before each full refresh every master takes a
// new value, written past the change protocol, so that the values checked are the refresh's own.
// Each large case also confirms the threads it names: the two-thread runs must spend a share of
// their processor time on a thread other than the caller's (the worker computed), the one-thread
// runs none to speak of.
#include "ktbcalcfieldschema.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "kvnexception.h"
#include "ktbrecord.h"
#include "ktbrefresh.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "benchratio.h"
#include <benchmark/benchmark.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sched.h>
#include <string>

namespace {
// M(ID, V); D(ID, MRef -> M, Qty, C1 = M.V + Qty (the master through MRef), C2 = C1 * 2, ..., C5 = C4 * 2).
struct Chain {
    IKTBEngine *engine = nullptr;
    CKTBModel *model = nullptr;
    CKTBTable *master = nullptr;
    CKTBTable *detail = nullptr;
    QString error;

    Chain(int records, int dependents, int threadOptions = 0)
    {
        ktbGetEngine(&engine);
        model = dynamic_cast<CKTBModel *>(engine->createModel(false, nullptr));
        model->setOption(1, threadOptions);
        try {
            build(records, dependents);
        } catch (const KVNException &e) {
            error = e.message();
        }
    }
    ~Chain()
    {
        model->Release();
        engine->Release();
    }

    CKTBTable *addTable(CKTBDatabase *db, const char *name)
    {
        CKTBTable *t = db->tableList()->newTable(0);
        t->setName(QString::fromLatin1(name));
        CKTBFieldSchema *key = t->schema()->fieldSchemaList()->insertField(0, fkPrimaryKey);
        key->setFieldName(QStringLiteral("ID"));
        key->setDataType(dtLongInt);
        return t;
    }
    CKTBFieldSchema *addField(CKTBTable *t, const char *name, int kind)
    {
        CKTBFieldSchemas *list = t->schema()->fieldSchemaList();
        CKTBFieldSchema *fs = list->insertField(list->count(), kind);
        fs->setFieldName(QString::fromLatin1(name));
        fs->setDataType(dtLongInt);
        return fs;
    }

    void build(int records, int dependents)
    {
        model->setMode(mDesign);
        IKTBDatabase *d = model->New(QStringLiteral("D"), QString());
        model->add(d);
        auto *db = dynamic_cast<CKTBDatabase *>(d);
        d->Release();
        master = addTable(db, "M");
        addField(master, "V", fkNormalData);
        detail = addTable(db, "D");
        dynamic_cast<CKTBForeignKeyFieldSchema *>(addField(detail, "MRef", fkForeignKey))
            ->setMasterTableName(QStringLiteral("M"));
        addField(detail, "Qty", fkNormalData);
        const char *exprs[] = {"M.V + Qty", "C1 * 2", "C2 * 2", "C3 * 2", "C4 * 2"};
        for (int i = 0; i < 5; ++i) {
            const QByteArray name = "C" + QByteArray::number(i + 1);
            dynamic_cast<CKTBCalcFieldSchema *>(addField(detail, name.constData(), fkCalc))
                ->setCalcExpr(QString::fromLatin1(exprs[i]));
        }
        db->tableList()->add(master);
        db->tableList()->add(detail);
        master->Release();
        detail->Release();
        model->setMode(mLoading);
        const int masters = (records + dependents - 1) / dependents;
        insert(master, masters, [](CKTBRecord *r, int i) { r->setValue(QStringLiteral("V"), i); });
        insert(detail, records, [dependents](CKTBRecord *r, int i) {
            r->setValue(QStringLiteral("MRef"), i / dependents);
            r->setValue(QStringLiteral("Qty"), i);
        });
        model->setMode(mOperating);
    }

    template <class Fill> void insert(CKTBTable *t, int count, Fill fill)
    {
        QVector<CKTBRecord *> rows;
        QVariantList positions;
        for (int i = 0; i < count; ++i) {
            CKTBRecord *r = t->createRecord();
            r->setValue(QStringLiteral("ID"), i);
            fill(r, i);
            rows.push_back(r);
            positions.push_back(-1);
        }
        model->insertRecords(rows, positions, nullptr, true);
        for (CKTBRecord *r : rows)
            r->Release();
    }
};

// Out of line so that an instruction count can take exactly the changes
// (bench/callgrind_recalc.sh).
[[gnu::noinline]] void changeMaster(CKTBRecord *master, int value) { master->setValue(QStringLiteral("V"), value); }

// C1 .. C5 of a detail, each twice the one before, C1 the master's value and the quantity.
bool chainHolds(CKTBRecord *detail, int c1)
{
    int want = c1;
    for (const char *field : {"C1", "C2", "C3", "C4", "C5"}) {
        if (detail->asInteger(QString::fromLatin1(field)) != want)
            return false;
        want *= 2;
    }
    return true;
}

void BM_OneMasterChange(benchmark::State &state)
{
    const int records = int(state.range(0));
    const int dependents = int(state.range(1));
    Chain chain(records, dependents);
    if (!chain.error.isEmpty()) {
        state.SkipWithError(chain.error.toUtf8().constData());
        return;
    }
    CKTBRecord *first = chain.master->recordAt(0);
    int value = 0;
    // The first changes after loading meet what building the model left to the allocator (freed
    // blocks it merges once) and grow the lists a change reuses; they are not what a change
    // costs, and stay out of the count.
    for (int warm = 0; warm < 3; ++warm)
        first->setValue(QStringLiteral("V"), --value);
    for (auto _ : state)
        changeMaster(first, ++value);
    // Details 0 .. dependents - 1 belong to master 0 and have Qty equal to their position: every
    // calculated field of each follows the last change; the next master's first detail does not.
    for (int i = 0; i <= dependents && i < records; ++i)
        if (!chainHolds(chain.detail->recordAt(i), (i < dependents ? value : i / dependents) + i)) {
            state.SkipWithError(("detail " + std::to_string(i) + " does not hold the values of the last change").c_str());
            return;
        }
    state.counters["dependents"] = dependents;
}
// The large cases: 20000 details with five calculated fields each, 100000 fields in all. With
// one master, a change of it orders 100001 providers, past the threshold of the two-thread
// provider refresh; with twenty details a master, the full refresh computes them all again.
// The template argument is the number of threads (1 or 2); the values are checked after the runs.
constexpr int kLargeDetails = 20000;

// Which cores the program runs on, beside every large case.
std::string &coresLabel()
{
    static std::string label = "not pinned";
    return label;
}

bool detailsHold(Chain &chain, int dependents, int masterValueOfFirst)
{
    for (int i = 0; i < kLargeDetails; ++i) {
        CKTBRecord *detail = chain.detail->recordAt(i);
        const int master = dependents == kLargeDetails ? masterValueOfFirst : i / dependents;
        if (!chainHolds(detail, master + i))
            return false;
    }
    return true;
}

// Processor time of the whole process and of the calling thread, in seconds.
double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The share of the processor time of the timed work spent on other threads than the caller's.
class OtherThreads {
public:
    void start() { m_process -= cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), m_caller -= cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
    void stop() { m_process += cpuSeconds(CLOCK_PROCESS_CPUTIME_ID), m_caller += cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }
    double share() const { return m_process > 0 ? (m_process - m_caller) / m_process : 0; }
    // Empty when the threads that worked are the ones the case names.
    std::string wrong(int threads) const
    {
        if (threads == 2 && share() < 0.05)
            return "the two-thread run spent " + std::to_string(share() * 100) + " % of its processor time on other threads: the worker did not compute";
        if (threads == 1 && share() > 0.01)
            return "the one-thread run spent " + std::to_string(share() * 100) + " % of its processor time on other threads";
        return std::string();
    }

private:
    double m_process = 0, m_caller = 0;
};

template <int threads> void largeRefreshAfterOneChange(benchmark::State &state)
{
    Chain chain(kLargeDetails, kLargeDetails, threads == 2 ? 1 : 0);
    if (!chain.error.isEmpty()) {
        state.SkipWithError(chain.error.toUtf8().constData());
        return;
    }
    CKTBRecord *first = chain.master->recordAt(0);
    int value = 0;
    OtherThreads others;
    for (auto _ : state) {
        others.start();
        first->setValue(QStringLiteral("V"), ++value);
        others.stop();
    }
    if (!detailsHold(chain, kLargeDetails, value))
        state.SkipWithError("the details do not hold the values of the last change");
    else if (!others.wrong(threads).empty())
        state.SkipWithError(others.wrong(threads).c_str());
    state.counters["other_threads"] = others.share();
    state.counters["fields"] = kLargeDetails * 5;
    state.SetLabel(coresLabel());
}

// Before each full refresh every master takes a value it has not had (written raw, the timing
// paused, so that nothing but the refresh computes the details again): master m holds
// m + 1000 * run after the run-th refresh.
void setMastersRaw(Chain &chain, int run)
{
    CKTBFieldSchema *v = chain.master->recordAt(0)->schemaByName(QStringLiteral("V"));
    for (int m = 0; m < chain.master->recordCount(); ++m)
        chain.master->recordAt(m)->storeInteger(v, m + 1000 * run);
}

template <int threads> void largeFullRefresh(benchmark::State &state)
{
    Chain chain(kLargeDetails, 20, threads == 2 ? 2 : 0);
    if (!chain.error.isEmpty()) {
        state.SkipWithError(chain.error.toUtf8().constData());
        return;
    }
    int run = 0;
    OtherThreads others;
    for (auto _ : state) {
        benchratio::paused(state, [&] { setMastersRaw(chain, ++run); });
        others.start();
        refreshAllValues(chain.model);
        others.stop();
    }
    // Detail i reads master i / 20, which holds i / 20 + 1000 * run.
    bool hold = true;
    for (int i = 0; i < kLargeDetails && hold; ++i)
        hold = chainHolds(chain.detail->recordAt(i), i / 20 + 1000 * run + i);
    if (!hold)
        state.SkipWithError("the full refresh left values of the masters before its last run");
    else if (!others.wrong(threads).empty())
        state.SkipWithError(others.wrong(threads).c_str());
    state.counters["other_threads"] = others.share();
    state.counters["fields"] = kLargeDetails * 5;
    state.SetLabel(coresLabel());
}
} // namespace

BENCHMARK(BM_OneMasterChange)
    ->ArgsProduct({{100000, 1000000}, {1, 10, 100}})
    ->Unit(benchmark::kMicrosecond);

// The two-thread runs pair with the one-thread runs: the ratio printed after the run is the
// two-thread time over the one-thread time.
BENCHMARK_TEMPLATE(largeRefreshAfterOneChange, 2)->Name("engine:large refresh after one change")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(largeRefreshAfterOneChange, 1)->Name("one thread:large refresh after one change")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(largeFullRefresh, 2)->Name("engine:large full refresh")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(largeFullRefresh, 1)->Name("one thread:large full refresh")->UseRealTime()->Unit(benchmark::kMillisecond);

// Two threads against one means something only on two cores of their own, which the caller
// gives (taskset -c A,B): the program keeps the cores it was started on and says which they are.
static void reportCores()
{
    cpu_set_t cores;
    CPU_ZERO(&cores);
    if (sched_getaffinity(0, sizeof cores, &cores) != 0) {
        std::fprintf(stderr, "cores unknown (%s)\n", std::strerror(errno));
        return;
    }
    // As taskset writes them: "0,1", "3-5,8".
    std::string list;
    for (int c = 0; c < CPU_SETSIZE; ++c) {
        if (!CPU_ISSET(c, &cores))
            continue;
        int last = c;
        while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &cores))
            ++last;
        list += (list.empty() ? "" : ",") + std::to_string(c);
        if (last > c + 1)
            list += "-" + std::to_string(last);
        else if (last == c + 1)
            list += "," + std::to_string(last);
        c = last;
    }
    const int count = CPU_COUNT(&cores);
    coresLabel() = (count == 2 ? "on cores " : "on " + std::to_string(count) + " cores ") + list;
    if (count == 2)
        std::fprintf(stderr, "on cores %s\n", list.c_str());
    else
        std::fprintf(stderr, "on %d cores (%s): run under taskset -c A,B for comparable two-thread ratios\n", count,
                     list.c_str());
}

int main(int argc, char **argv)
{
    reportCores();
    return benchratio::main(argc, argv);
}
