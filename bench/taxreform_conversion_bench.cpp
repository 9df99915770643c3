// A whole Beijing conversion: "doUnzip" and "doYGZCalc" of the workflow manager over a generated
// pricing file of 20 unit projects with 5,000 resources each, timed by phase from the handler's
// step hook, beside the same lookups and sums as indexed SQLite queries. The table-macro tool runs
// once per unit as its own process; its time is reported apart ("engine:ledgertally", no peer).
#include "benchratio.h"
#include "core/ygzproject.h"
#include "core/ygzworkflowmanager.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#ifdef KTB_BENCH_SQLITE
#include "benchsqlite.h"
#endif

namespace {

constexpr int kUnits = 20;
constexpr int kResources = 5000;
constexpr int kFirstUnit = 100;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

// Resource i of every unit: cost types 1..5 in turn; every 50th listed in detail and every 97th a
// system difference (both left out by the market-amount queries); every third material has a
// deductible-list rate by item, every seventh one by code.
struct Resource {
    int costType;
    int dbItemID;
    QString code;
    double rate;
    double bqQuantity;
    double measureQuantity;
    bool listed;
    bool delta;
};

Resource resourceOf(int i)
{
    return {1 + i % 5, 1000 + i, QStringLiteral("C%1").arg(i), 10.0 + i % 100, 1.0 + i % 7, double(i % 3),
            i % 50 == 49, i % 97 == 96};
}

bool hasItemRate(int i) { return i % 3 == 0; }
bool hasCodeRate(int i) { return i % 7 == 0 && !hasItemRate(i); }
double vatRateOf(int i) { return i % 2 ? 0.13 : 0.09; }

const char *const kFee = R"({"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SummaryID", "SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [%1]}]}]})";

const char *const kScripts = R"({"databases": [{"name": "DB", "tables": [
  {"name": "ScriptCommand", "fields": [{"name": "ScriptCommandID", "kind": "key"}, {"name": "isValid", "type": "boolean"},
    {"name": "SQLScript", "type": "text"}, {"name": "CostCode", "type": "string", "unicode": true},
    {"name": "FieldName", "type": "string"}, {"name": "Value", "type": "text"}, {"name": "RateType", "type": "integer"}],
   "columns": ["isValid", "SQLScript", "CostCode", "FieldName", "Value", "RateType"],
   "rows": [[true, "select sum(BQMarketAmount) as A from Resource where CostTypeID = 1", "RGF", "Amount", "", 0]]}]}]})";

QJsonObject kitModel(const char *name)
{
    QFile file(QStringLiteral(KTR_HANDLER_DESCRIPTION));
    file.open(QIODevice::ReadOnly);
    return QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("models")).toObject().value(QLatin1String(name)).toObject();
}

// Replaces (or adds) one table of a model's first database.
QJsonObject withTable(QJsonObject model, const QJsonObject &table)
{
    QJsonArray databases = model.value(QLatin1String("databases")).toArray();
    QJsonObject db = databases.at(0).toObject();
    QJsonArray tables;
    for (const QJsonValue &t : db.value(QLatin1String("tables")).toArray())
        if (t.toObject().value(QLatin1String("name")) != table.value(QLatin1String("name")))
            tables.append(t);
    tables.append(table);
    db.insert(QStringLiteral("tables"), tables);
    databases.replace(0, db);
    model.insert(QStringLiteral("databases"), databases);
    return model;
}

QJsonObject field(const char *name, const char *type, bool unicode = false)
{
    QJsonObject f{{"name", name}, {"type", type}};
    if (unicode)
        f.insert(QStringLiteral("unicode"), true);
    return f;
}

// The kit's unit model with the generated resources.
QJsonObject unitModel()
{
    QJsonArray fields{QJsonObject{{"name", "ResourceID"}, {"kind", "key"}}, field("DBID", "integer"),
                      field("DBItemID", "integer"), field("Code", "string"), field("Description", "string", true),
                      field("CostTypeID", "integer"), field("MarketRate", "double"), field("BQResQuantity", "double"),
                      field("MeasureResQuantity", "double"), field("BQMarketAmount", "double"),
                      field("MeasureMarketAmount", "double"), field("BudgetRate", "double"),
                      field("AdjustBudgetRate", "double"), field("BQBalanceAmount", "double"),
                      field("MeasureBalanceAmount", "double"), field("NeedListDetail", "boolean"),
                      field("IsSysDeltaRes", "boolean")};
    QJsonArray columns;
    for (int i = 1; i < fields.size(); ++i)
        columns.append(fields.at(i).toObject().value(QLatin1String("name")));
    QJsonArray rows;
    for (int i = 0; i < kResources; ++i) {
        const Resource r = resourceOf(i);
        rows.append(QJsonArray{7, r.dbItemID, r.code, QStringLiteral("资源%1").arg(i), r.costType, r.rate, r.bqQuantity,
                               r.measureQuantity, r.rate * r.bqQuantity, r.rate * r.measureQuantity, r.rate, r.rate * 1.1,
                               0, 0, r.listed, r.delta});
    }
    return withTable(kitModel("bjA"),
                     QJsonObject{{"name", "Resource"}, {"fields", fields}, {"columns", columns}, {"rows", rows}});
}

// The kit's bid model with one single project of the 20 units.
QJsonObject bidModel()
{
    QJsonArray rows{QJsonArray{1, QJsonValue(), 0, QStringLiteral("北京示例工程"), 0},
                    QJsonArray{2, 1, 1, QStringLiteral("1号楼"), 500}};
    for (int u = 0; u < kUnits; ++u)
        rows.append(QJsonArray{kFirstUnit + u, 2, 2, QStringLiteral("单位工程%1").arg(u + 1), 500});
    return withTable(kitModel("bjbid"),
                     QJsonObject{{"name", "BidNode"},
                                 {"fields", QJsonArray{QJsonObject{{"name", "BidNodeID"}, {"kind", "key"}},
                                                       field("PID", "integer"), field("NodeType", "integer"),
                                                       field("NodeName", "string", true), field("FloorArea", "double")}},
                                 {"columns", QJsonArray{"BidNodeID", "PID", "NodeType", "NodeName", "FloorArea"}},
                                 {"rows", rows}});
}

QString description()
{
    const QString fee = QString::fromUtf8(kFee);
    const QString yys = fee.arg(QStringLiteral(R"([1, "rgf", "RGF", "人工费", "", 1, null, "", false],
        [2, "clf", "CLF", "材料费", "", 1, null, "", false], [3, "zjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
        [4, "sj", "SJ", "税金", "ZJF", 1, 3.41, "", false], [5, "hj", "HJ", "合计", "ZJF+SJ", 1, null, "", true])"));
    const QString zzs = fee.arg(QStringLiteral(R"([1, "zrgf", "RGF", "人工费", "", 1, null, "", false],
        [2, "zclf", "CLF", "材料费", "", 1, null, "", false], [3, "zzjf", "ZJF", "直接费", "RGF+CLF", 1, null, "", false],
        [4, "zxx", "XX", "销项税额", "ZJF", 1, 9, "", false], [5, "zhj", "HJ", "合计", "ZJF+XX", 1, null, "", true])"));
    QJsonArray entries{QJsonObject{{"name", "KTBFiles/Bid.KTB"}, {"model", "bid"}}};
    for (int u = 0; u < kUnits; ++u)
        entries.append(QJsonObject{{"name", QStringLiteral("KTBFiles/KCE_%1.KTB").arg(kFirstUnit + u)}, {"model", "unit"}});
    const QJsonObject models{{"yys", QJsonDocument::fromJson(yys.toUtf8()).object()},
                             {"zzs", QJsonDocument::fromJson(zzs.toUtf8()).object()},
                             {"scripts", QJsonDocument::fromJson(QByteArray(kScripts)).object()},
                             {"bid", bidModel()},
                             {"unit", unitModel()}};
    QJsonArray outputs;
    for (const char *path : {"Beijing/yys_1.FY"})
        outputs.append(QJsonObject{{"path", path}, {"model", "yys"}});
    for (const char *path : {"Beijing/zzs_1_qtcs_=0.FY", "Beijing/zzs_1_qtcs.FY", "Beijing/zzs_1_aqwm.FY", "Beijing/zzs_1_aqwm_=0.FY"})
        outputs.append(QJsonObject{{"path", path}, {"model", "zzs"}});
    outputs.append(QJsonObject{{"path", "Beijing/SQLScript.KTB"}, {"model", "scripts"}, {"format", "binary"}});
    outputs.append(QJsonObject{{"path", "bj20.KCE5"}, {"zip", QJsonObject{{"entries", entries}}}});
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"models", models}, {"outputs", outputs}}).toJson(QJsonDocument::Compact));
}

void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

// What the Beijing confirmation page writes before the calculation.
void confirm(const KTBModel &model)
{
    addRow(model, "TempRate", {{"NormTradeID", 1}, {"RateCode", "GLF"}, {"SafeRate", 0}, {"OverheadRate", 8}});
    for (int i = 0; i < kResources; ++i) {
        const Resource r = resourceOf(i);
        if (r.costType == 1 || !(hasItemRate(i) || hasCodeRate(i)))
            continue;
        addRow(model, "CostRateDeductible",
               {{"DBID", 7}, {"DBItemID", hasItemRate(i) ? r.dbItemID : -1}, {"Code", r.code}, {"Rate", vatRateOf(i)},
                {"IsDeductible", i % 2 == 0}});
    }
    // The conversion model numbers its nodes itself: the units are its nodes of type 2, not the
    // bid's ids.
    const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    for (int i = 0; i < nodes.recordCount(); ++i)
        if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
            nodes.records(i).setAsInteger(QStringLiteral("JFJS"), 1);
    for (const auto &entry : std::initializer_list<std::array<const char *, 3>>{
             {"rgf", "SalesTax", "LaborAmount_Fbfx"}, {"clf", "SalesTax", "MaterialAmount_Fbfx_Deductible"},
             {"sj", "SalesTax", "Tax"}, {"hj", "SalesTax", "Amount"}, {"zrgf", "AddedTax", "LaborAmount_Fbfx"},
             {"zclf", "AddedTax", "MaterialAmount_Fbfx_Deductible"}, {"zxx", "AddedTax", "Tax"}, {"zhj", "AddedTax", "Amount"}})
        addRow(model, "CostTypeDict", {{"CostCode", entry[0]}, {"TableName", entry[1]}, {"FieldName", entry[2]}});
}

// The handler's steps grouped into the phases compared; the time from one step to the next goes
// to the first. "summaries" also holds the loading of the next unit's model.
const char *phaseOf(const QString &step)
{
    if (step == QLatin1String("FBFX_LMMDetail") || step == QLatin1String("CSXM_LMMDetail"))
        return "marketamounts";
    if (step == QLatin1String("datagetter"))
        return "ledgertally";
    if (step == QLatin1String("yysreader") || step == QLatin1String("zzsreader"))
        return "readers";
    if (step == QLatin1String("summary"))
        return "summaries";
    if (step == QLatin1String("deductible"))
        return "deductible";
    return "other";
}

// What the phases the SQLite side repeats leave in the conversion model, over all units: the
// detail rows and their market amounts (both sides), and what the two readers write per unit.
struct Figures {
    int detailRows = 0;
    double detailAmount = 0;
    double sums[4] = {}; // labour, materials (cost types 2, 4, 5), machines of the bills
    double businessSplit[2] = {}; // materials, tax included: deductible, not
    double vatSplit[2] = {};      // materials, tax excluded
    double vatMachines = 0;
};

double fieldSum(const KTBTable &table, const char *field)
{
    double sum = 0;
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i)
        sum += table.records(i).asFloat(QString::fromLatin1(field));
    return sum;
}

struct Conversion {
    ktaxreform::ApplicationFolder app;
    Figures figures;
    std::map<std::string, double> seconds; // phase -> wall time of one conversion
    int converted = 0;
    int nonDeductible = 0; // rows of the non-deductible list
    QString failure;

    Conversion()
    {
        static int argc = 1;
        static char arg0[] = "bench_taxreform_conversion";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        qInstallMessageHandler(quietMessages);
        if (!app.isValid() || !app.write(description()) || !app.addLedgerTally({QStringLiteral("Beijing")})) {
            failure = app.error();
            return;
        }
        YGZProject::setApplicationFolder(app.path());
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        run();
        g_mapProjCity.remove(QStringLiteral("bj"));
    }

    void run()
    {
        using Clock = std::chrono::steady_clock;
        YGZProject project;
        project.setFiles({app.path() + QStringLiteral("/bj20.KCE5")});
        project.prepareWorkFolder();
        YGZWorkFlowManager manager;
        manager.setProject(&project);
        Clock::time_point start = Clock::now();
        manager.doUnzip();
        seconds["unzip"] = std::chrono::duration<double>(Clock::now() - start).count();
        if (!manager.unreadableFiles().isEmpty()) {
            failure = QStringLiteral("the generated file was not read: ") + manager.unreadableFiles().first().second;
            return;
        }
        confirm(project.ygzModel());

        QMutex lock;
        std::string current;
        start = Clock::now();
        YProjectHandler::setStepHook([&](const QString &step, int) {
            QMutexLocker locked(&lock);
            const Clock::time_point now = Clock::now();
            if (!current.empty())
                seconds[current] += std::chrono::duration<double>(now - start).count();
            current = phaseOf(step);
            start = now;
        });
        manager.doYGZCalc();
        YProjectHandler::setStepHook({});
        if (!current.empty())
            seconds[current] += std::chrono::duration<double>(Clock::now() - start).count();
        const KTBTable sales = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("SalesTax"));
        converted = sales.isNull() ? 0 : sales.recordCount();
        const KTBTable listed = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
        nonDeductible = listed.isNull() ? 0 : listed.recordCount();
        for (const char *table : {"FBFX_LMMDetail", "CSXM_LMMDetail"}) {
            const KTBTable details = project.ygzModel().findTable(QStringLiteral("DB"), QString::fromLatin1(table));
            figures.detailRows += details.isNull() ? 0 : details.recordCount();
            figures.detailAmount += fieldSum(details, "MarketAmount");
        }
        const KTBTable added = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("AddedTax"));
        figures.sums[1] = fieldSum(sales, "LaborAmount_Fbfx");
        figures.sums[2] = fieldSum(sales, "MaterialAmount_Fbfx");
        figures.sums[3] = fieldSum(sales, "MachineAmount_Fbfx");
        figures.businessSplit[0] = fieldSum(sales, "MaterialAmount_Fbfx_Deductible");
        figures.businessSplit[1] = fieldSum(sales, "MaterialAmount_Fbfx_NoDeductible");
        figures.vatSplit[0] = fieldSum(added, "MaterialAmount_Fbfx_Deductible");
        figures.vatSplit[1] = fieldSum(added, "MaterialAmount_Fbfx_NoDeductible");
        figures.vatMachines = fieldSum(added, "MachineAmount_Fbfx");
        if (converted != kUnits)
            failure = QStringLiteral("%1 of %2 units converted").arg(converted).arg(kUnits);
        // Each unit's summaries are the five lines of its business-tax and of its VAT fee file: a
        // unit that found no fee file would be timed without them.
        int feeLines[2] = {};
        const KTBTable summary = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
        for (int i = 0; !summary.isNull() && i < summary.recordCount(); ++i) {
            const int rateType = summary.records(i).asInteger(QStringLiteral("RateType"));
            if (rateType == 0 || rateType == 1)
                ++feeLines[rateType];
        }
        if (failure.isEmpty() && (feeLines[0] != kUnits * 5 || feeLines[1] != kUnits * 5))
            failure = QStringLiteral("the units hold %1 business-tax and %2 VAT fee lines, not %3 each")
                          .arg(feeLines[0]).arg(feeLines[1]).arg(kUnits * 5);
        // The first unit's reason says why, a whole run or one unit.
        if (!manager.failedUnits().isEmpty())
            failure += (failure.isEmpty() ? QString() : QStringLiteral("; "))
                       + QStringLiteral("unit %1 failed: %2").arg(manager.failedUnits().first().first).arg(manager.failedUnits().first().second);
        project.clear();
    }
};

Conversion &conversion()
{
    static Conversion once;
    return once;
}

// One conversion stands for every phase: it takes minutes, so it runs once and each phase reports
// its share as the manual time of a single iteration.
void enginePhase(benchmark::State &state, const char *phase)
{
    Conversion &c = conversion();
    if (!c.failure.isEmpty()) {
        state.SkipWithError(c.failure.toUtf8().constData());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(c.seconds[phase]);
    state.SetLabel(QStringLiteral("%1 units converted").arg(c.converted).toStdString());
}

#define KTR_ENGINE_PHASE(name)                                                                                          \
    BENCHMARK_CAPTURE(enginePhase, name, #name)                                                                        \
        ->Name("engine:" #name)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond)
KTR_ENGINE_PHASE(unzip);
KTR_ENGINE_PHASE(marketamounts);
KTR_ENGINE_PHASE(readers);
KTR_ENGINE_PHASE(summaries);
KTR_ENGINE_PHASE(deductible);
KTR_ENGINE_PHASE(ledgertally);

void unzipUnzip(benchmark::State &state)
{
    const QByteArray command = "unzip -p '" + QFile::encodeName(conversion().app.path() + QStringLiteral("/bj20.KCE5")) + "' > /dev/null";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.constData()));
}
BENCHMARK(unzipUnzip)->Name("unzip:unzip")->Unit(benchmark::kMillisecond);

#ifdef KTB_BENCH_SQLITE
// The 20 units' resources in one table, the rates of the deductible list, and the detail rows the
// market-amount queries write.
struct SqliteSetUp {
    sqlite3 *db = nullptr;
    SqliteSetUp()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "create table resource(unit int, dbid int, dbitemid int, code text, description text, costtype int,"
                     " rate real, bq real, measure real, listed int, delta int);"
                     "create table rate(dbid int, dbitemid int, code text, rate real, deductible int);"
                     "create table detail(bid int, side int, dbid int, dbitemid int, code text, description text,"
                     " costtype int, amount real);"
                     "create index resource_unit on resource(unit);"
                     "create index rate_item on rate(dbid, dbitemid); create index rate_code on rate(dbid, code);"
                     "create index detail_bid on detail(bid, side, costtype);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *res = nullptr;
        sqlite3_stmt *rate = nullptr;
        sqlite3_prepare_v2(db, "insert into resource values(?, 7, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1, &res, nullptr);
        sqlite3_prepare_v2(db, "insert into rate values(7, ?, ?, ?, ?)", -1, &rate, nullptr);
        for (int u = 0; u < kUnits; ++u)
            for (int i = 0; i < kResources; ++i) {
                const Resource r = resourceOf(i);
                const QByteArray code = r.code.toUtf8();
                const QByteArray text = QStringLiteral("资源%1").arg(i).toUtf8();
                sqlite3_bind_int(res, 1, kFirstUnit + u);
                sqlite3_bind_int(res, 2, r.dbItemID);
                sqlite3_bind_text(res, 3, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(res, 4, text.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(res, 5, r.costType);
                sqlite3_bind_double(res, 6, r.rate);
                sqlite3_bind_double(res, 7, r.bqQuantity);
                sqlite3_bind_double(res, 8, r.measureQuantity);
                sqlite3_bind_int(res, 9, r.listed);
                sqlite3_bind_int(res, 10, r.delta);
                sqlite3_step(res);
                sqlite3_reset(res);
                if (u == 0 && r.costType != 1 && (hasItemRate(i) || hasCodeRate(i))) {
                    sqlite3_bind_int(rate, 1, hasItemRate(i) ? r.dbItemID : -1);
                    sqlite3_bind_text(rate, 2, code.constData(), -1, SQLITE_TRANSIENT);
                    sqlite3_bind_double(rate, 3, vatRateOf(i));
                    sqlite3_bind_int(rate, 4, i % 2 == 0);
                    sqlite3_step(rate);
                    sqlite3_reset(rate);
                }
            }
        sqlite3_finalize(res);
        sqlite3_finalize(rate);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        marketAmounts();
    }
    // Both sides of every unit into the detail table, as the handler copies them.
    void marketAmounts()
    {
        sqlite3_exec(db, "begin; delete from detail;"
                         "insert into detail select unit, 0, dbid, dbitemid, code, description, costtype, rate * bq"
                         " from resource where bq <> 0 and not listed and not delta;"
                         "insert into detail select unit, 1, dbid, dbitemid, code, description, costtype, rate * measure"
                         " from resource where measure <> 0 and not listed and not delta; commit",
                     nullptr, nullptr, nullptr);
    }
};

SqliteSetUp &sqlite()
{
    static SqliteSetUp setUp;
    return setUp;
}

void sqliteMarketAmounts(benchmark::State &state)
{
    SqliteSetUp &s = sqlite();
    for (auto _ : state)
        s.marketAmounts();
}
BENCHMARK(sqliteMarketAmounts)->Name("sqlite:marketamounts")->Unit(benchmark::kMillisecond);

// Per unit, both readers: sums per cost type and, for every material (and for the VAT reader
// every machine), the rate by item, else by code, then the split sums: tax included for the
// business tax, tax excluded for VAT.
struct SqliteReaders {
    sqlite3_stmt *sum = nullptr;
    sqlite3_stmt *rows = nullptr;
    sqlite3_stmt *byItem = nullptr;
    sqlite3_stmt *byCode = nullptr;

    explicit SqliteReaders(sqlite3 *db)
    {
        sqlite3_prepare_v2(db, "select sum(amount) from detail where bid = ? and side = 0 and costtype = ?", -1, &sum,
                           nullptr);
        sqlite3_prepare_v2(db,
                           "select dbid, dbitemid, code, amount, costtype from detail where bid = ? and side = 0 and costtype > 1",
                           -1, &rows, nullptr);
        sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and dbitemid = ? limit 1", -1, &byItem,
                           nullptr);
        sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and code = ? limit 1", -1, &byCode, nullptr);
    }
    ~SqliteReaders()
    {
        for (sqlite3_stmt *s : {sum, rows, byItem, byCode})
            sqlite3_finalize(s);
    }

    Figures read()
    {
        Figures f;
        for (int u = 0; u < kUnits; ++u) {
            for (int type = 1; type <= 5; ++type) {
                sqlite3_bind_int(sum, 1, kFirstUnit + u);
                sqlite3_bind_int(sum, 2, type);
                if (sqlite3_step(sum) == SQLITE_ROW)
                    f.sums[type == 1 ? 1 : type == 3 ? 3 : 2] += sqlite3_column_double(sum, 0);
                sqlite3_reset(sum);
            }
            sqlite3_bind_int(rows, 1, kFirstUnit + u);
            benchsqlite::readSplits(rows, {0, 1, 2, -1, 3, 4}, byItem, byCode, nullptr, f);
        }
        return f;
    }
};

void sqliteReaders(benchmark::State &state)
{
    SqliteReaders readers(sqlite().db);
    for (auto _ : state)
        benchmark::DoNotOptimize(readers.read());
}
BENCHMARK(sqliteReaders)->Name("sqlite:readers")->Unit(benchmark::kMillisecond);

// Per unit and side, the fee lines' bases: the sums by cost type the two summaries read.
double summaryBases(sqlite3_stmt *sums)
{
    double total = 0;
    for (int u = 0; u < kUnits; ++u)
        for (int side = 0; side < 2; ++side) {
            sqlite3_bind_int(sums, 1, kFirstUnit + u);
            sqlite3_bind_int(sums, 2, side);
            while (sqlite3_step(sums) == SQLITE_ROW)
                total += sqlite3_column_double(sums, 1);
            sqlite3_reset(sums);
        }
    return total;
}

sqlite3_stmt *summaryStatement()
{
    sqlite3_stmt *sums = nullptr;
    sqlite3_prepare_v2(sqlite().db, "select costtype, sum(amount) from detail where bid = ? and side = ? group by costtype",
                       -1, &sums, nullptr);
    return sums;
}

void sqliteSummaries(benchmark::State &state)
{
    sqlite3_stmt *sums = summaryStatement();
    for (auto _ : state)
        benchmark::DoNotOptimize(summaryBases(sums));
    sqlite3_finalize(sums);
}
BENCHMARK(sqliteSummaries)->Name("sqlite:summaries")->Unit(benchmark::kMillisecond);

// The deductible list over all units, per side: the distinct materials, each one's rate by item,
// else by code, and for the non-deductible ones the sum of their amounts.
void sqliteDeductible(benchmark::State &state)
{
    sqlite3 *db = sqlite().db;
    sqlite3_exec(db, "create index if not exists detail_material on detail(side, dbid, dbitemid, code, description)", nullptr,
                 nullptr, nullptr);
    sqlite3_stmt *materials = nullptr;
    sqlite3_stmt *byItem = nullptr;
    sqlite3_stmt *byCode = nullptr;
    sqlite3_stmt *sum = nullptr;
    sqlite3_prepare_v2(db, "select distinct dbid, dbitemid, code, description from detail where side = ? and costtype in (2, 4, 5)",
                       -1, &materials, nullptr);
    sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and dbitemid = ? limit 1", -1, &byItem, nullptr);
    sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and code = ? limit 1", -1, &byCode, nullptr);
    sqlite3_prepare_v2(db,
                       "select sum(amount) from detail where side = ? and dbid = ? and dbitemid = ? and code = ? and description = ?",
                       -1, &sum, nullptr);
    int count = 0;
    for (auto _ : state) {
        double listed = 0;
        count = 0;
        for (int side = 0; side < 2; ++side) {
            sqlite3_bind_int(materials, 1, side);
            while (sqlite3_step(materials) == SQLITE_ROW) {
                double rate = 0;
                bool deductible = true;
                sqlite3_bind_int(byItem, 1, sqlite3_column_int(materials, 0));
                sqlite3_bind_int(byItem, 2, sqlite3_column_int(materials, 1));
                if (!benchsqlite::lookupRate(byItem, &rate, &deductible)) {
                    sqlite3_bind_int(byCode, 1, sqlite3_column_int(materials, 0));
                    sqlite3_bind_text(byCode, 2, reinterpret_cast<const char *>(sqlite3_column_text(materials, 2)), -1,
                                      SQLITE_TRANSIENT);
                    benchsqlite::lookupRate(byCode, &rate, &deductible);
                }
                if (deductible)
                    continue;
                sqlite3_bind_int(sum, 1, side);
                sqlite3_bind_int(sum, 2, sqlite3_column_int(materials, 0));
                sqlite3_bind_int(sum, 3, sqlite3_column_int(materials, 1));
                sqlite3_bind_text(sum, 4, reinterpret_cast<const char *>(sqlite3_column_text(materials, 2)), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(sum, 5, reinterpret_cast<const char *>(sqlite3_column_text(materials, 3)), -1, SQLITE_TRANSIENT);
                if (sqlite3_step(sum) == SQLITE_ROW)
                    listed += sqlite3_column_double(sum, 0) / (rate + 1);
                ++count;
                sqlite3_reset(sum);
            }
            sqlite3_reset(materials);
        }
        benchmark::DoNotOptimize(listed);
    }
    for (sqlite3_stmt *s : {materials, byItem, byCode, sum})
        sqlite3_finalize(s);
    if (count != conversion().nonDeductible)
        state.SkipWithError(QStringLiteral("the list has %1 rows, the engine's %2").arg(count).arg(conversion().nonDeductible).toUtf8().constData());
}
BENCHMARK(sqliteDeductible)->Name("sqlite:deductible")->Unit(benchmark::kMillisecond);

void checkSameFigures()
{
    const Conversion &c = conversion();
    if (!c.failure.isEmpty())
        return; // the engine's phases report the failure
    const Figures &engine = c.figures;
    const Figures peer = SqliteReaders(sqlite().db).read();
    int peerRows = 0;
    double peerAmount = 0;
    sqlite3_stmt *all = nullptr;
    sqlite3_prepare_v2(sqlite().db, "select count(*), sum(amount) from detail", -1, &all, nullptr);
    if (sqlite3_step(all) == SQLITE_ROW) {
        peerRows = sqlite3_column_int(all, 0);
        peerAmount = sqlite3_column_double(all, 1);
    }
    sqlite3_finalize(all);
    sqlite3_stmt *sums = summaryStatement();
    const double bases = summaryBases(sums);
    sqlite3_finalize(sums);
    benchratio::require(engine.detailRows == peerRows, "marketamounts: the engine wrote " +
                                                           std::to_string(engine.detailRows) + " detail rows, sqlite " +
                                                           std::to_string(peerRows));
    const struct {
        const char *what;
        double engine, sqlite;
    } figures[] = {{"marketamounts: detail amounts", engine.detailAmount, peerAmount},
                   {"summaries: bases by cost type", engine.detailAmount, bases},
                   {"readers: labour", engine.sums[1], peer.sums[1]},
                   {"readers: materials", engine.sums[2], peer.sums[2]},
                   {"readers: machines", engine.sums[3], peer.sums[3]},
                   {"readers: business-tax deductible materials", engine.businessSplit[0], peer.businessSplit[0]},
                   {"readers: business-tax non-deductible materials", engine.businessSplit[1], peer.businessSplit[1]},
                   {"readers: VAT deductible materials", engine.vatSplit[0], peer.vatSplit[0]},
                   {"readers: VAT non-deductible materials", engine.vatSplit[1], peer.vatSplit[1]},
                   {"readers: VAT machines", engine.vatMachines, peer.vatMachines}};
    benchratio::require(engine.sums[1] > 0, "readers: the engine read no labour");
    for (const auto &f : figures)
        benchratio::requireNear(f.what, f.engine, f.sqlite, "sqlite");
}
#endif

} // namespace

int main(int argc, char **argv)
{
#ifdef KTB_BENCH_SQLITE
    checkSameFigures();
#endif
    return benchratio::main(argc, argv);
}
