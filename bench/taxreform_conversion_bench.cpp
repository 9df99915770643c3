// A whole Beijing conversion: "doUnzip" and "doYGZCalc" of the workflow manager over a generated
// pricing file of 20 unit projects with 5,000 resources each, timed by phase from the handler's
// step hook, beside the same lookups and sums as indexed SQLite queries. The table-macro tool runs
// once per unit as its own process; its time is reported apart ("engine:ledgertally", no peer).
// The tool is started through a wrapper that notes each start's unit file before it runs the
// tool, so that the check holds the conversion to one start of the tool for every unit.
// Outside the timing every figure each side computed is compared, at the cents the amounts are
// shown with, with the figures worked out by hand from the resources (whole yuan, each tax-excluded
// amount an exact fraction): every detail row of the market amounts, every unit's amounts and
// splits of both readers, every unit's sums by cost type of the summaries' bases, every row of the
// non-deductible list, every unit's fee lines (the engine's); the unzipped files' bytes against
// unzip's.
#include "benchratio.h"
#include "benchunzip.h"
#include "core/ygzproject.h"
#include "core/ygzworkflowmanager.h"
#include "core/yprojecthandler.h"
#include "global/kglobalvars.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

// Cents of num / den (num >= 0, den > 0), the half away from zero.
long long centsOf(long long num, long long den) { return (200 * num + den) / (2 * den); }

// A stored amount to the cent, as the digests below take it.
long long centsOfFigure(double value) { return std::llround(value * 100); }

// One detail row: its side, code and amount.
void addDetail(benchratio::Bag &bag, int side, const QString &code, long long cents)
{
    benchratio::Digest d;
    d.integer(side).text(code.toStdString()).integer(cents);
    bag.add(d);
}

// One non-deductible material of the list: its side, code, amount tax included and excluded.
void addListed(benchratio::Bag &bag, int side, const QString &code, long long sales, long long added)
{
    benchratio::Digest d;
    d.integer(side).text(code.toStdString()).integer(sales).integer(added);
    bag.add(d);
}

// One unit's figures of both readers, in cents: labour, materials, machines of the bills; the
// materials tax included, deductible and not; tax excluded, deductible and not; machines tax
// excluded.
using UnitFigures = std::array<long long, 8>;

std::string unitsDigest(const std::vector<UnitFigures> &units)
{
    benchratio::Bag bag;
    for (const UnitFigures &u : units) {
        benchratio::Digest d;
        for (long long c : u)
            d.integer(c);
        bag.add(d);
    }
    return bag.hex();
}

// The rate of resource i's lookups: by item, by code, else 17 % and deductible.
void rateOf(int i, long long *percent, bool *deductible)
{
    const bool found = resourceOf(i).costType != 1 && (hasItemRate(i) || hasCodeRate(i));
    *percent = found ? (i % 2 ? 13 : 9) : 17;
    *deductible = found ? i % 2 == 0 : true;
}

// A side's (0 the bills, 1 the measures) quantity of resource i, 0 where the market amounts leave it out.
long long quantityOf(int i, int side)
{
    const Resource r = resourceOf(i);
    if (r.listed || r.delta)
        return 0;
    return side == 0 ? 1 + i % 7 : i % 3;
}

long long amountOf(int i, int side) { return (10 + i % 100) * quantityOf(i, side); }

// Everything by hand: each unit holds the same resources.
struct ByHand {
    benchratio::Bag details;
    UnitFigures unit{};
    std::map<std::array<int, 2>, long long> bases; // (side, cost type) -> whole yuan, per unit
    benchratio::Bag listed;
    std::string summaryLines; // one unit's fee lines: rate type, code, amount

    ByHand()
    {
        // Tax-excluded sums as exact fractions: whole yuan over 1.09, 1.13 and 1.17.
        long long excluded[3][3] = {}; // [deductible, not, machines][9 %, 13 %, 17 %]
        long long labour = 0, materials = 0, machines = 0, included[2] = {};
        for (int i = 0; i < kResources; ++i) {
            const int type = resourceOf(i).costType;
            for (int side = 0; side < 2; ++side)
                if (quantityOf(i, side) != 0)
                    bases[{side, type}] += amountOf(i, side);
            const long long a = amountOf(i, 0);
            long long percent;
            bool deductible;
            rateOf(i, &percent, &deductible);
            const int which = percent == 9 ? 0 : percent == 13 ? 1 : 2;
            if (type == 1)
                labour += a;
            else if (type == 3)
                machines += a, excluded[2][which] += a;
            else
                materials += a, included[deductible ? 0 : 1] += a, excluded[deductible ? 0 : 1][which] += a;
        }
        const auto centsExcluded = [](const long long sums[3]) {
            // 100 a / 109 + 100 b / 113 + 100 c / 117 over their common denominator.
            const long long num = 100 * (sums[0] * 113 * 117 + sums[1] * 109 * 117 + sums[2] * 109 * 113);
            return centsOf(num, 109LL * 113 * 117);
        };
        unit = {100 * labour, 100 * materials, 100 * machines, 100 * included[0], 100 * included[1],
                centsExcluded(excluded[0]), centsExcluded(excluded[1]), centsExcluded(excluded[2])};
        // The fee files' lines: RGF the labour, CLF the deductible materials (tax included for the
        // business tax, excluded for VAT), ZJF their sum, then the tax at 3.41 % (business tax) or
        // 9 % (VAT) of ZJF, and HJ ZJF with its tax. VAT's CLF is n / d yuan exactly.
        benchratio::Digest lines;
        const long long zjf = labour + included[0];
        lines.integer(0).text("RGF").integer(100 * labour).integer(0).text("CLF").integer(100 * included[0]);
        lines.integer(0).text("ZJF").integer(100 * zjf).integer(0).text("SJ").integer(centsOf(zjf * 341, 10000));
        lines.integer(0).text("HJ").integer(100 * zjf + centsOf(zjf * 341, 10000));
        const long long d = 109LL * 113 * 117;
        const long long n = 100 * (excluded[0][0] * 113 * 117 + excluded[0][1] * 109 * 117 + excluded[0][2] * 109 * 113);
        const long long zzjf = labour * d + n; // over d
        lines.integer(1).text("RGF").integer(100 * labour).integer(1).text("CLF").integer(centsOf(n, d));
        lines.integer(1).text("ZJF").integer(centsOf(zzjf, d)).integer(1).text("XX").integer(centsOf(9 * zzjf, 100 * d));
        lines.integer(1).text("HJ").integer(centsOf(109 * zzjf, 100 * d));
        summaryLines = lines.hex();
        for (int u = 0; u < kUnits; ++u)
            for (int side = 0; side < 2; ++side)
                for (int i = 0; i < kResources; ++i)
                    if (quantityOf(i, side) != 0)
                        addDetail(details, side, resourceOf(i).code, 100 * amountOf(i, side));
        for (int side = 0; side < 2; ++side)
            for (int i = 0; i < kResources; ++i) {
                const int type = resourceOf(i).costType;
                long long percent;
                bool deductible;
                rateOf(i, &percent, &deductible);
                if (quantityOf(i, side) == 0 || deductible || !(type == 2 || type == 4 || type == 5))
                    continue;
                const long long sales = kUnits * amountOf(i, side);
                addListed(listed, side, resourceOf(i).code, 100 * sales, centsOf(100 * sales, 100 + percent));
            }
    }

    std::string units() const { return unitsDigest(std::vector<UnitFigures>(size_t(kUnits), unit)); }
    std::string summaries() const
    {
        benchratio::Bag bag;
        for (int u = 0; u < kUnits; ++u) {
            benchratio::Digest d;
            d.text(summaryLines);
            bag.add(d);
        }
        return bag.hex();
    }
    std::string unitBases() const
    {
        benchratio::Digest d;
        for (int u = 0; u < kUnits; ++u)
            for (const auto &b : bases)
                d.integer(b.first[0]).integer(b.first[1]).integer(100 * b.second);
        return d.hex();
    }
};

const ByHand &byHand()
{
    static const ByHand b;
    return b;
}

// The files of a folder in the archive's order (the bid, then the units), their bytes as one.
std::string unzippedDigest(const QString &folder)
{
    std::map<QString, QString> paths;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        paths[it.fileName()] = path;
    }
    QByteArray all;
    QStringList names{QStringLiteral("Bid.KTB")};
    for (int u = 0; u < kUnits; ++u)
        names << QStringLiteral("KCE_%1.KTB").arg(kFirstUnit + u);
    for (const QString &name : names) {
        QFile file(paths.count(name) ? paths[name] : QString());
        if (!file.open(QIODevice::ReadOnly))
            return "no file " + name.toStdString();
        all += file.readAll();
    }
    benchratio::Digest digest;
    digest.text(all.toStdString());
    return digest.hex();
}

struct Conversion {
    ktaxreform::ApplicationFolder app;
    std::map<std::string, std::string> results; // case -> what the engine's run left
    std::map<std::string, double> seconds; // phase -> wall time of one conversion
    int converted = 0;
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
        if (!noteToolStarts()) {
            failure = QStringLiteral("cannot put the wrapper in front of the table-macro tool");
            return;
        }
        YGZProject::setApplicationFolder(app.path());
        g_mapProjCity.insert(QStringLiteral("bj"), QStringLiteral("北京"));
        run();
        g_mapProjCity.remove(QStringLiteral("bj"));
    }

    QString startsFile() const { return app.path() + QStringLiteral("/ledgertally.starts"); }

    // The tool as the conversion starts it: a wrapper that notes the unit file it is given and
    // runs the tool with the same arguments.
    bool noteToolStarts()
    {
        const QString tool = app.path() + QStringLiteral("/LedgerTally"), real = tool + QStringLiteral(".real");
        if (!QFile::rename(tool, real))
            return false;
        QFile wrapper(tool);
        if (!wrapper.open(QIODevice::WriteOnly))
            return false;
        wrapper.write("#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + startsFile().toUtf8() + "'\nexec '" + real.toUtf8() + "' \"$@\"\n");
        wrapper.close();
        return wrapper.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The unit files the tool was started for, each once: their count and the files' names.
    std::string toolStarts() const
    {
        QFile file(startsFile());
        if (!file.open(QIODevice::ReadOnly))
            return "the table-macro tool never started";
        QStringList names;
        for (const QByteArray &line : file.readAll().split('\n'))
            if (!line.isEmpty())
                names << QFileInfo(QString::fromUtf8(line)).fileName();
        const int all = names.size();
        names.removeDuplicates();
        return std::to_string(all) + " starts, " + std::to_string(names.size()) + " unit files";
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
        results["unzip: bytes"] = unzippedDigest(project.workFolder());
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
        results["ledgertally: starts"] = toolStarts();
        if (!current.empty())
            seconds[current] += std::chrono::duration<double>(Clock::now() - start).count();
        const KTBTable sales = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("SalesTax"));
        converted = sales.isNull() ? 0 : sales.recordCount();
        const KTBModel ygz = project.ygzModel();
        // Every detail row of both sides.
        benchratio::Bag details;
        for (int side = 0; side < 2; ++side) {
            const KTBTable rows = ygz.findTable(QStringLiteral("DB"), QString::fromLatin1(side ? "CSXM_LMMDetail" : "FBFX_LMMDetail"));
            for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i) {
                const KTBRecord r = rows.records(i);
                addDetail(details, side, r.asString(QStringLiteral("Code")), centsOfFigure(r.asFloat(QStringLiteral("MarketAmount"))));
            }
        }
        results["marketamounts: detail rows"] = details.hex();
        // Every unit's row of both readers, matched by its node.
        const KTBTable added = ygz.findTable(QStringLiteral("DB"), QStringLiteral("AddedTax"));
        std::map<int, KTBRecord> addedOf;
        for (int i = 0; !added.isNull() && i < added.recordCount(); ++i)
            addedOf[added.records(i).asInteger(QStringLiteral("BidNodeID"))] = added.records(i);
        std::vector<UnitFigures> units;
        for (int i = 0; !sales.isNull() && i < sales.recordCount(); ++i) {
            const KTBRecord s = sales.records(i);
            const auto found = addedOf.find(s.asInteger(QStringLiteral("BidNodeID")));
            const KTBRecord a = found == addedOf.end() ? KTBRecord() : found->second;
            const auto cents = [](const KTBRecord &r, const char *name) {
                return r.isNull() ? -1 : centsOfFigure(r.asFloat(QString::fromLatin1(name)));
            };
            units.push_back({cents(s, "LaborAmount_Fbfx"), cents(s, "MaterialAmount_Fbfx"), cents(s, "MachineAmount_Fbfx"),
                             cents(s, "MaterialAmount_Fbfx_Deductible"), cents(s, "MaterialAmount_Fbfx_NoDeductible"),
                             cents(a, "MaterialAmount_Fbfx_Deductible"), cents(a, "MaterialAmount_Fbfx_NoDeductible"),
                             cents(a, "MachineAmount_Fbfx")});
        }
        results["readers: units"] = unitsDigest(units);
        // Every row of the non-deductible list.
        const KTBTable listed = ygz.findTable(QStringLiteral("DB"), QStringLiteral("InputAnalysisNoDeductible"));
        benchratio::Bag list;
        for (int i = 0; !listed.isNull() && i < listed.recordCount(); ++i) {
            const KTBRecord r = listed.records(i);
            addListed(list, r.asInteger(QStringLiteral("CLLY")), r.asString(QStringLiteral("Code")),
                      centsOfFigure(r.asFloat(QStringLiteral("Amount_Sales"))), centsOfFigure(r.asFloat(QStringLiteral("Amount_Added"))));
        }
        results["deductible: list"] = list.hex();
        // Every unit's fee lines in their order.
        const KTBTable lines = ygz.findTable(QStringLiteral("DB"), QStringLiteral("Summary"));
        std::map<int, benchratio::Digest> linesOf;
        for (int i = 0; !lines.isNull() && i < lines.recordCount(); ++i) {
            const KTBRecord r = lines.records(i);
            linesOf[r.asInteger(QStringLiteral("BidNodeID"))]
                .integer(r.asInteger(QStringLiteral("RateType")))
                .text(r.asString(QStringLiteral("CostCode")).toStdString())
                .integer(centsOfFigure(r.asFloat(QStringLiteral("Amount"))));
        }
        benchratio::Bag unitLines;
        for (const auto &unit : linesOf) {
            benchratio::Digest d;
            d.text(unit.second.hex());
            unitLines.add(d);
        }
        results["summaries: lines"] = unitLines.hex();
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
    // What the run left of the phase's work.
    const std::string prefix = std::string(phase) + ":";
    for (const auto &r : c.results)
        if (r.first.compare(0, prefix.size(), prefix) == 0)
            benchratio::agree("engine", r.first, r.second);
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

// unzip writes the files' bytes into one file, in the archive's order.
void unzipUnzip(benchmark::State &state)
{
    benchunzip::timeUnzip(state, conversion().app.path() + QStringLiteral("/bj20.KCE5"),
                          conversion().app.path() + QStringLiteral("/unzipped"));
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
    // Every detail row the last timed run wrote.
    benchratio::Bag details;
    sqlite3_stmt *rows = nullptr;
    sqlite3_prepare_v2(s.db, "select side, code, amount from detail", -1, &rows, nullptr);
    while (sqlite3_step(rows) == SQLITE_ROW)
        addDetail(details, sqlite3_column_int(rows, 0), QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(rows, 1))),
                  centsOfFigure(sqlite3_column_double(rows, 2)));
    sqlite3_finalize(rows);
    benchratio::agree("sqlite", "marketamounts: detail rows", details.hex());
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

    // One unit's figures of both readers.
    struct Figures {
        double sums[4] = {}; // labour, materials (cost types 2, 4, 5), machines of the bills
        double businessSplit[2] = {}; // materials, tax included: deductible, not
        double vatSplit[2] = {};      // materials, tax excluded
        double vatMachines = 0;
    };

    void read(std::vector<Figures> &units)
    {
        units.assign(size_t(kUnits), Figures());
        for (int u = 0; u < kUnits; ++u) {
            Figures &f = units[size_t(u)];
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
    }
};

void sqliteReaders(benchmark::State &state)
{
    SqliteReaders readers(sqlite().db);
    std::vector<SqliteReaders::Figures> units;
    for (auto _ : state) {
        readers.read(units);
        benchmark::DoNotOptimize(units.data());
    }
    // Every unit's figures of the last timed run.
    std::vector<UnitFigures> cents;
    for (const SqliteReaders::Figures &f : units)
        cents.push_back({centsOfFigure(f.sums[1]), centsOfFigure(f.sums[2]), centsOfFigure(f.sums[3]),
                         centsOfFigure(f.businessSplit[0]), centsOfFigure(f.businessSplit[1]), centsOfFigure(f.vatSplit[0]),
                         centsOfFigure(f.vatSplit[1]), centsOfFigure(f.vatMachines)});
    benchratio::agree("sqlite", "readers: units", unitsDigest(cents));
}
BENCHMARK(sqliteReaders)->Name("sqlite:readers")->Unit(benchmark::kMillisecond);

// Per unit and side, the fee lines' bases: the sums by cost type the two summaries read, each
// kept in its slot.
struct Base {
    int side, costType;
    double sum;
};

void summaryBases(sqlite3_stmt *sums, std::vector<Base> &bases)
{
    size_t at = 0;
    for (int u = 0; u < kUnits; ++u)
        for (int side = 0; side < 2; ++side) {
            sqlite3_bind_int(sums, 1, kFirstUnit + u);
            sqlite3_bind_int(sums, 2, side);
            while (sqlite3_step(sums) == SQLITE_ROW) {
                if (at == bases.size())
                    bases.emplace_back();
                bases[at++] = {side, sqlite3_column_int(sums, 0), sqlite3_column_double(sums, 1)};
            }
            sqlite3_reset(sums);
        }
    bases.resize(at);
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
    std::vector<Base> bases;
    for (auto _ : state) {
        summaryBases(sums, bases);
        benchmark::DoNotOptimize(bases.data());
    }
    sqlite3_finalize(sums);
    // Every base of the last timed run, in the order read.
    benchratio::Digest d;
    for (const Base &b : bases)
        d.integer(b.side).integer(b.costType).integer(centsOfFigure(b.sum));
    benchratio::agree("sqlite", "summaries: bases", d.hex());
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
    // Each listed material of the last timed run in its slot: side, code, amount, tax excluded.
    struct Listed {
        int side;
        QByteArray code;
        double sales, added;
    };
    std::vector<Listed> list;
    size_t count = 0;
    for (auto _ : state) {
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
                if (count == list.size())
                    list.emplace_back();
                Listed &row = list[count++];
                row.side = side;
                row.code = reinterpret_cast<const char *>(sqlite3_column_text(materials, 2));
                row.sales = sqlite3_step(sum) == SQLITE_ROW ? sqlite3_column_double(sum, 0) : 0;
                row.added = row.sales / (rate + 1);
                sqlite3_reset(sum);
            }
            sqlite3_reset(materials);
        }
        benchmark::DoNotOptimize(list.data());
    }
    for (sqlite3_stmt *s : {materials, byItem, byCode, sum})
        sqlite3_finalize(s);
    list.resize(count);
    benchratio::Bag bag;
    for (const Listed &row : list)
        addListed(bag, row.side, QString::fromUtf8(row.code), centsOfFigure(row.sales), centsOfFigure(row.added));
    benchratio::agree("sqlite", "deductible: list", bag.hex());
}
BENCHMARK(sqliteDeductible)->Name("sqlite:deductible")->Unit(benchmark::kMillisecond);

#endif

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("marketamounts: detail rows", byHand().details.hex());
    benchratio::expect("readers: units", byHand().units());
    benchratio::expect("summaries: bases", byHand().unitBases());
    benchratio::expect("summaries: lines", byHand().summaries());
    benchratio::expect("deductible: list", byHand().listed.hex());
    benchratio::expect("ledgertally: starts", std::to_string(kUnits) + " starts, " + std::to_string(kUnits) + " unit files");
    return benchratio::main(argc, argv);
}
