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

#include <iterator>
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

// A quantity record as the comparison's result writer stores it: a group of quantities comes
// with every field at its initial value (no measure code, no unit, no figures); a measured one
// carries its template element's measure code and unit.
void addRecord(Fixture &fx, const QString &project, const QString &code, const QString &name, const QString &measureCode,
               const QString &unit, double measure, double unitIndex)
{
    fx.add(project, code, name, unitIndex, 0, 2);
    const KTBTable match = fx.matchResult();
    const KTBRecord r = match.records(match.recordCount() - 1);
    r.setAsString(QStringLiteral("MeasureCode"), measureCode);
    r.setAsString(QStringLiteral("Unit"), unit);
    r.setAsFloat(QStringLiteral("MeasureValue"), measure);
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

// The bills a project lists under an other-code element are numbered per project: the same code
// names 砖基础 in one and 补充钢筋 in the other. Each is a row of its own, numbered apart, with
// only its own project's figure.
TEST(DiffResultKVQ, ACodeNamingAnotherQuantityInAnotherProjectIsARowOfItsOwn)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
    addRecord(fx, a, QStringLiteral("001"), QStringLiteral("其他工程量"), QString(), QString(), 0, 0);
    addRecord(fx, b, QStringLiteral("001"), QStringLiteral("其他工程量"), QString(), QString(), 0, 0);
    addRecord(fx, a, QStringLiteral("001001"), QStringLiteral("砖基础"), QStringLiteral("清单工程量"), QStringLiteral("m3/m2"), 50, 0.05);
    addRecord(fx, a, QStringLiteral("001002"), QStringLiteral("砖基础"), QStringLiteral("清单工程量"), QStringLiteral("m3/m2"), 40, 0.04);
    addRecord(fx, b, QStringLiteral("001001"), QStringLiteral("补充钢筋"), QStringLiteral("清单工程量"), QStringLiteral("t/m2"), 2, 0.002);
    Page page(fx);
    const KVQData *m = page.view.tableModel();
    ASSERT_EQ(m->rowCount(), 4);
    QStringList lines;
    for (int r = 0; r < m->rowCount(); ++r)
        lines << line(m, r).join(QLatin1Char('|'));
    QStringList sorted = lines.mid(1, 2);
    sorted.sort();
    EXPECT_EQ(lines.at(0), QStringLiteral("1|其他工程量|||"));
    // The two rows of 001001 in either order, each its own number.
    EXPECT_TRUE(sorted == (QStringList{"1.1|砖基础|m3/m2|0.050|0.000", "1.2|补充钢筋|t/m2|0.000|0.002"}) ||
                sorted == (QStringList{"1.1|补充钢筋|t/m2|0.000|0.002", "1.2|砖基础|m3/m2|0.050|0.000"}))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines.at(3), QStringLiteral("1.3|砖基础|m3/m2|0.040|0.000"));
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

// A quantity measured as 0 is a figure, 0.000, like any other; only a group of quantities (no
// measure code, no unit, nothing measured) is a blank heading, whatever its zeros.
TEST(CompareRealZeroQuantity, AMeasuredZeroShowsAndOnlyAGroupIsBlank)
{
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
    const QString none;
    const QString code = QStringLiteral("清单工程量"), m3 = QStringLiteral("m3/m2");
    struct Case {
        const char *code, *name;
        // Per project: measure code, unit, measure, index; a null measure code means no record.
        struct Record {
            const QString *measureCode, *unit;
            double measure, index;
        } records[2];
        QStringList shown;
    };
    const Case cases[] = {
        {"010", "混凝土", {{&none, &none, 0, 0}, {&none, &none, 0, 0}}, {"1", "混凝土", "", "", ""}},
        {"010001", "柱", {{&code, &m3, 0, 0}, {&code, &m3, 24, 0.2}}, {"1.1", "柱", "m3/m2", "0.000", "0.200"}},
        // Either of measure code and unit makes a record measured.
        {"010002", "梁", {{&code, &none, 0, 0}, {nullptr, nullptr, 0, 0}}, {"1.2", "梁", "", "0.000", "0.000"}},
        {"010003", "板", {{&none, &m3, 0, 0}, {nullptr, nullptr, 0, 0}}, {"1.3", "板", "m3/m2", "0.000", "0.000"}},
        // A figure is never blank, whatever fields it lacks.
        {"010004", "墙", {{&none, &none, 36, 0.3}, {nullptr, nullptr, 0, 0}}, {"1.4", "墙", "", "0.300", "0.000"}},
    };
    for (const Case &c : cases)
        for (int p = 0; p < 2; ++p)
            if (const Case::Record &r = c.records[p]; r.measureCode)
                addRecord(fx, p == 0 ? a : b, QLatin1String(c.code), QString::fromUtf8(c.name), *r.measureCode, *r.unit, r.measure, r.index);
    Page page(fx);
    const KVQData *m = page.view.tableModel();
    ASSERT_EQ(m->rowCount(), int(std::size(cases)));
    for (int r = 0; r < m->rowCount(); ++r)
        EXPECT_EQ(line(m, r), cases[r].shown) << cases[r].code;

    // The measured zero is a bar of 0.000, the group's bars have no value.
    KVQHistogramDataSource *h = page.view.histogramSource();
    page.view.tableView()->selectRow(1);
    EXPECT_EQ(h->title(), QStringLiteral("柱"));
    EXPECT_DOUBLE_EQ(h->value(0), 0);
    EXPECT_DOUBLE_EQ(h->value(1), 0.2);
    page.view.tableView()->selectRow(0);
    EXPECT_EQ(h->value(0), -1);
    EXPECT_EQ(h->value(1), -1);
}

// The chart opens on the first row that has a figure of its own: not a group, nor a row where
// one project has the group and the other nothing.
TEST(CompareRealZeroQuantity, TheChartOpensOnTheFirstRowWithAFigure)
{
    const QString none, m3 = QStringLiteral("m3/m2"), code = QStringLiteral("清单工程量");
    struct Case {
        const char *what;
        bool zeroFirst; // the first measured row holds a measured 0
        int opened;
    } cases[] = {{"a figure", false, 2}, {"a measured zero", true, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture fx;
        const QString a = fx.addProject(QStringLiteral("甲")), b = fx.addProject(QStringLiteral("乙"));
        addRecord(fx, a, QStringLiteral("010"), QStringLiteral("混凝土"), none, none, 0, 0);
        addRecord(fx, b, QStringLiteral("010"), QStringLiteral("混凝土"), none, none, 0, 0);
        addRecord(fx, a, QStringLiteral("010001"), QStringLiteral("柱"), none, none, 0, 0);
        addRecord(fx, b, QStringLiteral("010002"), QStringLiteral("梁"), code, m3, c.zeroFirst ? 0 : 12, c.zeroFirst ? 0 : 0.1);
        Page page(fx);
        const KVQData *m = page.view.tableModel();
        ASSERT_EQ(m->rowCount(), 3);
        const QModelIndexList selected = page.view.tableView()->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        EXPECT_EQ(selected.first().row(), c.opened);
        EXPECT_EQ(page.view.histogramSource()->title(), QStringLiteral("梁"));
        EXPECT_EQ(page.view.histogramSource()->unit(), m3);
    }

    // Only groups: the chart opens on the first row, as before.
    Fixture fx;
    const QString a = fx.addProject(QStringLiteral("甲"));
    addRecord(fx, a, QStringLiteral("010"), QStringLiteral("混凝土"), none, none, 0, 0);
    addRecord(fx, a, QStringLiteral("020"), QStringLiteral("钢筋"), none, none, 0, 0);
    Page page(fx);
    EXPECT_EQ(page.view.histogramSource()->title(), QStringLiteral("混凝土"));
}

} // namespace kdiffresultkvqview_test
