// The comparison of the sample pair (sample.KCE5's 1号楼 and sample-single.KCE5's 单体工程) read as
// a cost engineer reads it beside the pricing flow's index page: every row of the single-project
// page, the bill-item page and the exported workbook is the figure worked out here from the
// samples' bills and the stand-in's template, which is the figure the index page shows for the
// same element (单项工程造价指标: 工程造价 1250.00, 土石方工程 416.67 33.33%, 其他工程 750.00 60.00%,
// 措施项目 83.33 6.67%; 专业造价指标: 建筑工程 1250.00); and the page check over two runs.
#include "comparetestsupport.h"
#include "comparewindowtestsupport.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxview.h"
#include "kdiffresultkvqview.h"
#include "kdiffresultview.h"
#include "kbyhand.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kpagecheck.h"
#include "kpricingsamplepair.h"
#include "resulttestsupport.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparisonagrees_test {

namespace {

using kpagecheck::Row;

// The pair compared through the comparison window to its result pages, over the areas the files
// give; the pages and the exported workbook handed to the checks; then the window closes.
void compareThePair(const std::function<void(KDiffResultView *, const QJsonObject &book)> &checks,
                    const QJsonObject &templates = QJsonObject())
{
    kresulttest::App app;
    KWebServiceStandin standin;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::startStandinWithCompareModel(standin));
    if (!templates.isEmpty()) {
        QString error;
        ASSERT_TRUE(standin.addReply(templates, &error)) << error.toStdString();
    }
    kdiff::setAnswerHook([](QDialog *) { return 1; });
    QPointer<KMXHXDBMainWidget> host;
    KDiffViewTest *view = nullptr;
    ASSERT_NO_FATAL_FAILURE(kcomparetest::openTheSamples(host, view));
    QPushButton *start = view->editPage()->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    ASSERT_TRUE(start && view->editPage()->isReady());
    QTest::mouseClick(start, Qt::LeftButton);
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, ktest::kEventWaitMs));

    const QJsonObject book = kresulttest::exportedWorkbook(view->resultPage()->exportButton());
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();

    checks(view->resultPage(), book);

    kcomparetest::closeTheWindow(host);
}

QString text(const QAbstractItemModel *m, int row, int column) { return m->data(m->index(row, column)).toString(); }

// The project of a pair of columns of the single-project page, by its header.
QString dxgcProject(const DXGCHeaderData *header, int column) { return text(header, 0, column + 1); }

// A share as the single-project page shows it, in per cent without the sign.
kpagecheck::Figure percentFigure(const QString &shown)
{
    kpagecheck::Figure f = kpagecheck::figure(shown);
    f.value /= 100;
    f.decimals += 2;
    return f;
}

// Every figure of the result pages and the workbook as the page check reads them.
QList<Row> comparisonRows(KDiffResultView *results, const QJsonObject &book)
{
    QList<Row> rows;
    // The single-project page: its labels (1, 1.1, 1.1.1) give each row's place.
    const DXGCViewData *dxgc = results->dxgcView()->tableModel();
    const DXGCHeaderData *dxgcHeader = results->dxgcView()->headerModel();
    for (int c = 2; c + 1 < dxgc->columnCount(); c += 2) {
        QStringList above;
        for (int r = 0; r < dxgc->rowCount(); ++r) {
            const int depth = text(dxgc, r, 0).count(QLatin1Char('.'));
            above = above.mid(0, depth);
            Row row;
            row.project = dxgcProject(dxgcHeader, c);
            row.page = QStringLiteral("各单项工程指标对比");
            row.path = above + QStringList{text(dxgc, r, 1)};
            above = row.path;
            row.unit = QStringLiteral("元/m2");
            row.per = kpagecheck::figure(text(dxgc, r, c));
            row.share = percentFigure(text(dxgc, r, c + 1));
            rows << row;
        }
    }
    // The bill-item page of its trade: the trade's parts.
    const FBFXData *fbfx = results->fbfxView()->tableModel();
    const QString trade = results->fbfxView()->trades().empty() ? QString() : results->fbfxView()->trades().front().at(0);
    for (int p = 0; p < int(fbfx->projects().size()); ++p)
        for (int r = 0; r < fbfx->rowCount(); ++r) {
            Row row;
            row.project = fbfx->projects()[size_t(p)].at(1);
            row.page = QStringLiteral("分部分项指标对比");
            row.table = trade;
            row.path = QStringList{trade, text(fbfx, r, 0)};
            row.unit = QStringLiteral("元/m2");
            row.per = kpagecheck::figure(text(fbfx, r, 1 + p));
            rows << row;
        }
    // The main quantities: groups over their quantities.
    const KVQData *kvq = results->kvqView()->tableModel();
    for (int p = 0; p < kvq->projectNames().size(); ++p) {
        QStringList above;
        for (int r = 0; r < kvq->rowCount(); ++r) {
            const int depth = text(kvq, r, 0).count(QLatin1Char('.'));
            above = above.mid(0, depth);
            Row row;
            row.project = kvq->projectNames().at(p);
            row.page = QStringLiteral("主要工程量指标对比");
            row.path = above + QStringList{text(kvq, r, 1)};
            above = row.path;
            row.unit = text(kvq, r, 2);
            row.per = kpagecheck::figure(text(kvq, r, 3 + p));
            rows << row;
        }
    }
    // The workbook's sheets: a project a column, its rows under the rows less indented.
    for (const QJsonValue &s : book.value("sheets").toArray()) {
        const QJsonObject sheet = s.toObject();
        const QJsonObject cells = sheet.value("cells").toObject();
        for (QChar column = QLatin1Char('C'); cells.contains(QString(column) + QLatin1Char('2')); column = QChar(column.unicode() + 1)) {
            QList<int> indents;
            QStringList above;
            for (int r = 3; cells.contains(QStringLiteral("B%1").arg(r)); ++r) {
                const QJsonObject label = cells.value(QStringLiteral("B%1").arg(r)).toObject();
                const int indent = label.value("indent").toInt();
                while (!indents.isEmpty() && indents.last() >= indent) {
                    indents.removeLast();
                    above.removeLast();
                }
                QString name = label.value("v").toString();
                QString unit = QStringLiteral("元/m2");
                // The quantity sheet names a unit after its element: 土方工程量(m3/m2).
                if (name.endsWith(QLatin1Char(')')) && name.contains(QLatin1Char('('))) {
                    unit = name.mid(name.lastIndexOf(QLatin1Char('(')) + 1).chopped(1);
                    name = name.left(name.lastIndexOf(QLatin1Char('(')));
                }
                Row row;
                row.project = cells.value(QString(column) + QLatin1Char('2')).toObject().value("v").toString();
                row.page = sheet.value("name").toString();
                row.path = above + QStringList{name};
                row.unit = sheet.value("name").toString() == QStringLiteral("量指标") && unit == QStringLiteral("元/m2") ? QString() : unit;
                const QJsonObject figure = cells.value(QString(column) + QString::number(r)).toObject();
                if (figure.value("type").toString() == QStringLiteral("n"))
                    row.per = kpagecheck::exact(figure.value("num").toDouble(), figure.value("fmt").toString().section('.', 1).size());
                rows << row;
                indents << indent;
                above << name;
            }
        }
    }
    return rows;
}

} // namespace

TEST(ComparisonAgreesWithIndexPages, TheSamplePairOnEveryPageAndInTheWorkbook)
{
    const QList<kpricing::PairProject> pair = kpricing::samplePair();
    compareThePair([&](KDiffResultView *results, const QJsonObject &book) {
        // The single-project page: per project its whole cost, then each part with its share;
        // 土石方工程 lists nothing under it, so its remainder 其他 is the whole of it.
        const DXGCViewData *dxgc = results->dxgcView()->tableModel();
        const DXGCHeaderData *header = results->dxgcView()->headerModel();
        QStringList labels, names;
        for (int r = 0; r < dxgc->rowCount(); ++r) {
            labels << text(dxgc, r, 0);
            names << text(dxgc, r, 1);
        }
        EXPECT_EQ(labels, (QStringList{"1", "1.1", "1.1.1", "1.2", "1.3"}));
        EXPECT_EQ(names, (QStringList{"总平米造价", "土石方工程", "其他", "其他工程", "措施项目"}));
        int projectsSeen = 0;
        for (int c = 2; c + 1 < dxgc->columnCount(); c += 2) {
            const QString name = dxgcProject(header, c);
            const kpricing::PairProject *p = nullptr;
            for (const kpricing::PairProject &x : pair)
                if (x.name == name)
                    p = &x;
            ASSERT_TRUE(p) << name.toStdString();
            ++projectsSeen;
            SCOPED_TRACE(name.toStdString());
            // Each figure by hand: the cost over the area, the share the cost over its whole, on
            // the integers of their digits.
            auto expectRow = [&](int r, const kpricing::PairIndex &i, double whole) {
                EXPECT_EQ(text(dxgc, r, c), kbyhand::quotient(i.cost, p->area, 3)) << names[r].toStdString();
                EXPECT_EQ(text(dxgc, r, c + 1), kbyhand::quotient(kbyhand::shifted(kbyhand::digitsOf(i.cost), 2),
                                                                  kbyhand::digitsOf(whole), 3))
                    << names[r].toStdString();
                // The index page's figure of the element: the same at its two decimals.
                EXPECT_EQ(kbyhand::rounded(text(dxgc, r, c), 2), kbyhand::quotient(i.cost, p->area, 2));
            };
            const double total = p->index(QStringLiteral("工程造价"))->cost;
            const double earthworks = p->index(QStringLiteral("土石方工程"))->cost;
            expectRow(0, *p->index(QStringLiteral("工程造价")), total);
            expectRow(1, *p->index(QStringLiteral("土石方工程")), total);
            expectRow(2, *p->index(QStringLiteral("土石方工程")), earthworks);
            expectRow(3, *p->index(QStringLiteral("其他工程")), total);
            expectRow(4, *p->index(QStringLiteral("措施项目")), total);
        }
        EXPECT_EQ(projectsSeen, 2);

        // The bill-item page of the trade 工程造价: its three parts per project.
        const FBFXData *fbfx = results->fbfxView()->tableModel();
        ASSERT_EQ(fbfx->rowCount(), 3);
        for (int p = 0; p < int(fbfx->projects().size()); ++p) {
            const QString name = fbfx->projects()[size_t(p)].at(1);
            for (const kpricing::PairProject &x : pair)
                if (x.name == name)
                    for (int r = 0; r < 3; ++r) {
                        const kpricing::PairIndex *i = x.index(text(fbfx, r, 0));
                        ASSERT_TRUE(i) << text(fbfx, r, 0).toStdString();
                        EXPECT_EQ(text(fbfx, r, 1 + p), kbyhand::quotient(i->cost, x.area, 3)) << name.toStdString();
                    }
        }

        // The workbook, read by openpyxl: 建筑工程 is the whole cost, as the index page's
        // 专业造价指标 gives it, over its three parts; each cell the figure itself.
        const QJsonObject prices = book.value("sheets").toArray().at(0).toObject().value("cells").toObject();
        QStringList rowsOfBook;
        for (int r = 3; prices.contains(QStringLiteral("B%1").arg(r)); ++r)
            rowsOfBook << prices.value(QStringLiteral("B%1").arg(r)).toObject().value("v").toString();
        EXPECT_EQ(rowsOfBook, (QStringList{"总平米造价", "建筑工程", "土石方工程", "其他工程", "措施项目"}));
        int columns = 0;
        for (const char *column : {"C", "D"}) {
            const QString name = prices.value(QLatin1String(column) + QLatin1Char('2')).toObject().value("v").toString();
            for (const kpricing::PairProject &x : pair) {
                if (x.name != name)
                    continue;
                ++columns;
                const double figures[] = {x.index(QStringLiteral("工程造价"))->perM2, x.index(QStringLiteral("工程造价"))->perM2,
                                          x.index(QStringLiteral("土石方工程"))->perM2, x.index(QStringLiteral("其他工程"))->perM2,
                                          x.index(QStringLiteral("措施项目"))->perM2};
                for (int r = 0; r < 5; ++r) {
                    const QJsonObject cell = prices.value(QLatin1String(column) + QString::number(3 + r)).toObject();
                    EXPECT_EQ(cell.value("type").toString(), QStringLiteral("n")) << name.toStdString() << " " << rowsOfBook.value(r).toStdString();
                    EXPECT_NEAR(cell.value("num").toDouble(), figures[r], 1e-9 * figures[r]) << name.toStdString() << " " << rowsOfBook.value(r).toStdString();
                }
            }
        }
        EXPECT_EQ(columns, 2);
    });
}

// With a quantity element of the bills no bill code measured (其他编码 without keys), the
// main-quantity page lists each such bill of a project as a row of its own under that element,
// numbered in the file's order, as the index page lists them; the element is their heading.
TEST(ComparisonAgreesWithIndexPages, BillsNoBillCodeMeasuredAreQuantityRowsOfTheirOwn)
{
    const QList<kpricing::PairProject> pair = kpricing::samplePair();
    const QJsonObject templates = kpricing::templatesWithLeftoverQuantities(QStringLiteral(KWS_FIXTURE_DIR));
    ASSERT_FALSE(templates.isEmpty());
    compareThePair(
        [&](KDiffResultView *results, const QJsonObject &) {
            const KVQData *kvq = results->kvqView()->tableModel();
            const QVector<QString> projects = kvq->projectNames();
            ASSERT_EQ(projects.size(), 2);
            // The rows by code: the longest list is 1号楼's; where a project has no row of the
            // code, the page shows 0.000, as for any index it lacks.
            QStringList expected{QStringLiteral("1|工程量指标||||")};
            const int longest = pair.at(0).quantities.size() >= pair.at(1).quantities.size() ? 0 : 1;
            for (int i = 0; i < pair.at(longest).quantities.size(); ++i) {
                const kpricing::PairQuantity &q = pair.at(longest).quantities.at(i);
                if (i == 1)
                    expected << QStringLiteral("1.2|其他工程量||||");
                QStringList line{i == 0 ? QStringLiteral("1.1") : QStringLiteral("1.2.%1").arg(i), q.name, q.unit};
                for (const QString &name : projects) {
                    QString figure = QStringLiteral("0.000");
                    for (const kpricing::PairProject &p : pair)
                        if (p.name == name && i < p.quantities.size()) {
                            EXPECT_EQ(p.quantities.at(i).name, q.name) << name.toStdString();
                            figure = kbyhand::quotient(p.quantities.at(i).quantity, p.area, 3);
                        }
                    line << figure;
                }
                expected << line.join(QLatin1Char('|')) + QLatin1Char('|');
            }
            QStringList shown;
            for (int r = 0; r < kvq->rowCount(); ++r) {
                QStringList line;
                for (int c = 0; c < kvq->columnCount(); ++c)
                    line << text(kvq, r, c);
                shown << line.join(QLatin1Char('|')) + QLatin1Char('|');
            }
            EXPECT_EQ(shown.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        },
        templates);
}

// Two comparisons of the pair: on each page and in the workbook every row that others are listed
// under is their sum, each name of a project one figure, and the second lists the first's rows
// in their order.
TEST(ParentsAreTheirChildren, TheComparisonPagesAndWorkbookOfTwoRuns)
{
    QList<Row> runs[2];
    for (QList<Row> &run : runs)
        compareThePair([&](KDiffResultView *results, const QJsonObject &book) { run = comparisonRows(results, book); });
    for (const QList<Row> &run : runs) {
        ASSERT_GT(run.size(), 20);
        EXPECT_EQ(kpagecheck::parentFaults(run), QStringList());
        EXPECT_EQ(kpagecheck::nameFaults(run), QStringList());
    }
    EXPECT_EQ(kpagecheck::orderFaults(runs[0], runs[1]), QStringList());
}

} // namespace comparisonagrees_test
