// Two generated pricing files opened, calculated against the web-service stand-in and written
// into the window's comparison model, as the window does; then the result pages read it.
#include "comparetestsupport.h"
#include "kcomparemultitabview.h"
#include "kdiffdatasource.h"
#include "kdiffopenfileprogressview.h"
#include "kdiffresultdxgcview.h"
#include "kdiffresultfbfxdetailview.h"
#include "kdiffresultfbfxview.h"
#include "kpricingfixtures.h"
#include "resulttestsupport.h"

#include "compare/kcomparecontroller.h"
#include "global/kglobalvars.h"
#include "kwebservicestandin.h"
#include "ktb/ktb.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QStackedWidget>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace compareresultsendtoend_test {

namespace {

QString number(double v)
{
    return QString::number(v, 'f', 3);
}

} // namespace

TEST(CompareResultTablesEndToEnd, PagesShowTheCalculatedMatchResult)
{
    kresulttest::App app;
    // The stand-in's own templates: the sample's whole-project cost element is a trade, so the
    // bill-item page has a trade with items.
    KWebServiceStandin standin;
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    g_strServerUrl = standin.productUrl();
    KDiffDataSource source;

    // Open.
    source.addOpenFiles({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleSingle)});
    KDiffOpenFileProgressView open;
    bool opened = false;
    open.setDataSource(&source);
    open.setFinishedCallback([&] { opened = true; });
    open.setCancelCallback([] {});
    open.start();
    ASSERT_TRUE(kcomparetest::waitFor([&] { return opened; }));
    source.writeOpenedProjects();

    // Calculate.
    source.prepareCalculation();
    ASSERT_EQ(source.controllers().size(), 2);
    int finished = 0;
    source.forEachController([&](KCompareController *c) {
        QObject::connect(c, &KCompareController::sig_workFinished, [&](int e) {
            EXPECT_EQ(e, 0);
            ++finished;
        });
        QObject::connect(c, &KCompareController::sig_openFinished, [](int e) { ADD_FAILURE() << "query step failed " << e; });
        c->queryData();
    });
    ASSERT_TRUE(kcomparetest::waitFor([&] { return finished == 2; }, 60000));
    source.writeMatchResults();
    source.writeTemplates();
    const KTBTable match = source.model().findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    ASSERT_GT(match.recordCount(), 0);

    QStackedWidget stack;
    auto *dxgc = new KDiffResultDXGCView;
    auto *fbfx = new KDiffResultFBFXView;
    auto *detail = new KDiffResultFBFXDetailView;
    stack.addWidget(dxgc);
    stack.addWidget(fbfx);
    stack.addWidget(detail);
    stack.resize(1000, 760);
    stack.show();
    dxgc->setDataSource(&source);
    fbfx->setDataSource(&source);
    detail->setDataSource(&source);
    dxgc->reload();

    // What the pages must show, read from MatchResult directly (with the remainders the
    // single-project page has added).
    QHash<QString, QPair<double, double>> values; // project|code → first (UnitIndex, Percent) of the cost records
    QHash<QString, QString> names;                // code → name
    for (int i = match.recordCount() - 1; i >= 0; --i) {
        const KTBRecord r = match.records(i);
        if (r.asInteger("ZBModelType") != 1)
            continue;
        const QString code = r.asString("PbsElementCode");
        values.insert(r.asString("MciProjPbsElementID") + '|' + code, qMakePair(r.asFloat("UnitIndex"), r.asFloat("Percent")));
        names.insert(code, r.asString("PbsElementName"));
    }
    const QStringList projects = source.projectIds();
    ASSERT_EQ(projects.size(), 2);


    // The single-project page: every element row holds the values of its code.
    const DXGCViewData *d = dxgc->tableModel();
    ASSERT_GT(d->rowCount(), 1);
    ASSERT_EQ(d->columnCount(), 6);
    for (int p = 0; p < 2; ++p) {
        const auto whole = values.value(projects.at(p) + "|001");
        EXPECT_EQ(d->data(d->index(0, 2 + 2 * p)).toString(), number(whole.first)) << p;
        EXPECT_EQ(d->data(d->index(0, 3 + 2 * p)).toString(), number(whole.second)) << p;
    }
    int checked = 0;
    for (int r = 1; r < d->rowCount(); ++r) {
        const QString code = d->rowCode(r - 1);
        EXPECT_EQ(d->data(d->index(r, 1)).toString(), names.value(code)) << code.toStdString();
        for (int p = 0; p < 2; ++p) {
            const auto v = values.value(projects.at(p) + '|' + code);
            EXPECT_EQ(d->data(d->index(r, 2 + 2 * p)).toString(), number(v.first)) << code.toStdString();
            EXPECT_EQ(d->data(d->index(r, 3 + 2 * p)).toString(), number(v.second)) << code.toStdString();
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
    EXPECT_EQ(dxgc->histogramSource()->count(), 2);

    // The bill-item page's first trade.
    fbfx->reloadTabs();
    ASSERT_FALSE(fbfx->trades().empty());
    const FBFXData *f = fbfx->tableModel();
    ASSERT_EQ(fbfx->trades().front().at(1), QStringLiteral("001"));
    ASSERT_GT(f->rowCount(), 0);
    for (int r = 0; r < f->rowCount(); ++r) {
        const QString code = f->rows()[size_t(r)].at(1);
        EXPECT_TRUE(code.startsWith(fbfx->currentCode()));
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(f->data(f->index(r, 1 + p)).toString(), number(values.value(projects.at(p) + '|' + code).first)) << code.toStdString();
    }

    // "查看明细" of the first row: the detail of that bill item.
    QObject::connect(fbfx, &KDiffResultFBFXView::sig_tabChange, [&](int) {
        detail->setTradeCode(fbfx->currentCode());
        detail->setCurrentRow(fbfx->detailRow());
        detail->reloadTabs();
        stack.setCurrentWidget(detail);
    });
    stack.setCurrentWidget(fbfx);
    fbfx->slot_onDetail(0);
    EXPECT_EQ(stack.currentWidget(), detail);
    EXPECT_EQ(detail->tabView()->selected(), QList<int>{0});
    const QString item = f->rows()[0].at(1);
    const FBFXDetailData *dd = detail->tableModel();
    for (int r = 0; r < dd->rowCount(); ++r) {
        const QString code = dd->rows()[size_t(r)].at(1);
        EXPECT_EQ(code.left(item.size()), item);
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(dd->data(dd->index(r, 1 + p)).toString(), number(values.value(projects.at(p) + '|' + code).first));
    }
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

} // namespace compareresultsendtoend_test
