/*
 * Supplies the two halves of a report run: data for n orders in a store, and a report definition
 * in XML whose cells name the same sources and fields. The XML builder drops rows from a fixed
 * table according to its flags, numbers the rest from 0 and writes row count and regions to match.
 * Pass the same withLines to both functions, or the XML can name a Lines source that the store was
 * not given.
 */
#include "krtorderslinesreport.h"
#include "krtmemorydatasource.h"
#include <QList>
#include <QStringList>

namespace krtfixture {

const char *const orderCities[5] = {"Beijing", "Chongqing", "Shanghai", "Shenzhen", "Tianjin"};

void fillOrdersLines(IKRTDataStore *store, int n, bool withLines)
{
    auto *orders = new KRTMemoryDataSource(QStringLiteral("Orders"));
    orders->addField(QStringLiteral("ID"), rfkPrimaryKey, rdtInteger);
    orders->addField(QStringLiteral("Amount"), rfkData, rdtFloat);
    orders->addField(QStringLiteral("City"), rfkData, rdtString);
    auto *lines = new KRTMemoryDataSource(QStringLiteral("Lines"));
    lines->addField(QStringLiteral("OrderID"), rfkForeignKey, rdtInteger, QStringLiteral("Orders"));
    lines->addField(QStringLiteral("Qty"), rfkData, rdtInteger);
    for (int i = 1; i <= n; ++i) {
        // For i = 7 the amount is 10.5, the city is orderCities[6 % 5], Chongqing, and the line's
        // quantity is 7 % 7 + 1 = 1.
        orders->addRecord({i, i * 1.5, QString::fromLatin1(orderCities[(i - 1) % 5])});
        lines->addRecord({i, i % 7 + 1});
    }
    store->add(orders, QString(), QString());
    if (withLines)
        store->add(lines, QString(), QString());
    // Gives back the references taken by the constructors, for Lines also when it was not added.
    // The pointers must not be used after this.
    orders->Release();
    lines->Release();
}

QString ordersLinesReportXml(bool withLines, bool withPageTotal, bool withCitySums)
{
    QList<QStringList> values;
    // Row 0 and column 0 are blank, so letters start at column 1: D3 is column 4 of row 3,
    // Orders.Amount.
    const char *all[7][5] = {
        {"", "", "", "", ""},
        {"", "", "'City'", "'Order'", "'Amount'"},
        {"", "", "Orders.City", "", ""},
        {"", "", "", "Orders.ID", "Orders.Amount"},
        {"", "", "", "", "Lines.Qty"},
        {"", "", "'Total'", "", withCitySums ? "Sum(D3[])" : ""},
        {"", "", "'Page'", "", "Sum(D3[])"},
    };
    for (int r = 0; r < 7; ++r) {
        // Rows below a dropped one move up. Both optional rows lie below row 3, so D3 keeps its
        // meaning whatever the flags.
        if ((r == 4 && !withLines) || (r == 6 && !withPageTotal))
            continue;
        QStringList row;
        for (int c = 0; c < 5; ++c)
            row << QString::fromLatin1(all[r][c]);
        values << row;
    }
    QString cells;
    for (int r = 0; r < values.size(); ++r)
        for (int c = 0; c < 5; ++c)
            cells += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"/>")
                         .arg(c)
                         .arg(r)
                         .arg(values[r][c]);
    QString footer;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 4; ++c)
            footer += QStringLiteral("<Cell Col=\"%1\" Row=\"%2\" DataType=\"1\" Value=\"%3\"/>")
                          .arg(c)
                          .arg(r)
                          .arg(r == 1 && c == 1 ? QStringLiteral("@PageIndex") : QString());
    // The region row counts have to add up to the grid's: table header, group header, order, line,
    // group footer and page total make 6, and blank row 0 makes 7. The first arg() call fills %1
    // to %4 and leaves %5, the page total inside the Orders region, to the second.
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"utf-8\"?><Report EngineVersion=\"4.1.0\" Version=\"1.0.0\">"
               "<Pages><PageHeader DisplayType=\"0\"/><PageFooter DisplayType=\"1\"><SamePage>"
               "<Grid ColCount=\"4\" RowCount=\"2\" ReportItemType=\"Grid\"><Cells>%1</Cells></Grid></SamePage></PageFooter></Pages>"
               "<Detail><Grid ColCount=\"5\" RowCount=\"%3\" ReportItemType=\"Table\"><Cells>%2</Cells><Regions>"
               "<TableRegion Name=\"Orders\" DataSourceName=\"Orders\" ColCount=\"5\" RowCount=\"1\" AutoTree=\"False\">"
               "<TableHeader RowCount=\"1\"/><TableGroupHeader RowCount=\"1\" GroupExpr=\"City\"/><TableGroupFooter RowCount=\"1\"/>"
               "%5</TableRegion>"
               "%4</Regions></Grid></Detail><Option NumericAutoWrap=\"False\"/>"
               "<PageSetting PaperWidth=\"2100\" PaperHeight=\"2968\" PageMarginBottom=\"150\" PageMarginLeft=\"150\" "
               "PageMarginRight=\"150\" PageMarginTop=\"150\" PaperNum=\"9\"/></Report>")
        .arg(footer, cells, QString::number(values.size()),
             withLines ? QStringLiteral("<TableRegion Name=\"Lines\" DataSourceName=\"Lines\" ColCount=\"5\" RowCount=\"1\" Parent=\"Orders\"/>")
                       : QString())
        .arg(withPageTotal ? QStringLiteral("<TablePageTotal RowCount=\"1\"/>") : QString());
}

} // namespace krtfixture
