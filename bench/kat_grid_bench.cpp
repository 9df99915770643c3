// Reading a whole 10,000 x 20 table through the grid commands beside reading its cells straight
// from the model. Outside the timing the reply and the texts of each side's last timed run are
// compared, cell by cell, with the table's texts worked out apart.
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

// The table's texts by column, as the model is made: row r, column c shows r * 20 + c.
QMap<QString, QStringList> expectedColumns()
{
    QMap<QString, QStringList> columns;
    for (int c = 0; c < kColumns; ++c) {
        QStringList &texts = columns[QStringLiteral("Col:%1").arg(c + 1)]; // the view shows no captions
        for (int r = 0; r < kRows; ++r)
            texts.append(QString::number(r * kColumns + c));
    }
    return columns;
}

std::string columnsDigest(const QMap<QString, QStringList> &columns)
{
    benchratio::Digest digest;
    digest.integer(columns.size());
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        digest.text(it.key().toStdString()).integer(it.value().size());
        for (const QString &text : it.value())
            digest.text(text.toStdString());
    }
    return digest.hex();
}

void engineAllValues(benchmark::State &state)
{
    Table &t = table();
    QString reply;
    for (auto _ : state) {
        KATQTableViewAdapter adapter(&t.view);
        reply = adapter.getCellAllValue();
        benchmark::DoNotOptimize(reply.size());
    }
    benchratio::agree("engine", "getCellAllValue", columnsDigest(columnsOfReply(reply)));
}

void modelAllValues(benchmark::State &state)
{
    Table &t = table();
    QStringList texts;
    for (auto _ : state) {
        texts = modelTexts(t.model);
        benchmark::DoNotOptimize(texts.size());
    }
    QMap<QString, QStringList> columns;
    for (int c = 0; c < kColumns; ++c)
        columns.insert(QStringLiteral("Col:%1").arg(c + 1), texts.mid(c * kRows, kRows));
    benchratio::agree("model", "getCellAllValue", columnsDigest(columns));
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
    benchratio::expect("getCellAllValue", columnsDigest(expectedColumns()));
    return benchratio::main(argc, argv);
}
