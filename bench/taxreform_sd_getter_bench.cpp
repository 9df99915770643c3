// The Shandong ratio getter over 500 unit projects, a dictionary of 50 trade summaries and rate
// files of 2,000 rows each, beside the same walk over the rows loaded once into a QHash by
// parent id, writing the same rows. Both sides' rows are held to the rows worked out from the
// rate files as they are described.
#include "benchratio.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QVector>

namespace {

// Takes every Qt message and drops it, so logging neither mixes with the benchmark's output nor
// costs console time. The fixture reports a failed write with fprintf, which does not pass through
// here.
void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void ensureApplication()
{
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so all
    // three are static. The application itself is left alive until the process ends.
    static int argc = 1;
    static char arg0[] = "bench_taxreform_sd_getter";
    static char *argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    qInstallMessageHandler(quietMessages);
}

constexpr int kUnits = 500;
constexpr int kTrades = 50;
// Rows in each rate file. kRows / kTrades must leave at least nine rows a trade: three fixed rows
// and the leaves 0 to 5, since the largest choice used is 5.
constexpr int kRows = 2000;

// 50 level-0 rows, one per trade; under each a level-2 row and a level-1 row with leaves for
// the choices 0..; together kRows rows.
QString flbRows()
{
    QStringList rows;
    // Ids run on from 1 without gaps, each parent ahead of its children. Trade 0 gets top 1,
    // level-2 row 2, level-1 row 3 and leaves 4 to 40; trade 1 starts at 41.
    int id = 1;
    const int perTrade = kRows / kTrades; // 40: the top, a level-2 row, a level-1 row, 37 leaves
    for (int t = 0; t < kTrades; ++t) {
        const int top = id++;
        rows << QStringLiteral("[%1, null, 0, \"%2\", \"\", 0]").arg(top).arg(1000 + t);
        rows << QStringLiteral("[%1, %2, 2, \"\", \"gf%3\", 1.5]").arg(id++).arg(top).arg(t);
        const int level1 = id++;
        rows << QStringLiteral("[%1, %2, 1, \"\", \"glf%3\", 0]").arg(level1).arg(top).arg(t);
        // A leaf has a null Group and carries its choice number in ZYDM. Its value is a multiple
        // of 0.25, which a float holds exactly, so the peer's passage through float does not alter
        // it: choice 5 gives 1.25.
        for (int c = 0; c < perTrade - 3; ++c)
            rows << QStringLiteral("[%1, %2, null, \"%3\", \"\", %4]").arg(id++).arg(level1).arg(c).arg(c * 0.25);
    }
    return rows.join(QLatin1Char(','));
}

QString description()
{
    QStringList trades;
    for (int t = 0; t < kTrades; ++t)
        trades << QStringLiteral("[%1]").arg(1000 + t);
    const QString flb = QStringLiteral(R"({"databases": [{"name": "DB", "tables": [{"name": "FLB", "fields": [
      {"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "type": "integer"}, {"name": "Group", "type": "integer"},
      {"name": "ZYDM", "type": "string"}, {"name": "FYDM", "type": "string"}, {"name": "Value", "type": "double"}],
      "columns": ["FLBID", "FLBPID", "Group", "ZYDM", "FYDM", "Value"], "rows": [%1]}]}]})")
                            .arg(flbRows());
    // One model serves all three rate files, so their rows are identical and only the choice and
    // the units walked tell their results apart. The two-argument arg() fills both markers in one
    // pass and does not search the inserted text for further markers.
    return QStringLiteral(R"({"models": {"rs": {"databases": [{"name": "DB", "tables": [
      {"name": "TradeRate", "fields": [{"name": "TradeRateID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
        {"name": "TradeID", "type": "integer"}, {"name": "TradeName", "type": "string", "unicode": true},
        {"name": "RateCode", "type": "string"}, {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "TradeSummaryDict", "fields": [{"name": "TradeSummaryDictID", "kind": "key"},
        {"name": "TradeSummaryID", "type": "integer"}], "columns": ["TradeSummaryID"], "rows": [%1]}]}]},
      "flb": %2},
      "outputs": [{"path": "SD/RegionalSpecial.KTB", "model": "rs"}, {"path": "SD/Rate_CSF.KTB", "model": "flb"},
        {"path": "SD/Rate_GF.KTB", "model": "flb"}, {"path": "SD/Rate_GLFLY.KTB", "model": "flb"}]})")
        .arg(trades.join(QLatin1Char(',')), flb);
}

// The project both benchmarks work on. Members are destroyed in reverse order, so project goes
// before the application folder it was loaded from; keep app declared first.
struct SdSetUp {
    ktaxreform::ApplicationFolder app;
    YGZProject project;

    SdSetUp()
    {
        ensureApplication();
        if (!app.write(description()))
            std::fprintf(stderr, "no fixture: %s\n", qPrintable(app.error()));
        YGZProject::setApplicationFolder(app.path());
        project.setFiles({app.path() + QStringLiteral("/bench.KCE5")});
        project.prepareWorkFolder();
        project.loadProvinceConfig(app.path() + QStringLiteral("/SD/"));
        const KTBTable nodes = project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        for (int i = 0; i < kUnits; ++i) {
            const KTBRecord r = nodes.newRecord();
            r.setAsInteger(QStringLiteral("BidNodeID"), 10 + i);
            r.setAsInteger(QStringLiteral("NodeType"), 2);
            // Trades repeat every 50 units: unit 0 and unit 50 both get 1000, and unit 73 (node
            // 83) gets 1023. expectedRows relies on the same formula and on node ids starting at
            // 10.
            r.setAsInteger(QStringLiteral("BQTradeSummaryID"), 1000 + i % kTrades);
            nodes.append(r);
        }
    }
    // Empties just the two tables a run writes; the nodes and the trade dictionary stay as input
    // for the next run. Without it the rows of successive runs would pile up and the digests would
    // no longer match.
    void clearRows()
    {
        project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("ProjectRate")).clear();
        project.regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate")).clear();
    }
};

SdSetUp &setUp()
{
    // Built on the first call, which both benchmarks make ahead of their timed loop, so the set-up
    // is not measured.
    static SdSetUp s;
    return s;
}

void engineRun(SdSetUp &s)
{
    YGZSDRatioGetter getter;
    getter.setProject(&s.project);
    // The two choices are those in qhashRun's steps, 3 for Rate_GLFLY.KTB and 5 for Rate_CSF.KTB.
    // Change them together with the steps and with the values 0.75 and 1.25 in expectedRows.
    getter.getRatios(3, 5);
}

// Declared ahead because both benchmarks call it, while its body needs the row helpers defined
// further down.
void keepRows(const char *side, SdSetUp &s);

void engineSdGetter(benchmark::State &state)
{
    SdSetUp &s = setUp();
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing before the run rather than after it leaves the last run's rows in the tables
        // for keepRows.
        s.clearRows();
        state.ResumeTiming();
        engineRun(s);
    }
    keepRows("engine", s);
}
// A fixed count of three keeps the library from choosing its own number of iterations. Each run is
// long: it has to write 52,000 rows to each of the two tables.
BENCHMARK(engineSdGetter)->Name("engine:sdgetter")->Unit(benchmark::kMillisecond)->Iterations(3);

struct PlainRow {
    int id, group;
    // For a top row zydm holds trade codes, for a leaf the choice number; fydm is the rate code
    // that gets written.
    QString zydm, fydm;
    float value;
};

// The same walk: every file's rows read once into a QHash by parent id, then the same writes.
void qhashRun(SdSetUp &s)
{
    {
        const KTBModel ygz = s.project.ygzModel();
        const KTBModel rs = s.project.regionalSpecialModel();
        const KTBTable projectRate = ygz.findTable(QStringLiteral("DB"), QStringLiteral("ProjectRate"));
        const KTBTable tradeRate = rs.findTable(QStringLiteral("DB"), QStringLiteral("TradeRate"));
        const KTBTable nodes = ygz.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        QVector<QPair<int, int>> units;
        for (int i = 0; i < nodes.recordCount(); ++i)
            if (nodes.records(i).asInteger(QStringLiteral("NodeType")) == 2)
                units << qMakePair(nodes.records(i).asInteger(QStringLiteral("BidNodeID")),
                                   nodes.records(i).asInteger(QStringLiteral("BQTradeSummaryID")));
        QList<int> dict;
        const KTBTable trades = rs.findTable(QStringLiteral("DB"), QStringLiteral("TradeSummaryDict"));
        for (int i = 0; i < trades.recordCount(); ++i)
            dict << trades.records(i).asInteger(QStringLiteral("TradeSummaryID"));
        // Appends one row to each table without looking for an existing one. Repeats are therefore
        // kept: node 10 gets gf0 three times, once from each file, and expectedRows counts them
        // the same way.
        auto write = [&](const QString &code, int bid, int trade, float rate) {
            const KTBRecord p = projectRate.newRecord();
            p.setAsInteger(QStringLiteral("BidNodeID"), bid);
            p.setAsString(QStringLiteral("RateCode"), code);
            p.setAsFloat(QStringLiteral("RateYYS"), 0.0);
            p.setAsFloat(QStringLiteral("RateZZS"), double(rate));
            projectRate.append(p);
            const KTBRecord t = tradeRate.newRecord();
            t.setAsInteger(QStringLiteral("BidNodeID"), bid);
            t.setAsString(QStringLiteral("TradeName"), QString());
            t.setAsInteger(QStringLiteral("TradeID"), trade);
            t.setAsString(QStringLiteral("RateCode"), code);
            t.setAsFloat(QStringLiteral("RateYYS"), 0.0);
            t.setAsFloat(QStringLiteral("RateZZS"), double(rate));
            tradeRate.append(t);
        };
        // The choice picks the leaf under a level-1 row. byDictionary pairs every unit with every
        // trade of the dictionary instead of with the unit's own trade.
        const struct {
            const char *file;
            int choice;
            bool byDictionary;
        } steps[] = {{"Rate_CSF.KTB", 5, false}, {"Rate_GF.KTB", 0, false}, {"Rate_GLFLY.KTB", 3, true}};
        for (const auto &step : steps) {
            KTBModel file;
            // Loading happens inside the timed run, so reading the files is part of the peer's
            // figure. A file that fails to load is skipped, and its missing rows then show up as a
            // different digest.
            if (!loadModelFile(file, s.project.provinceConfigFolder() + QString::fromLatin1(step.file), true))
                continue;
            const KTBTable flb = file.findTable(QStringLiteral("DB"), QStringLiteral("FLB"));
            QVector<PlainRow> rows;
            QHash<int, QVector<int>> byParent;
            QHash<QString, int> top;
            for (int i = 0; i < flb.recordCount(); ++i) {
                const KTBRecord r = flb.records(i);
                // A null Group becomes -1, which keeps leaves apart from the groups 0, 1 and 2
                // tested below.
                PlainRow row{r.asInteger(QStringLiteral("FLBID")),
                             r.isNull(QStringLiteral("Group")) ? -1 : r.asInteger(QStringLiteral("Group")),
                             r.asString(QStringLiteral("ZYDM")), r.asString(QStringLiteral("FYDM")),
                             float(r.asFloat(QStringLiteral("Value")))};
                // The hash stores positions in rows, not ids. That holds because every record is
                // appended exactly once and in order, so record i is rows[i]; skipping a record
                // here would break the lookup.
                if (!r.isNull(QStringLiteral("FLBPID")))
                    byParent[r.asInteger(QStringLiteral("FLBPID"))] << i;
                // A top row may list several trades separated by commas, and each one leads to it.
                // When a trade occurs twice, the first row wins.
                if (row.group == 0)
                    for (const QString &part : row.zydm.split(QLatin1Char(',')))
                        if (!top.contains(part))
                            top.insert(part, row.id);
                rows << row;
            }
            const QString wanted = QString::number(step.choice);
            // Writes the rates of one trade for one unit, or nothing if the trade has no top row.
            // For trade 1000 and choice 5, top 1 has children 2 and 3: row 2 writes gf0 with its
            // own 1.5, while row 3 writes glf0 with the 1.25 of its leaf 9, whose ZYDM is "5".
            auto walk = [&](int bid, int trade) {
                const int t = top.value(QString::number(trade), -1);
                if (t < 0)
                    return;
                for (int b : byParent.value(t)) {
                    if (rows[b].group == 2)
                        write(rows[b].fydm, bid, trade, rows[b].value);
                    else if (rows[b].group == 1)
                        for (int c : byParent.value(rows[b].id))
                            if (rows[c].zydm == wanted)
                                write(rows[b].fydm, bid, trade, rows[c].value);
                }
            };
            if (step.byDictionary) {
                // 50 trades by 500 units make 25,000 walks of two rows each, against 500 walks for
                // each of the other files. This step therefore dominates the run.
                for (int trade : dict)
                    for (const auto &unit : units)
                        walk(unit.first, trade);
            } else {
                for (const auto &unit : units)
                    walk(unit.first, unit.second);
            }
        }
    }
}

void qhashSdGetter(benchmark::State &state)
{
    SdSetUp &s = setUp();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearRows();
        state.ResumeTiming();
        qhashRun(s);
    }
    keepRows("qhash", s);
}
BENCHMARK(qhashSdGetter)->Name("qhash:sdgetter")->Unit(benchmark::kMillisecond)->Iterations(3);

// Every written row as text, sorted, so that the two sides' rows compare whatever their order.
QStringList rowTexts(const KTBTable &table, const QStringList &fields)
{
    QStringList rows;
    for (int i = 0; i < table.recordCount(); ++i) {
        QStringList values;
        // The order of the fields fixes the layout of the text, which expectedRows spells out by
        // hand; change both together.
        for (const QString &field : fields)
            values << table.records(i).asString(field);
        rows << values.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

QPair<QStringList, QStringList> writtenRows(SdSetUp &s)
{
    const QStringList rate{QStringLiteral("BidNodeID"), QStringLiteral("RateCode"), QStringLiteral("RateYYS"),
                           QStringLiteral("RateZZS")};
    return {rowTexts(s.project.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("ProjectRate")), rate),
            rowTexts(s.project.regionalSpecialModel().findTable(QStringLiteral("DB"), QStringLiteral("TradeRate")),
                     rate + QStringList{QStringLiteral("TradeID"), QStringLiteral("TradeName")})};
}

// Sorted rows as one digest.
std::string rowsDigest(const QStringList &texts)
{
    benchratio::Digest d;
    // The count goes in ahead of the texts. The digest depends on order, so callers must pass the
    // rows sorted.
    d.integer(texts.size());
    for (const QString &t : texts)
        d.text(t.toStdString());
    return d.hex();
}

// Every row the side's last timed run wrote, each value as stored; the rows are cleared for the
// next side.
void keepRows(const char *side, SdSetUp &s)
{
    const auto rows = writtenRows(s);
    s.clearRows();
    // An engine run that wrote nothing gets its own message here instead of just a differing
    // digest.
    if (std::string(side) == "engine")
        benchratio::require(!rows.first.isEmpty(), "sdgetter: the engine wrote no project rates");
    benchratio::agree(side, "sdgetter: project rates", rowsDigest(rows.first));
    benchratio::agree(side, "sdgetter: trade rates", rowsDigest(rows.second));
}

// The rows both sides must write, worked out from the rate files as described: unit u (node
// 10 + u) of trade summary 1000 + t (t = u % 50) takes from the tree of its trade the level-2
// row gf<t> (1.5) and the level-1 row glf<t> at the leaf chosen, 0.25 a step: the safety file at
// choice 5 (1.25) and the fee file at choice 0 (0); the overhead file at choice 3 (0.75) takes
// both rows of every trade of the dictionary for every unit. The business-tax rate is 0.
std::pair<std::string, std::string> expectedRows()
{
    QStringList project, trade;
    const auto row = [&](int bid, int t, const char *code, const char *rate) {
        // Values are given as text, in the form asString returns them: unit 0 yields
        // "10|gf0|0|1.5". The trade row adds its TradeID and a last bar, after which TradeName
        // stands.
        const QString text = QStringLiteral("%1|%2%3|0|%4").arg(bid).arg(QLatin1String(code)).arg(t).arg(QLatin1String(rate));
        project << text;
        trade << text + QStringLiteral("|%1|").arg(1000 + t);
    };
    // The safety file and the fee file each give 1,000 rows and the dictionary loop below gives
    // 50,000, so each list holds 52,000.
    for (const char *choice : {"1.25", "0"})
        for (int u = 0; u < kUnits; ++u)
            row(10 + u, u % kTrades, "gf", "1.5"), row(10 + u, u % kTrades, "glf", choice);
    for (int t = 0; t < kTrades; ++t)
        for (int u = 0; u < kUnits; ++u)
            row(10 + u, t, "gf", "1.5"), row(10 + u, t, "glf", "0.75");
    project.sort(), trade.sort();
    return {rowsDigest(project), rowsDigest(trade)};
}

} // namespace

int main(int argc, char **argv)
{
    // The expectations are registered before the benchmarks run, under the same names keepRows
    // passes to agree.
    const auto rows = expectedRows();
    benchratio::expect("sdgetter: project rates", rows.first);
    benchratio::expect("sdgetter: trade rates", rows.second);
    return benchratio::main(argc, argv);
}
