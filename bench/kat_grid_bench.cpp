// Reading a whole 10,000 x 20 table through the grid commands beside reading its cells straight
// from the model.
#include "benchratio.h"
#include "kattableadapters.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QMap>
#include <QTableView>

namespace {

constexpr int kRows = 10000;
constexpr int kColumns = 20;

class Cells : public QAbstractTableModel {
public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : kRows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : kColumns; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return QString::number(index.row() * kColumns + index.column());
    }
};

struct Table {
    Table()
    {
        view.setModel(&model);
        view.resize(400, 300);
    }
    Cells model;
    QTableView view;
};

Table &table()
{
    static Table t;
    return t;
}

// The texts per column name that the engine's reply lists, in row order.
QMap<QString, QStringList> columnsOfReply(const QString &reply)
{
    QMap<QString, QStringList> columns;
    QString column;
    for (const QString &line : reply.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(QLatin1Char('"')) && line.endsWith(QStringLiteral("\": "))) {
            column = line.mid(1, line.size() - 4);
            columns[column]; // a column without rows is listed too
        } else if (line.startsWith(QStringLiteral("- '")) && line.endsWith(QLatin1Char('\'')))
            columns[column].append(line.mid(3, line.size() - 4));
    }
    return columns;
}

QStringList modelTexts(const Cells &model)
{
    QStringList texts;
    texts.reserve(kRows * kColumns);
    for (int c = 0; c < kColumns; ++c)
        for (int r = 0; r < kRows; ++r)
            texts.append(model.index(r, c).data(Qt::DisplayRole).toString());
    return texts;
}

void checkSameTexts()
{
    Table &t = table();
    KATQTableViewAdapter adapter(&t.view);
    const QMap<QString, QStringList> reply = columnsOfReply(adapter.getCellAllValue());
    const QStringList texts = modelTexts(t.model);
    QMap<QString, QStringList> expected;
    for (int c = 0; c < kColumns; ++c)
        expected.insert(QStringLiteral("Col:%1").arg(c + 1), texts.mid(c * kRows, kRows)); // the view shows no captions
    benchratio::require(reply == expected, "getCellAllValue: the engine's reply is not the model's texts by column");
}

void engineAllValues(benchmark::State &state)
{
    Table &t = table();
    for (auto _ : state) {
        KATQTableViewAdapter adapter(&t.view);
        benchmark::DoNotOptimize(adapter.getCellAllValue());
    }
}

void modelAllValues(benchmark::State &state)
{
    Table &t = table();
    for (auto _ : state)
        benchmark::DoNotOptimize(modelTexts(t.model));
}

} // namespace

BENCHMARK(engineAllValues)->Name("engine:getCellAllValue")->Unit(benchmark::kMillisecond);
BENCHMARK(modelAllValues)->Name("model:getCellAllValue")->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char name[] = "bench_kat_grid";
    static char *qtArgv[] = {name, nullptr};
    static QApplication *app = new QApplication(qtArgc, qtArgv);
    (void)app;
    checkSameTexts();
    return benchratio::main(argc, argv);
}
