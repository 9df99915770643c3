// Loading a model of one million records (ID, Name, Amount) from a layout-2 binary model file,
// beside SQLite reading the same rows from a file database in the same run (when it is linked,
// KTB_BENCH_SQLITE). KTB_BENCH_RECORDS in the environment changes the number of records.
#include "benchratio.h"
#include "ktbdatabase.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbmodelstreams2.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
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

QString modelFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("bench.ktb2"));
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
        for (int i = 0; i < recordCount(); ++i) {
            CKTBRecord *r = table->createRecord();
            r->storeVariant(fields->fieldAt(0), i + 1);
            r->storeVariant(fields->fieldAt(1), QStringLiteral("Item %1").arg(i));
            r->storeVariant(fields->fieldAt(2), i * 0.5);
            table->attachRecord(-1, r);
            r->Release();
        }
        CKTBModelStreamBuilder2().saveFile(file, model, true, true);
        model->Release();
        return file;
    }();
    return path;
}

void LoadBinaryModel2(benchmark::State &state)
{
    const QString path = modelFile();
    for (auto _ : state) {
        CKTBModel *model = newModel();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        CKTBModelStreamBuilder2().loadFromDevice(&file, model, false, mLoading, false);
        benchmark::DoNotOptimize(model->databaseAt(0)->tableList()->tableAt(0)->recordCount());
        model->Release();
    }
    state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(LoadBinaryModel2)->Name("engine:load")->Unit(benchmark::kMillisecond);

#ifdef KTB_BENCH_SQLITE
QString sqliteFile()
{
    static const QString path = [] {
        const QString file = folder().filePath(QStringLiteral("bench.sqlite"));
        sqlite3 *db = nullptr;
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE Bill(ID INTEGER PRIMARY KEY, Name TEXT, Amount REAL)", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO Bill VALUES(?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < recordCount(); ++i) {
            const QByteArray name = QStringLiteral("Item %1").arg(i).toUtf8();
            sqlite3_bind_int(insert, 1, i + 1);
            sqlite3_bind_text(insert, 2, name.constData(), name.size(), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.5);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        return file;
    }();
    return path;
}

void ReadSqliteRows(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(sqliteFile());
    for (auto _ : state) {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT ID, Name, Amount FROM Bill", -1, &select, nullptr);
        qint64 rows = 0;
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            sum += sqlite3_column_int(select, 0) + sqlite3_column_double(select, 2);
            benchmark::DoNotOptimize(sqlite3_column_text(select, 1));
            ++rows;
        }
        sqlite3_finalize(select);
        sqlite3_close(db);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * recordCount());
}
BENCHMARK(ReadSqliteRows)->Name("sqlite:load")->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return benchratio::main(argc, argv);
}
