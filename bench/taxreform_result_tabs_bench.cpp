// The cost-summary and cost-change tabs of a report-defined province: setProject and toJson of
// both over 10, 100 and 500 unit projects with 50 fee-summary lines per unit and rate type, each
// report expression in its own sandbox over the unit's lines; beside the same line sums from one
// indexed SQLite query per unit and rate type and the same expressions in one reused script engine.
#include "benchratio.h"
#include "core/ygzproject.h"
#include "ktaxreformfixtures.h"
#include "result/tabzjbf.h"
#include "result/tabzjhz.h"
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScriptEngine>
#include <cmath>
#include <map>
#include <memory>
#ifdef KTB_BENCH_SQLITE
#include <sqlite3.h>
#endif

namespace {

constexpr int kLines = 50;
constexpr int kChangeRows = 10;
constexpr int kArea = 1000;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

QString codeOf(int line) { return line == 0 ? QStringLiteral("HJ") : line == 1 ? QStringLiteral("CJ") : line == 2 ? QStringLiteral("JX") : QStringLiteral("C%1").arg(line); }
// Whole yuan, so every figure the tabs derive is an exact fraction.
qint64 wholeAmountOf(int unit, int rateType, int line) { return 1000 + unit * 3 + line * 7 + rateType * 11; }
double amountOf(int unit, int rateType, int line) { return double(wholeAmountOf(unit, rateType, line)); }

const QStringList &summaryExpressions()
{
    static const QStringList e{QStringLiteral("HJ"), QStringLiteral("HJ"), QStringLiteral("CJ/HJ"), QStringLiteral("JX/CJ")};
    return e;
}

QString changeExpression(int row) { return QStringLiteral("C%1 + C%2 * 2").arg(3 + row).arg(20 + row); }

QString item(const QString &text)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"eType", 0}, {"nAlign", 0}, {"strFormat", ""}, {"strText", text}}).toJson(QJsonDocument::Compact));
}

QString reportDescription()
{
    const auto textField = [](const char *name) { return QJsonObject{{"name", name}, {"type", "text"}}; };
    QJsonArray zjbfRows;
    for (int r = 0; r < kChangeRows; ++r)
        zjbfRows.append(QJsonArray{item(QString::number(r + 1)), item(QStringLiteral("行%1").arg(r)), item(changeExpression(r))});
    const QStringList &e = summaryExpressions();
    const QJsonObject zjhz{{"name", "ZJHZ"},
                           {"fields", QJsonArray{QJsonObject{{"name", "ID"}, {"kind", "key"}}, textField("YYSX"), textField("ZZSX"),
                                                 textField("YYSCJZB"), textField("ZZSZHSL")}},
                           {"columns", QJsonArray{"YYSX", "ZZSX", "YYSCJZB", "ZZSZHSL"}},
                           {"rows", QJsonArray{QJsonArray{item(e[0]), item(e[1]), item(e[2]), item(e[3])}}}};
    const QJsonObject zjbf{{"name", "ZJBF_FXB"},
                           {"fields", QJsonArray{QJsonObject{{"name", "ID"}, {"kind", "key"}}, textField("XH"), textField("MC"), textField("DXGC")}},
                           {"columns", QJsonArray{"XH", "MC", "DXGC"}},
                           {"rows", zjbfRows}};
    const QJsonObject model{{"databases", QJsonArray{QJsonObject{{"name", "DB"}, {"tables", QJsonArray{zjhz, zjbf}}}}}};
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"models", QJsonObject{{"report", model}}},
                                                       {"outputs", QJsonArray{QJsonObject{{"path", "Henan/Report.KTB"}, {"model", "report"}, {"format", "binary"}}}}})
                                 .toJson(QJsonDocument::Compact));
}

void addRow(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
}

// One project of the given number of units under one single project, built once per size.
struct Fixture {
    ktaxreform::ApplicationFolder app;
    std::unique_ptr<YGZProject> project;
    QString failure;

    explicit Fixture(int units)
    {
        static int argc = 1;
        static char arg0[] = "bench_taxreform_result_tabs";
        static char *argv[] = {arg0, nullptr};
        if (!QCoreApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        qInstallMessageHandler(quietMessages);
        if (!app.isValid() || !app.write(reportDescription())) {
            failure = app.error();
            return;
        }
        YGZProject::setApplicationFolder(app.path());
        project = std::make_unique<YGZProject>();
        project->setFiles({app.path() + QStringLiteral("/none.KCE5")});
        project->prepareWorkFolder();
        const KTBModel model = project->ygzModel();
        addRow(model, "ProjectInfo", {{"FloorArea", double(kArea)}, {"ProjectName", "bench"}, {"Province", "河南"}, {"ProvinceConfigFolder", "Henan"}});
        addRow(model, "BidNode", {{"BidNodeID", 10}, {"PID", 1}, {"NodeType", 1}, {"NodeName", "单项"}});
        for (int u = 0; u < units; ++u) {
            addRow(model, "BidNode", {{"BidNodeID", 100 + u}, {"PID", 10}, {"NodeType", 2}, {"NodeName", QStringLiteral("单位%1").arg(u)}});
            for (int rateType = 0; rateType < 2; ++rateType)
                for (int line = 0; line < kLines; ++line)
                    addRow(model, "Summary", {{"BidNodeID", 100 + u}, {"RateType", rateType}, {"CostCode", codeOf(line)},
                                              {"Amount", amountOf(u, rateType, line)}});
        }
        project->loadProvinceConfig(app.path() + QStringLiteral("/Henan/"));
    }
};

Fixture &fixture(int units)
{
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto &slot = fixtures[units];
    if (!slot)
        slot = std::make_unique<Fixture>(units);
    YGZProject::setApplicationFolder(slot->app.path());
    return *slot;
}

// The business-tax total of the group row in whole yuan: the units' HJ lines added.
qint64 groupYysTotal(int units)
{
    qint64 sum = 0;
    for (int u = 0; u < units; ++u)
        sum += wholeAmountOf(u, 0, 0);
    return sum;
}

// The group row's figure per m2 as shown: the total over the area in cents, the half rounded away
// from zero (10 units: 10,135 / 1,000 = 10.135, shown 10.14).
QString expectedGroupYysText(int units)
{
    const qint64 cents = (groupYysTotal(units) * 100 * 2 + kArea) / (2 * kArea);
    return QStringLiteral("%1.%2").arg(cents / 100).arg(cents % 100, 2, 10, QLatin1Char('0'));
}

void engineTabs(benchmark::State &state)
{
    const int units = int(state.range(0));
    Fixture &f = fixture(units);
    if (!f.failure.isEmpty()) {
        state.SkipWithError(f.failure.toUtf8().constData());
        return;
    }
    TabZJHZ summary;
    TabZJBF change;
    QString shown;
    for (auto _ : state) {
        QJsonObject summaryJson, changeJson;
        summary.setProject(f.project.get());
        summary.toJson(summaryJson);
        change.setProject(f.project.get());
        change.toJson(changeJson);
        shown = summaryJson.value(QLatin1String("data")).toArray().at(0).toArray().at(1).toString();
        benchmark::DoNotOptimize(changeJson);
    }
    if (shown != expectedGroupYysText(units))
        state.SkipWithError(
            QStringLiteral("the group row shows %1, not %2").arg(shown, expectedGroupYysText(units)).toUtf8().constData());
}
BENCHMARK(engineTabs)->Name("engine:tabs")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

#ifdef KTB_BENCH_SQLITE
void sqliteTabs(benchmark::State &state)
{
    const int units = int(state.range(0));
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table summary(bid integer, ratetype integer, code text, amount real);"
                     "create index summary_bid on summary(bid, ratetype);",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "insert into summary values(?, ?, ?, ?)", -1, &insert, nullptr);
    for (int u = 0; u < units; ++u)
        for (int rateType = 0; rateType < 2; ++rateType)
            for (int line = 0; line < kLines; ++line) {
                const QByteArray code = codeOf(line).toUtf8();
                sqlite3_bind_int(insert, 1, 100 + u);
                sqlite3_bind_int(insert, 2, rateType);
                sqlite3_bind_text(insert, 3, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(insert, 4, amountOf(u, rateType, line));
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    sqlite3_stmt *lines = nullptr;
    sqlite3_prepare_v2(db, "select code, amount from summary where bid = ? and ratetype = ?", -1, &lines, nullptr);
    QScriptEngine engine;
    QStringList changes;
    for (int r = 0; r < kChangeRows; ++r)
        changes << changeExpression(r);
    double groupYys = 0;
    for (auto _ : state) {
        groupYys = 0;
        std::vector<double> rates;
        for (int u = 0; u < units; ++u) {
            double values[2][4 + kChangeRows] = {};
            for (int rateType = 0; rateType < 2; ++rateType) {
                QScriptValue global = engine.globalObject();
                sqlite3_bind_int(lines, 1, 100 + u);
                sqlite3_bind_int(lines, 2, rateType);
                while (sqlite3_step(lines) == SQLITE_ROW)
                    global.setProperty(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, 0))),
                                       sqlite3_column_double(lines, 1));
                sqlite3_reset(lines);
                for (int k = 0; k < 4; ++k)
                    values[rateType][k] = engine.evaluate(summaryExpressions().at(k)).toNumber();
                for (int r = 0; r < kChangeRows; ++r)
                    values[rateType][4 + r] = engine.evaluate(changes.at(r)).toNumber();
            }
            groupYys += values[0][0] / kArea;
            for (int r = 0; r < kChangeRows; ++r)
                rates.push_back(values[0][4 + r] == 0 ? 0 : (values[1][4 + r] - values[0][4 + r]) / values[0][4 + r]);
        }
        benchmark::DoNotOptimize(rates);
    }
    sqlite3_finalize(lines);
    sqlite3_close(db);
    // The peer adds doubles of whole yuan over 1,000: within a millionth of a yuan of the total.
    if (std::fabs(groupYys * kArea - double(groupYysTotal(units))) > 1e-6)
        state.SkipWithError(QStringLiteral("the peer's group figure %1 is not %2 / %3")
                                .arg(groupYys, 0, 'g', 17).arg(groupYysTotal(units)).arg(kArea).toUtf8().constData());
}
BENCHMARK(sqliteTabs)->Name("sqlite:tabs")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
#endif

} // namespace

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
