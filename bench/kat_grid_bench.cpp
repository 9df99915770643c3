// Reading a whole 10,000 x 20 table through the grid commands beside reading its cells straight
// from the model.
#include "benchratio.h"
#include "kattableadapters.h"

#include <QAbstractTableModel>
#include <QApplication>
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
    for (auto _ : state) {
        QStringList texts;
        texts.reserve(kRows * kColumns);
        for (int c = 0; c < kColumns; ++c)
            for (int r = 0; r < kRows; ++r)
                texts.append(t.model.index(r, c).data(Qt::DisplayRole).toString());
        benchmark::DoNotOptimize(texts);
    }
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
    return benchratio::main(argc, argv);
}
