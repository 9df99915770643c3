#pragma once
// A widget application, a template with a header and body of chosen sizes, the Orders and
// Lines store, and the shots.
#include "krtengineloader.h"
#include "krtjsondata.h"
#include "krtmemorydatasource.h"
#include "krtwidgettestapp.h"
#include "krtwrappers.h"
#include <QApplication>
#include <QDir>
#include <QWidget>

namespace krtsurfacetestkit {

inline QApplication &app() { return krtwidgettestapp::app("krtsurface_tests"); }

using krtwidgettestapp::saveShot;

inline void sizeMatrix(KRTDesignMatrix matrix, int rows, int columns, int width = 80, int height = 24)
{
    matrix.setRowCount(rows);
    matrix.setColCount(columns);
    for (int c = 1; c < columns; ++c)
        matrix.setColWidths(c, width);
    for (int r = 1; r < rows; ++r)
        matrix.setRowHeights(r, height);
}

// Every page band of both groups gets its own size, so a grid tells which band it shows.
struct Template {
    Template(int bodyRows = 6, int bodyColumns = 5)
    {
        app();
        report = krtEngine().createMetaData(ritGrid);
        sizeMatrix(report.detailBand().designMatrix(), bodyRows, bodyColumns);
        KRTPageBands bands = report.pageBands();
        for (KRTPageBandGroup group : {bands.pageHeader(), bands.pageFooter()})
            for (int b = pbtSamePage; b <= pbtOthersPage; ++b)
                sizeMatrix(group.pageBand(KRTPageBandType(b)).designMatrix(), 2 + b, 3);
    }
    KRTMetaData report;
};

inline KRTMemoryDataSource *table(const QString &name, const QStringList &fields)
{
    auto *source = new KRTMemoryDataSource(name);
    for (const QString &f : fields)
        source->addField(f, rfkData, rdtInteger);
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i)
        values << i + 1;
    source->addRecord(values);
    return source;
}

inline KRTDataStore ordersAndLines()
{
    KRTDataStore store = krtEngine().createDataStore();
    store.add(KRTDataSource(table(QStringLiteral("Orders"), {QStringLiteral("Qty"), QStringLiteral("Price")})),
              QStringLiteral("Orders"), QString());
    store.add(KRTDataSource(table(QStringLiteral("Lines"), {QStringLiteral("Item"), QStringLiteral("Amount")})),
              QStringLiteral("Lines"), QString());
    return store;
}

// Orders and Lines read from report data JSON text, as a user's data file gives them. The
// JSON tables outlive the store's sources.
struct JsonOrders {
    JsonOrders()
    {
        app();
        KRTJsonReader(&json).loadFromString(QString::fromUtf8(R"({"KRTDataStore": [
  {"TableSchema": {"Name": "Orders", "DisplayName": "订单", "FieldSchemas": [
     {"Name": "Qty", "DisPlayName": "数量", "KRTDataType": 2},
     {"Name": "Price", "KRTDataType": 3}]},
   "Records": ["3,1.5", "4,2.25"]},
  {"TableSchema": {"Name": "Lines", "FieldSchemas": [
     {"Name": "Item", "KRTDataType": 4}, {"Name": "Amount", "KRTDataType": 3}]},
   "Records": ["a,1"]}]})"));
        store = krtEngine().createDataStore();
        for (int i = 0; i < json.tableCount(); ++i) {
            KRTJsonTable *table = json.table(i);
            auto *source = new KRTJsonDataSource(table);
            store.add(KRTDataSource(static_cast<IKRTDataSource *>(source)), table->tableSchema()->name(),
                      table->tableSchema()->displayName());
        }
    }
    KRTJsonDataStore json{true};
    KRTDataStore store;
};

} // namespace krtsurfacetestkit
