// The cost-summary and cost-change tabs of a report-defined province: setProject and toJson of
// both over 10, 100 and 500 unit projects with 50 fee-summary lines per unit and rate type, each
// report expression in its own sandbox over the unit's lines; beside the same line sums from one
// indexed SQLite query per unit and rate type and the same expressions in one reused script engine.
// Outside the timing each tab's name, size and header (its captions and their spans) too; every cell of both tabs the engine's last timed run wrote, and every figure
// of the peer's, is compared with the figures worked out in whole yuan from the summary lines.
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
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>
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

// The tabs are widgets; the peer's script engine needs an application too.
void ensureApplication()
{
    static int argc = 1;
    static char arg0[] = "bench_taxreform_result_tabs";
    static char *argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
    }
    qInstallMessageHandler(quietMessages);
}

// One project of the given number of units under one single project, built once per size.
struct Fixture {
    ktaxreform::ApplicationFolder app;
    std::unique_ptr<YGZProject> project;
    QString failure;

    explicit Fixture(int units)
    {
        ensureApplication();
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

// num / den to two decimals, the half away from zero (den > 0), as the tabs show a figure.
QString hundredthsText(qint64 num, qint64 den)
{
    const bool negative = (num < 0) != (den < 0);
    num = num < 0 ? -num : num;
    den = den < 0 ? -den : den;
    const qint64 hundredths = (num * 200 + den) / (2 * den);
    const QString text = QStringLiteral("%1.%2").arg(hundredths / 100).arg(hundredths % 100, 2, 10, QLatin1Char('0'));
    return negative && hundredths != 0 ? QLatin1Char('-') + text : text;
}

QString percentText(qint64 num, qint64 den) { return hundredthsText(num * 100, den) + QLatin1Char('%'); }

// Both tabs' rows as they must show, worked out in whole yuan from the summary lines: the cost
// summary's group row and one row per unit (per m2 under business tax and VAT, the change, its
// rate, the business tax's material and machine share, the VAT rate), then the cost change's
// rows (the change rate of each row's expression for the group and for each unit).
QJsonArray expectedSummary(int units)
{
    const auto line = [](int u, int rateType, int l) { return wholeAmountOf(u, rateType, l); };
    QJsonArray rows;
    qint64 a = 0, b = 0, c = 0, d = 0, e = 0;
    for (int u = 0; u < units; ++u)
        a += line(u, 0, 0), b += line(u, 1, 0), c += line(u, 0, 1), d += line(u, 1, 2), e += line(u, 1, 1);
    const auto row = [](const QString &name, qint64 a, qint64 b, qint64 c, qint64 d, qint64 e) {
        return QJsonArray{name, hundredthsText(a, kArea), hundredthsText(b, kArea), hundredthsText(b - a, kArea),
                          percentText(b - a, a), percentText(c, a), percentText(d, e)};
    };
    rows.append(row(QStringLiteral("单项工程"), a, b, c, d, e));
    for (int u = 0; u < units; ++u)
        rows.append(row(QStringLiteral("  单位%1").arg(u), line(u, 0, 0), line(u, 1, 0), line(u, 0, 1), line(u, 1, 2), line(u, 1, 1)));
    return rows;
}

// Row r's expression C(3 + r) + C(20 + r) * 2 of a unit and rate type.
qint64 changeValue(int u, int rateType, int r) { return wholeAmountOf(u, rateType, 3 + r) + 2 * wholeAmountOf(u, rateType, 20 + r); }

QJsonArray expectedChange(int units)
{
    QJsonArray rows;
    for (int r = 0; r < kChangeRows; ++r) {
        QJsonArray row{QString::number(r + 1), QStringLiteral("行%1").arg(r)};
        qint64 x = 0, y = 0;
        for (int u = 0; u < units; ++u)
            x += changeValue(u, 0, r), y += changeValue(u, 1, r);
        row.append(percentText(y - x, x));
        for (int u = 0; u < units; ++u)
            row.append(percentText(changeValue(u, 1, r) - changeValue(u, 0, r), changeValue(u, 0, r)));
        rows.append(row);
    }
    return rows;
}

// Each row and cell of a tab's data, in order.
std::string rowsDigest(const QJsonArray &rows)
{
    benchratio::Digest d;
    d.integer(rows.size());
    for (const QJsonValue &row : rows) {
        d.integer(row.toArray().size());
        for (const QJsonValue &cell : row.toArray())
            d.text(cell.toString().toStdString());
    }
    return d.hex();
}

// The first cell where two tabs' data differ, for the message.
std::string firstDifference(const QJsonArray &got, const QJsonArray &want)
{
    for (int r = 0; r < std::max(got.size(), want.size()); ++r) {
        const QJsonArray g = got.at(r).toArray(), w = want.at(r).toArray();
        for (int c = 0; c < std::max(g.size(), w.size()); ++c)
            if (g.at(c).toString() != w.at(c).toString())
                return " (row " + std::to_string(r) + ", column " + std::to_string(c) + ": \"" + g.at(c).toString().toStdString() +
                       "\", not \"" + w.at(c).toString().toStdString() + "\")";
    }
    return std::string();
}

std::string summaryCase(int units) { return "tabs/" + std::to_string(units) + ": cost summary"; }
std::string changeCase(int units) { return "tabs/" + std::to_string(units) + ": cost change"; }

// A tab's name, size and header as the tab lays them out: the cost summary's name column, the
// three columns of the square-metre cost (business tax, VAT, their difference) under one caption
// and the three ratios, over the whole project and each unit; the change table's number and name
// and one column per unit and the whole project under one caption, over its rows.
QJsonObject expectedHeader(int units, bool summary)
{
    auto entry = [](int row, int col, int rowSpan, int colSpan, const QString &name) {
        return QJsonObject{{"rowNum", row}, {"colNum", col}, {"rowSpan", rowSpan}, {"columnSpan", colSpan}, {"name", name}};
    };
    QJsonArray title;
    if (summary) {
        title = QJsonArray{entry(0, 0, 2, 1, QStringLiteral("名称")), entry(0, 1, 1, 3, QStringLiteral("平方米造价（元/m2）")),
                           entry(0, 4, 2, 1, QStringLiteral("造价增减率")), entry(0, 5, 2, 1, QStringLiteral("营业税下材机占比")),
                           entry(0, 6, 2, 1, QStringLiteral("增值税综合税率")), entry(1, 1, 1, 1, QStringLiteral("营业税下")),
                           entry(1, 2, 1, 1, QStringLiteral("增值税下")), entry(1, 3, 1, 1, QStringLiteral("增减额"))};
        return QJsonObject{{"tableName", QStringLiteral("造价汇总对比表")}, {"rowCount", 3 + units}, {"columnCount", 7}, {"headerRow", 2}, {"title", title}};
    }
    title = QJsonArray{entry(0, 0, 2, 1, QStringLiteral("序号")), entry(0, 1, 2, 1, QStringLiteral("名称")),
                       entry(0, 2, 1, units + 1, QStringLiteral("平方米造价变化率")), entry(1, 2, 1, 1, QStringLiteral("单项工程"))};
    for (int u = 0; u < units; ++u)
        title.append(entry(1, 3 + u, 1, 1, QStringLiteral("单位%1").arg(u)));
    return QJsonObject{{"tableName", QStringLiteral("造价变幅分析表")}, {"rowCount", 2 + kChangeRows}, {"columnCount", 3 + units}, {"headerRow", 2}, {"title", title}};
}

// "" when the tab's name, size and header are the expected ones, else what they are.
std::string headerDifference(QJsonObject json, const QJsonObject &expected)
{
    json.remove(QStringLiteral("data"));
    const QByteArray got = QJsonDocument(json).toJson(QJsonDocument::Compact), want = QJsonDocument(expected).toJson(QJsonDocument::Compact);
    return got == want ? std::string() : " (its header " + got.toStdString() + ", not " + want.toStdString() + ")";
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
    QJsonObject summaryJson, changeJson;
    for (auto _ : state) {
        summaryJson = QJsonObject(), changeJson = QJsonObject();
        summary.setProject(f.project.get());
        summary.toJson(summaryJson);
        change.setProject(f.project.get());
        change.toJson(changeJson);
        benchmark::DoNotOptimize(changeJson);
    }
    // Every cell of both tabs the last timed run wrote, and each tab's name, size and header.
    const QJsonArray summaryRows = summaryJson.value(QLatin1String("data")).toArray();
    const QJsonArray changeRows = changeJson.value(QLatin1String("data")).toArray();
    benchratio::agree("engine", summaryCase(units),
                      rowsDigest(summaryRows) + firstDifference(summaryRows, expectedSummary(units)) + headerDifference(summaryJson, expectedHeader(units, true)));
    benchratio::agree("engine", changeCase(units),
                      rowsDigest(changeRows) + firstDifference(changeRows, expectedChange(units)) + headerDifference(changeJson, expectedHeader(units, false)));
}
BENCHMARK(engineTabs)->Name("engine:tabs")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());

#ifdef KTB_BENCH_SQLITE
void sqliteTabs(benchmark::State &state)
{
    const int units = int(state.range(0));
    ensureApplication();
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
    // Each unit's figures of both rate types, kept in place by the timed loop for the check.
    using UnitValues = std::array<std::array<double, 4 + kChangeRows>, 2>;
    std::vector<UnitValues> unitValues(static_cast<size_t>(units));
    std::vector<double> rates;
    for (auto _ : state) {
        groupYys = 0;
        rates.clear();
        for (int u = 0; u < units; ++u) {
            auto &values = unitValues[size_t(u)];
            for (int rateType = 0; rateType < 2; ++rateType) {
                QScriptValue global = engine.globalObject();
                sqlite3_bind_int(lines, 1, 100 + u);
                sqlite3_bind_int(lines, 2, rateType);
                while (sqlite3_step(lines) == SQLITE_ROW)
                    global.setProperty(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(lines, 0))),
                                       sqlite3_column_double(lines, 1));
                sqlite3_reset(lines);
                for (int k = 0; k < 4; ++k)
                    values[size_t(rateType)][size_t(k)] = engine.evaluate(summaryExpressions().at(k)).toNumber();
                for (int r = 0; r < kChangeRows; ++r)
                    values[size_t(rateType)][size_t(4 + r)] = engine.evaluate(changes.at(r)).toNumber();
            }
            groupYys += values[0][0] / kArea;
            for (int r = 0; r < kChangeRows; ++r)
                rates.push_back(values[0][size_t(4 + r)] == 0 ? 0 : (values[1][size_t(4 + r)] - values[0][size_t(4 + r)]) / values[0][size_t(4 + r)]);
        }
        benchmark::DoNotOptimize(rates.data());
    }
    sqlite3_finalize(lines);
    sqlite3_close(db);
    // Every figure of the last timed run against its fraction of whole yuan, to the last few
    // places of a double: the lines' amounts, the summary ratios, each change row's value and
    // rate, and the group's amount per m2.
    std::string wrong;
    long figures = 0;
    const auto check = [&](const char *what, int u, int k, double got, qint64 num, qint64 den) {
        ++figures;
        const double want = double(num) / double(den);
        if (wrong.empty() && !(std::fabs(got - want) <= 1e-12 * std::max(1.0, std::fabs(want))))
            wrong = std::string(what) + " of unit " + std::to_string(u) + " (" + std::to_string(k) + ") is " +
                    QString::number(got, 'g', 17).toStdString() + ", not " + std::to_string(num) + " / " + std::to_string(den);
    };
    const auto line = [](int u, int rateType, int l) { return wholeAmountOf(u, rateType, l); };
    qint64 group = 0;
    for (int u = 0; u < units; ++u) {
        group += line(u, 0, 0);
        for (int t = 0; t < 2; ++t) {
            const auto &v = unitValues[size_t(u)][size_t(t)];
            check("HJ", u, t, v[0], line(u, t, 0), 1);
            check("HJ", u, t, v[1], line(u, t, 0), 1);
            check("CJ/HJ", u, t, v[2], line(u, t, 1), line(u, t, 0));
            check("JX/CJ", u, t, v[3], line(u, t, 2), line(u, t, 1));
            for (int r = 0; r < kChangeRows; ++r)
                check("a change row", u, r, v[size_t(4 + r)], changeValue(u, t, r), 1);
        }
        for (int r = 0; r < kChangeRows; ++r)
            check("a change rate", u, r, rates.size() > size_t(u * kChangeRows + r) ? rates[size_t(u * kChangeRows + r)] : -1,
                  changeValue(u, 1, r) - changeValue(u, 0, r), changeValue(u, 0, r));
    }
    check("the group's amount per m2", -1, 0, groupYys, group, kArea);
    benchratio::agree("sqlite", "tabs/" + std::to_string(units) + ": peer figures",
                      wrong.empty() ? std::to_string(figures) + " figures right" : wrong);
}
BENCHMARK(sqliteTabs)->Name("sqlite:tabs")->Arg(10)->Arg(100)->Arg(500)->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions());
#endif

} // namespace

int main(int argc, char **argv)
{
    for (int units : {10, 100, 500}) {
        benchratio::expect(summaryCase(units), rowsDigest(expectedSummary(units)));
        benchratio::expect(changeCase(units), rowsDigest(expectedChange(units)));
        benchratio::expect("tabs/" + std::to_string(units) + ": peer figures",
                           std::to_string(units * (2 * (4 + kChangeRows) + kChangeRows) + 1) + " figures right");
    }
    return benchratio::main(argc, argv);
}
