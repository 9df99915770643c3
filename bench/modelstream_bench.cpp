// Loading a model of one million records (ID, Name, Amount) from a layout-2 binary model file,
// beside SQLite reading the same rows from a file database and SQLite copying that database into
// ":memory:" (when it is linked, KTB_BENCH_SQLITE). Each case runs twice: "load" repeats the work
// in this process, "load-fresh" runs it once in a new process of this program, whose heap and
// caches have seen nothing yet. Every load is checked: the schema (names, kinds, types, lengths
// and precisions) and each record's ID, name and amount against the records written (the engine's after its load, SQLite's read through a running digest of every
// row's values, the copy's read back after it). In fresh
// processes too: "heap per record" compares the heap the loaded records hold with the SQLite
// copy's, and "first load of one record" the load of a one-record file (the fixed cost).
// KTB_BENCH_RECORDS in the environment changes the number of records.
//
// For peak memory: "bench_modelstream --write-model FILE" writes the model file, and
// "/usr/bin/time -v bench_modelstream --load-once engine FILE" loads it once and prints the
// seconds and the heap bytes the loaded model holds. "--write-sqlite FILE" writes the peer's
// database, which "--load-once sqlite FILE" and "--load-once sqlite-memory FILE" read
// (bench/callgrind_modelstream.sh counts their instructions).
#include "benchratio.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelstreams2.h"
#include "kvnexception.h"
#include "ktbrecord.h"
#include "ktbrecordheap.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QDir>
#include <exception>
#include <QStringList>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <malloc.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#ifdef KTB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

int recordCount()
{
    const char *text = std::getenv("KTB_BENCH_RECORDS");
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : 1000000;
}

double now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

IKTBEngine *engine()
{
    static IKTBEngine *e = [] {
        IKTBEngine *made = nullptr;
        ktbGetEngine(&made);
        return made;
    }();
    return e;
}

CKTBModel *newModel()
{
    CKTBModel *model = dynamic_cast<CKTBModel *>(engine()->createModel(false, nullptr));
    model->setMode(mDesign);
    return model;
}

QString itemName(int i) { return QStringLiteral("Item %1").arg(i); }

void writeModel(const QString &file, int records)
{
    CKTBModel *model = newModel();
    IKTBDatabase *d = model->New(QStringLiteral("Business"), QString());
    model->add(d);
    d->Release();
    CKTBTable *table = model->databaseAt(0)->tableList()->newTable(tkNormalTable);
    table->setName(QStringLiteral("Bill"));
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    const struct {
        const char *name;
        int kind, type;
    } defs[] = {{"ID", fkPrimaryKey, dtLongInt}, {"Name", fkNormalData, dtString}, {"Amount", fkNormalData, dtDouble}};
    for (const auto &def : defs) {
        CKTBFieldSchema *fs = fields->insertField(-1, def.kind);
        fs->setFieldName(QString::fromLatin1(def.name));
        fs->setDataType(def.type);
    }
    model->databaseAt(0)->tableList()->add(table);
    table->Release();
    model->setMode(mLoading);
    for (int i = 0; i < records; ++i) {
        CKTBRecord *r = table->createRecord();
        r->storeVariant(fields->fieldAt(0), i + 1);
        r->storeVariant(fields->fieldAt(1), itemName(i));
        r->storeVariant(fields->fieldAt(2), i * 0.5);
        table->attachRecord(-1, r);
        r->Release();
    }
    CKTBModelStreamBuilder2().saveFile(file, model, true, true);
    model->Release();
}

QString modelFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("bench.ktb2"));
        writeModel(file, recordCount());
        return file;
    }();
    return path;
}

// Empty when the loaded model holds the records written, else what is wrong.
std::string checkModel(CKTBModel *model, int records)
{
    if (model->databaseCount() != 1 || model->databaseAt(0)->tableList()->count() != 1)
        return "the model's tables are missing";
    CKTBTable *table = model->databaseAt(0)->tableList()->tableAt(0);
    if (table->recordCount() != records)
        return "record count " + std::to_string(table->recordCount()) + " instead of " + std::to_string(records);
    CKTBTableSchema *schema = table->schema();
    // The schema as written: the database and table names, and each field's name, kind, type,
    // length and precision (a string of no declared length, a double of no precision).
    QStringList fields;
    for (int f = 0; f < schema->fieldCount(); ++f) {
        CKTBFieldSchema *fs = schema->fieldSchemaAt(f);
        fields << QStringLiteral("%1:%2:%3:%4:%5").arg(fs->fieldName()).arg(fs->fieldKind()).arg(fs->dataType()).arg(fs->strLength()).arg(fs->precision());
    }
    const QString want = QStringLiteral("Business/Bill ID:%1:%2:0:0,Name:%3:%4:0:0,Amount:%3:%5:0:0")
                             .arg(fkPrimaryKey).arg(dtLongInt).arg(fkNormalData).arg(dtString).arg(dtDouble);
    const QString shape = model->databaseAt(0)->name() + QLatin1Char('/') + table->name() + QLatin1Char(' ') + fields.join(QLatin1Char(','));
    if (shape != want)
        return "the schema reads " + shape.toStdString() + ", not " + want.toStdString();
    for (int i = 0; i < records; ++i) {
        CKTBRecord *r = table->recordAt(i);
        if (r->fieldAsInteger(schema->fieldSchemaAt(0)) != i + 1 || r->fieldAsString(schema->fieldSchemaAt(1)) != itemName(i) ||
            r->fieldAsFloat(schema->fieldSchemaAt(2)) != i * 0.5)
            return "record " + std::to_string(i) + " holds other values";
    }
    return std::string();
}

// Loads the file once; the seconds of the load alone, the heap the model holds after it, and
// the check's complaint.
struct LoadResult {
    double seconds = 0;
    double heapBytes = 0;
    std::string wrong;
};

// malloc's small and mapped blocks and the engine's record heap.
double heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks) + double(info.hblkhd) + double(ktbheap::bytesInUse());
}

LoadResult loadEngine(const QString &path, int records)
{
    CKTBModel *model = newModel();
    LoadResult result;
    const double before = heapInUse();
    const double start = now();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    // A file the engine refuses fails the check with its reason, not the program on the exception.
    std::string refused;
    try {
        CKTBModelStreamBuilder2().loadFromDevice(&file, model, false, mLoading, false);
    } catch (const KVNException &e) {
        refused = "the file does not load: " + e.message().toStdString();
    } catch (const std::exception &e) {
        refused = std::string("the file does not load: ") + e.what();
    }
    file.close();
    result.seconds = now() - start;
    result.heapBytes = heapInUse() - before;
    result.wrong = refused.empty() ? checkModel(model, records) : refused;
    model->Release();
    return result;
}

#ifdef KTB_BENCH_SQLITE
// A row's values into a running digest, in row order.
void mixRow(benchratio::Mix &mix, int64_t id, const char *name, int nameBytes, double amount)
{
    mix.word(uint64_t(id)).bytes(name, size_t(nameBytes)).exact(amount);
}

// The digest of the rows written, worked out once per count.
std::string expectedRows(int records)
{
    static std::map<int, std::string> byCount;
    std::string &digest = byCount[records];
    if (digest.empty()) {
        benchratio::Mix mix;
        for (int i = 0; i < records; ++i) {
            const QByteArray name = itemName(i).toUtf8();
            mixRow(mix, i + 1, name.constData(), name.size(), i * 0.5);
        }
        digest = mix.hex();
    }
    return digest;
}

// Every row of a database's table, in ID order, into a digest.
std::string rowsDigest(sqlite3 *db)
{
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, Name, Amount FROM Bill ORDER BY ID", -1, &select, nullptr);
    benchratio::Mix mix;
    while (sqlite3_step(select) == SQLITE_ROW)
        mixRow(mix, sqlite3_column_int64(select, 0), reinterpret_cast<const char *>(sqlite3_column_text(select, 1)),
               sqlite3_column_bytes(select, 1), sqlite3_column_double(select, 2));
    sqlite3_finalize(select);
    return mix.hex();
}

void writeSqlite(const QString &file, int records)
{
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(file).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE Bill(ID INTEGER PRIMARY KEY, Name TEXT, Amount REAL)", nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Bill VALUES(?, ?, ?)", -1, &insert, nullptr);
    for (int i = 0; i < records; ++i) {
        const QByteArray name = itemName(i).toUtf8();
        sqlite3_bind_int(insert, 1, i + 1);
        sqlite3_bind_text(insert, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
        sqlite3_bind_double(insert, 3, i * 0.5);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

QString sqliteFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("bench.sqlite"));
        writeSqlite(file, recordCount());
        return file;
    }();
    return path;
}

// Reads every row with its three values into a running digest (the values' own bits: a few
// multiplications a row), compared with the rows written after the timing.
LoadResult readSqlite(const QByteArray &path, int records)
{
    LoadResult result;
    const double start = now();
    sqlite3 *db = nullptr;
    sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *select = nullptr;
    sqlite3_prepare_v2(db, "SELECT ID, Name, Amount FROM Bill", -1, &select, nullptr);
    benchratio::Mix mix;
    while (sqlite3_step(select) == SQLITE_ROW)
        mixRow(mix, sqlite3_column_int64(select, 0), reinterpret_cast<const char *>(sqlite3_column_text(select, 1)),
               sqlite3_column_bytes(select, 1), sqlite3_column_double(select, 2));
    sqlite3_finalize(select);
    sqlite3_close(db);
    result.seconds = now() - start;
    if (mix.hex() != expectedRows(records))
        result.wrong = "the rows read are not the rows written";
    return result;
}

// Copies the file database into ":memory:" with the backup interface, then checks the copy.
LoadResult copySqlite(const QByteArray &path, int records)
{
    LoadResult result;
    const double before = heapInUse();
    const double start = now();
    sqlite3 *file = nullptr, *memory = nullptr;
    sqlite3_open_v2(path.constData(), &file, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_open(":memory:", &memory);
    sqlite3_backup *backup = sqlite3_backup_init(memory, "main", file, "main");
    if (backup) {
        sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(file);
    result.seconds = now() - start;
    result.heapBytes = heapInUse() - before;
    const bool ok = rowsDigest(memory) == expectedRows(records);
    sqlite3_close(memory);
    if (!ok)
        result.wrong = "the copy holds other rows";
    return result;
}
#endif

LoadResult runOnce(const std::string &kind, const QString &path, int records)
{
    if (kind == "engine")
        return loadEngine(path, records);
#ifdef KTB_BENCH_SQLITE
    if (kind == "sqlite")
        return readSqlite(QFile::encodeName(path), records);
    if (kind == "sqlite-memory")
        return copySqlite(QFile::encodeName(path), records);
#endif
    LoadResult unknown;
    unknown.wrong = "unknown load kind " + kind;
    return unknown;
}

// Runs one load in a new process of this program and reads what it prints.
LoadResult runFresh(const std::string &kind, const QString &path, int records)
{
    LoadResult result;
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        result.wrong = "no pipe";
        return result;
    }
    const QByteArray file = QFile::encodeName(path);
    const std::string count = std::to_string(records);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execl("/proc/self/exe", "bench_modelstream", "--load-once", kind.c_str(), file.constData(), count.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[256];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        std::sscanf(output.c_str(), "%lf %lf", &result.seconds, &result.heapBytes) != 2)
        result.wrong = "the fresh process failed: " + output;
    return result;
}

const QString &pathFor(const std::string &kind)
{
#ifdef KTB_BENCH_SQLITE
    static const QString sqlite = sqliteFile();
    if (kind != "engine")
        return sqlite;
#endif
    static const QString model = modelFile();
    return model;
}

// The heap a load's records hold at the least, worked out from the records written: each name's
// characters, a byte each however they are kept, and for the engine each record's 4-byte ID and
// 8-byte amount in their fields (SQLite keeps a whole amount and the row id in fewer).
double leastHeapBytes(const std::string &kind, int records)
{
    double bytes = 0;
    for (int i = 0; i < records; ++i)
        bytes += itemName(i).size() + (kind == "engine" ? 12 : 0);
    return bytes;
}

// "" when the heap a load reported is at least what its records hold, else what is wrong.
std::string heapBelow(const std::string &kind, const LoadResult &r, int records)
{
    const double least = leastHeapBytes(kind, records);
    if (r.heapBytes >= least)
        return std::string();
    return kind + ": a heap of " + std::to_string(r.heapBytes) + " bytes, below the " + std::to_string(least) +
           " its records hold";
}

void BM_Load(benchmark::State &state, const std::string &kind, bool fresh)
{
    const QString &path = pathFor(kind);
    const int records = recordCount();
    LoadResult last;
    for (auto _ : state) {
        last = fresh ? runFresh(kind, path, records) : runOnce(kind, path, records);
        if (!last.wrong.empty())
            break;
        state.SetIterationTime(last.seconds);
    }
    if (!last.wrong.empty()) {
        state.SkipWithError((kind + ": " + last.wrong).c_str());
        return;
    }
    state.SetItemsProcessed(state.iterations() * records);
    if (kind == "engine") {
        state.counters["heap_bytes_per_record"] = last.heapBytes / records;
        const std::string below = heapBelow(kind, last, records);
        if (!below.empty())
            state.SkipWithError(below.c_str());
    }
}

// The one-record files for the fixed cost.
const QString &onePathFor(const std::string &kind)
{
    static const QString model = [] {
        const QString file = folder().filePath(QStringLiteral("one.ktb2"));
        writeModel(file, 1);
        return file;
    }();
#ifdef KTB_BENCH_SQLITE
    static const QString sqlite = [] {
        const QString file = folder().filePath(QStringLiteral("one.sqlite"));
        writeSqlite(file, 1);
        return file;
    }();
    if (kind != "engine")
        return sqlite;
#endif
    return model;
}

void BM_HeapPerRecord(benchmark::State &state, const std::string &kind)
{
    const int records = recordCount();
    LoadResult last;
    for (auto _ : state)
        last = runFresh(kind, pathFor(kind), records);
    if (!last.wrong.empty()) {
        state.SkipWithError((kind + ": " + last.wrong).c_str());
        return;
    }
    state.counters["ratio_B"] = last.heapBytes / records;
    const std::string below = heapBelow(kind, last, records);
    if (!below.empty())
        state.SkipWithError(below.c_str());
}

void BM_FirstLoad(benchmark::State &state, const std::string &kind)
{
    for (auto _ : state) {
        const LoadResult r = runFresh(kind, onePathFor(kind), 1);
        if (!r.wrong.empty()) {
            state.SkipWithError((kind + ": " + r.wrong).c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
    }
}

void registerLoads()
{
    std::vector<std::string> kinds = {"engine"};
#ifdef KTB_BENCH_SQLITE
    kinds.push_back("sqlite");
    kinds.push_back("sqlite-memory");
#endif
    for (bool fresh : {false, true})
        for (const std::string &kind : kinds) {
            const std::string name = kind + (fresh ? ":load-fresh" : ":load");
            auto *b = benchmark::RegisterBenchmark(name.c_str(), [kind, fresh](benchmark::State &state) {
                BM_Load(state, kind, fresh);
            });
            b->UseManualTime()->Repetitions(benchratio::repetitions())->Unit(benchmark::kMillisecond);
            if (fresh)
                b->Iterations(1);
        }
    std::vector<std::string> heapKinds = {"engine"};
#ifdef KTB_BENCH_SQLITE
    heapKinds.push_back("sqlite-memory");
#endif
    for (const std::string &kind : heapKinds)
        benchmark::RegisterBenchmark((kind + ":heap per record").c_str(),
                                     [kind](benchmark::State &state) { BM_HeapPerRecord(state, kind); })
            ->Iterations(1);
    std::vector<std::string> firstKinds = {"engine"};
#ifdef KTB_BENCH_SQLITE
    firstKinds.push_back("sqlite");
#endif
    for (const std::string &kind : firstKinds)
        benchmark::RegisterBenchmark((kind + ":first load of one record").c_str(),
                                     [kind](benchmark::State &state) { BM_FirstLoad(state, kind); })
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(benchratio::repetitions())
            ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--write-model") == 0) {
        writeModel(QFile::decodeName(argv[2]), argc >= 4 ? std::atoi(argv[3]) : recordCount());
        return 0;
    }
#ifdef KTB_BENCH_SQLITE
    if (argc >= 3 && std::strcmp(argv[1], "--write-sqlite") == 0) {
        writeSqlite(QFile::decodeName(argv[2]), argc >= 4 ? std::atoi(argv[3]) : recordCount());
        return 0;
    }
#endif
    if (argc >= 4 && std::strcmp(argv[1], "--load-once") == 0) {
        const LoadResult r = runOnce(argv[2], QFile::decodeName(argv[3]), argc >= 5 ? std::atoi(argv[4]) : recordCount());
        if (!r.wrong.empty()) {
            std::printf("%s\n", r.wrong.c_str());
            return 1;
        }
        std::printf("%.6f %.0f\n", r.seconds, r.heapBytes);
        return 0;
    }
    registerLoads();
    return benchratio::main(argc, argv);
}
