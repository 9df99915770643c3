// The main-quantity page on hand-filled comparison models.
#include "kdiffresultkvqview.h"
#include "comparetestsupport.h"
#include "resulttestsupport.h"

#include "comparecentre/charts/kmxcharthistogramlayout.h"
#include "comparecentre/charts/kmxhistogramitem.h"
#include "comparecentre/charts/kmxhistogramview.h"
#include "ktb/ktb.h"

#include <QCoreApplication>
#include <QTableView>

#include <gtest/gtest.h>

#include <limits>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kdiffresultkvqview_test {

using kresulttest::Fixture;

namespace {

QString cell(const QAbstractItemModel *model, int row, int column, int role = Qt::DisplayRole)
{
    return model->data(model->index(row, column), role).toString();
}

QStringList line(const QAbstractItemModel *model, int r)
{
    QStringList out;
    for (int c = 0; c < model->columnCount(); ++c)
        out << cell(model, r, c);
    return out;
}

void addQuantity(Fixture &fx, const QString &project, const QString &code, const QString &name, double value, const QString &unit)
{
    fx.add(project, code, name, value, 0, 2);
    const KTBTable match = fx.matchResult();
    match.records(match.recordCount() - 1).setAsString(QStringLiteral("Unit"), unit);
}

struct Page {
    KDiffResultKVQView view;
    explicit Page(Fixture &fx)
    {
        view.resize(1000, 700);
        view.show();
        view.setDataSource(&fx.source);
        view.refresh();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(DiffResultKVQ, OutlineNumbersValuesAndHistogram)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
    addQuantity(fx, a, QStringLiteral("020"), QStringLiteral("钢筋"), 40, QStringLiteral("kg/m2"));
    addQuantity(fx, a, QStringLiteral("010"), QStringLiteral("混凝土"), 0.5, QStringLiteral("m3/m2"));
    addQuantity(fx, b, QStringLiteral("010"), QStringLiteral("混凝土"), 0.25, QStringLiteral("m3/m2"));
    addQuantity(fx, a, QStringLiteral("010002"), QStringLiteral("梁"), 0.1, QStringLiteral("m3/m2"));
    addQuantity(fx, b, QStringLiteral("010001"), QStringLiteral("柱"), 0.2, QStringLiteral("m3/m2"));
    addQuantity(fx, b, QStringLiteral("010001001"), QStringLiteral("框架柱"), 0.15, QStringLiteral("m3/m2"));
    // A price record with a quantity's code is no quantity.
    fx.add(a, QStringLiteral("010001"), QStringLiteral("柱"), 999, 0, 1);
    Page page(fx);
    const KVQData *m = page.view.tableModel();
    ASSERT_EQ(m->rowCount(), 5);
    ASSERT_EQ(m->columnCount(), 5);
    EXPECT_EQ(line(m, 0), (QStringList{"1", "混凝土", "m3/m2", "0.500", "0.250"}));
    EXPECT_EQ(line(m, 1), (QStringList{"1.1", "柱", "m3/m2", "0.000", "0.200"}));
    EXPECT_EQ(line(m, 2), (QStringList{"1.1.1", "框架柱", "m3/m2", "0.000", "0.150"}));
    EXPECT_EQ(line(m, 3), (QStringList{"1.2", "梁", "m3/m2", "0.100", "0.000"}));
    EXPECT_EQ(line(m, 4), (QStringList{"2", "钢筋", "kg/m2", "40.000", "0.000"}));
    EXPECT_EQ(m->data(m->index(0, 2), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_EQ(m->data(m->index(0, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_EQ(line(page.view.headerModel(), 0), (QStringList{"编号", "指标项", "单位", "甲", "乙"}));
    EXPECT_EQ(cell(page.view.headerModel(), 0, 4, Qt::ToolTipRole), QStringLiteral("乙"));

    // ElementCode holds the numbers, and a second load gives the same.
    const KTBTable codes = fx.source.model().findTable(QStringLiteral("DB"), QStringLiteral("ElementCode"));
    EXPECT_EQ(kcomparetest::rows(codes, {"PbsElementCode", "Flag"}),
              (QStringList{"PbsElementCode=010|Flag=1", "PbsElementCode=010001|Flag=1.1", "PbsElementCode=010001001|Flag=1.1.1",
                           "PbsElementCode=010002|Flag=1.2", "PbsElementCode=020|Flag=2"}));
    page.view.setDataSource(&fx.source);
    EXPECT_EQ(codes.recordCount(), 5);
    EXPECT_EQ(line(m, 2).first(), QStringLiteral("1.1.1"));
    EXPECT_EQ(line(m, 4).first(), QStringLiteral("2"));

    // Row 0 was selected by refresh: the histogram shows the item with its unit.
    KVQHistogramDataSource *h = page.view.histogramSource();
    page.view.refresh();
    EXPECT_EQ(h->title(), QStringLiteral("混凝土"));
    EXPECT_EQ(h->unit(), QStringLiteral("m3/m2"));
    page.view.tableView()->selectRow(3);
    EXPECT_EQ(h->title(), QStringLiteral("梁"));
    EXPECT_DOUBLE_EQ(h->value(0), 0.1);
    // No record: 0.000 in the table and a bar of 0.000 in the chart.
    EXPECT_DOUBLE_EQ(h->value(1), 0);
    EXPECT_EQ(page.view.histogramView()->histogramLayout()->numberItem(1)->number()->text(), QStringLiteral("0.000"));
}

TEST(DiffResultKVQ, NoProjectsAndOutsideRecords)
{
    Fixture fx;
    addQuantity(fx, QStringLiteral("nobody"), QString(), QStringLiteral("空"), 1, QString());
    addQuantity(fx, QStringLiteral("nobody"), QStringLiteral("1'0"), QStringLiteral("it's"), std::numeric_limits<double>::quiet_NaN(), QStringLiteral("'"));
    addQuantity(fx, QStringLiteral("nobody"), QStringLiteral("1'0001"), QStringLiteral("子"), 1, QString());
    addQuantity(fx, QStringLiteral("nobody"), QStringLiteral("0300001"), QStringLiteral("无上级"), 1, QString());
    Page page(fx);
    const KVQData *m = page.view.tableModel();
    EXPECT_EQ(m->columnCount(), 3);
    ASSERT_EQ(m->rowCount(), 4);
    EXPECT_EQ(line(m, 0), (QStringList{"1", "空", ""}));
    EXPECT_EQ(line(m, 1), (QStringList{"", "无上级", ""}));
    EXPECT_EQ(line(m, 2), (QStringList{"2", "it's", "'"}));
    EXPECT_EQ(line(m, 3), (QStringList{"2.1", "子", ""}));

    const QString a = fx.addProject(QStringLiteral("甲"));
    addQuantity(fx, a, QStringLiteral("1'0"), QStringLiteral("it's"), std::numeric_limits<double>::infinity(), QStringLiteral("'"));
    page.view.setDataSource(&fx.source);
    page.view.refresh();
    EXPECT_EQ(cell(m, 2, 3), QStringLiteral("inf"));
    page.view.tableView()->selectRow(2);
    EXPECT_DOUBLE_EQ(page.view.histogramSource()->value(0), -1);
}

} // namespace kdiffresultkvqview_test
