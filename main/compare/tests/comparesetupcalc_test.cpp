// The set-up and calculation end to end: generated pricing files opened by real controllers,
// the projects reshaped through the editing page, then calculated, uploaded to the stand-in and
// written into the comparison model.
#include "comparetestsupport.h"

#include "kcompareprojitem.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "kdiffopenfileprogressview.h"
#include "kfixturedescription.h"
#include "kpricingfixtures.h"
#include "projeditview.h"
#include "ui_kcompareprojitem.h"
#include "ui_kcompareprojitemktb.h"

#include "compare/kcomparecontroller.h"
#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kglobalrecords.h"
#include "kwebservicestandin.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparesetupcalc_test {

namespace {

const QString kDb = QStringLiteral("DB");

struct App {
    App() { kcomparetest::ensureApp(); }
};

struct Comparison : App {
    KWebServiceStandin standin;
    KDiffDataSource source;
    KDiffOpenFileProgressView openPage;
    KDiffEditProjView editPage;
    KDiffCmpCalcProgressView calcPage;
    int opened = 0;
    int calculated = 0;
    int runs = 0;
    QStringList dialogs;

    explicit Comparison(const QStringList &files)
    {
        kcomparetest::ensureApp();
        QString error;
        EXPECT_TRUE(standin.start(&error)) << error.toStdString();
        g_strServerUrl = standin.productUrl();
        g_pUserInfo->m_strTenantId = QStringLiteral("t-1");
        // The move dialog's answer: the first other project. Any other dialog: confirm.
        kdiff::setAnswerHook([this](QDialog *d) {
            dialogs << QString::fromLatin1(d->metaObject()->className());
            if (auto *list = d->findChild<QListWidget *>(QStringLiteral("listWidget")))
                list->setCurrentRow(0);
            return 1;
        });
        source.addOpenFiles(files);
        openPage.setDataSource(&source);
        openPage.setFinishedCallback([this] { ++opened; });
        openPage.start();
    }
    ~Comparison()
    {
        kdiff::setAnswerHook({});
        g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
        g_pUserInfo->clear();
    }

    // What the window does between the pages: the opened projects to the editing page, and
    // its start button to the calculation.
    void edit()
    {
        source.writeOpenedProjects();
        editPage.setDataSource(&source);
        editPage.setRunHandler([this] {
            ++runs;
            source.prepareCalculation();
            calcPage.setDataSource(&source);
            calcPage.setFinishedCallback([this] { ++calculated; });
            calcPage.show();
            calcPage.reload();
            calcPage.startCalc();
        });
        editPage.refresh();
        editPage.resize(990, 632);
        editPage.show();
    }
    KTBTable table(const char *name) const { return source.model().findTable(kDb, QString::fromLatin1(name)); }
    KCompareProjItem *card(int proj) const { return editPage.projView()->editView()->card(proj); }
    // The single-project documents the stand-in received, by project id.
    QMap<QString, QJsonObject> uploads() const
    {
        QMap<QString, QJsonObject> out;
        for (const KWsRecordedRequest &r : standin.requests(QStringLiteral("api/ndb!insertSingleProj.do"))) {
            const QJsonObject p = QJsonDocument::fromJson(r.body.formValue(QStringLiteral("UpdateContent")).toUtf8())
                                      .object()
                                      .value(QStringLiteral("Data"))
                                      .toArray()
                                      .at(0)
                                      .toObject();
            out.insert(p.value(QStringLiteral("mcisingleprojid")).toString(), p);
        }
        return out;
    }
};

} // namespace

TEST(CompareSetupAndCalculationEndToEnd, EditedProjectsAreCalculatedAndUploaded)
{
    Comparison run({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleSingle)});
    ASSERT_TRUE(kcomparetest::waitFor([&] { return run.opened == 1; }));
    run.edit();
    KDiffEditProjViewKtbData *data = run.editPage.pageData();
    ASSERT_EQ(data->projCount(), 2);
    ASSERT_EQ(data->projTitle(0), QString::fromUtf8(kpricing::kBuildingName));
    ASSERT_EQ(data->itemCount(0), 2);
    ASSERT_EQ(data->itemCount(1), 1);

    // Through the cards as the user does it: a new name, a floor area typed, a file moved.
    const QString renamed = QStringLiteral("对比楼 'B' %1");
    Q_EMIT run.card(1)->projNameChanged(run.card(1), renamed);
    run.card(0)->ui->lineEditFloorArea->setText(QStringLiteral("120"));
    const QString moving = data->itemName(0, 1);
    run.card(0)->fileRow(1)->form()->pushMove->click();
    EXPECT_EQ(run.dialogs, QStringList{"KDiffProjItemMoveDlg"});
    EXPECT_EQ(data->itemCount(0), 1);
    EXPECT_EQ(data->itemCount(1), 2);
    EXPECT_EQ(data->itemName(1, 1), moving);
    ASSERT_TRUE(run.editPage.isReady()) << run.editPage.findChild<QLabel *>(QStringLiteral("labelWarning"))->text().toStdString();

    const double singleArea = data->projFloorArea(1);
    run.editPage.findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"))->click();
    ASSERT_EQ(run.runs, 1);
    ASSERT_EQ(run.source.controllers().size(), 2);
    ASSERT_TRUE(run.calcPage.isCalculating());
    ASSERT_TRUE(kcomparetest::waitFor([&] { return run.calculated == 1; }, ktest::kEventWaitMs));
    EXPECT_FALSE(run.calcPage.isCalculating());
    EXPECT_TRUE(run.calcPage.failures().isEmpty());
    EXPECT_EQ(run.dialogs, QStringList{"KDiffProjItemMoveDlg"}); // no failure to tell

    // One upload per project, with the edited names and floor areas.
    const QStringList ids = run.source.projectIds();
    ASSERT_EQ(ids.size(), 2);
    const QMap<QString, QJsonObject> sent = run.uploads();
    ASSERT_EQ(sent.keys().size(), 2);
    EXPECT_EQ(run.standin.requests(QStringLiteral("api/ndb!insertSingleProj.do")).size(), 2);
    ASSERT_TRUE(sent.contains(ids.at(0)) && sent.contains(ids.at(1)));
    EXPECT_EQ(sent.value(ids.at(0)).value(QStringLiteral("name")).toString(), changeHttpCode(QString::fromUtf8(kpricing::kBuildingName)));
    EXPECT_EQ(sent.value(ids.at(0)).value(QStringLiteral("floorarea")).toDouble(), 120.0);
    EXPECT_EQ(sent.value(ids.at(1)).value(QStringLiteral("name")).toString(), changeHttpCode(renamed));
    EXPECT_EQ(sent.value(ids.at(1)).value(QStringLiteral("floorarea")).toDouble(), singleArea);
    for (const QString &id : ids)
        EXPECT_FALSE(sent.value(id).value(QStringLiteral("pbsarray")).toObject().value(QStringLiteral("Data")).toArray().isEmpty()) << id.toStdString();

    // The cards ended at 100 and the projects are marked finished.
    KDiffEditProjViewKtbData *calcData = run.calcPage.projData();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(calcData->projPercent(i), 100) << i;
        EXPECT_EQ(run.calcPage.projEditView()->card(i)->ui->labelPercent->text(), QStringLiteral("100%")) << i;
        EXPECT_EQ(calcData->projCtrlUUID(i), ids.at(i));
    }
    EXPECT_TRUE(calcData->allProjsFinished());

    // The indices land in the comparison model under each project's CtrlUUID.
    run.source.writeMatchResults();
    const KTBTable results = run.table("MatchResult");
    QMap<QString, int> perProject;
    for (int i = 0; i < results.recordCount(); ++i) {
        const KTBRecord r = results.records(i);
        const QString id = r.asString(QStringLiteral("MciProjPbsElementID"));
        ++perProject[id];
        if (id == ids.at(0) && r.asFloat(QStringLiteral("BuildArea")) != 0) {
            EXPECT_EQ(r.asFloat(QStringLiteral("BuildArea")), 120.0);
        }
    }
    EXPECT_EQ(perProject.keys(), [&] {
        QStringList sorted = ids;
        sorted.sort();
        return sorted;
    }());
    for (const QString &id : ids)
        EXPECT_GT(perProject.value(id), 0) << id.toStdString();
}

TEST(CompareSetupAndCalculationEndToEnd, AProjectWhoseQueryFailsStillEndsThePage)
{
    // The second project's unit becomes, case by case, a model the query cannot use.
    const struct {
        const char *what;
        std::function<QString(const QString &unitModel, const QTemporaryDir &dir)> badUnit;
    } cases[] = {
        // A pricing model whose summary has no amount: reading it fails, and the controller
        // reports that only as a failed open.
        {"a summary without an amount",
         [](const QString &, const QTemporaryDir &dir) {
             QString error;
             const KTBModel bad = kfixture::modelFromText(QStringLiteral(R"({"models": {"bad": {"databases": [{"name": "BusinessDB",
        "tables": [{"name": "Summary", "fields": [{"name": "SummaryID", "kind": "key"}, {"name": "GrossRateTypeID", "type": "integer"}],
        "rows": [[1, 1]]}]}]}}, "outputs": []})"),
                                                          QStringLiteral("bad"), &error);
             EXPECT_FALSE(bad.isNull()) << error.toStdString();
             const QString path = dir.filePath(QStringLiteral("KCE_bad.KTB"));
             KTBModelPersistent(bad).saveAs(path, ffPlainXml);
             return path;
         }},
        // The unit's own model cut to a third: it cannot be loaded, and the project's figures
        // must not pass for the whole project without it.
        {"a unit model cut to a third",
         [](const QString &unitModel, const QTemporaryDir &dir) {
             QFile in(unitModel);
             EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << unitModel.toStdString();
             const QByteArray bytes = in.readAll();
             const QString path = dir.filePath(QStringLiteral("KCE_cut.KTB"));
             QFile out(path);
             EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(bytes.left(bytes.size() / 3)) == bytes.size() / 3);
             return path;
         }},
    };
    for (const auto &c : cases) {
        Comparison run({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleSingle)});
        ASSERT_TRUE(kcomparetest::waitFor([&] { return run.opened == 1; })) << c.what;
        run.edit();
        KDiffEditProjViewKtbData *data = run.editPage.pageData();
        ASSERT_EQ(data->projCount(), 2) << c.what;
        bool flag = false;
        run.editPage.onProjNameChanged(1, flag, QStringLiteral("坏楼"));
        run.editPage.onProjFloorAreaChanged(0, flag, 300);
        run.editPage.onProjFloorAreaChanged(1, flag, 300);
        ASSERT_TRUE(run.editPage.isReady()) << c.what;

        QTemporaryDir dir;
        const KTBTable bid = run.table("BidNode");
        const int second = data->projBidNodeId(1);
        for (int i = 0; i < bid.recordCount(); ++i)
            if (bid.records(i).asInteger(QStringLiteral("PID")) == second)
                bid.records(i).setAsString(QStringLiteral("KTBFilePath"),
                                           c.badUnit(bid.records(i).asString(QStringLiteral("KTBFilePath")), dir));

        run.editPage.findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"))->click();
        ASSERT_TRUE(kcomparetest::waitFor([&] { return run.calculated == 1; }, ktest::kEventWaitMs)) << c.what;
        const QStringList ids = run.source.projectIds();
        EXPECT_EQ(run.calcPage.failures().keys(), QStringList{ids.at(1)}) << c.what;
        EXPECT_NE(run.calcPage.failures().value(ids.at(1)), 0) << c.what;
        // The user was told before the results, and the card shows it.
        EXPECT_EQ(run.dialogs, (QStringList{"KDiffQuestionDlg"})) << c.what;
        EXPECT_EQ(run.calcPage.projEditView()->card(1)->ui->label_4->text(), QStringLiteral("计算失败")) << c.what;
        EXPECT_EQ(run.calcPage.projEditView()->card(0)->ui->label_4->text(), QStringLiteral("计算完成")) << c.what;
        // Only the project that was calculated went to the service.
        EXPECT_EQ(run.uploads().keys(), QStringList{ids.at(0)}) << c.what;
        // The results hold the calculated project alone; the user's projects keep both.
        KDiffDataSource::Rows shown;
        run.source.projectList(shown);
        EXPECT_EQ(shown, (KDiffDataSource::Rows{{ids.at(0), QString::fromUtf8(kpricing::kBuildingName)}})) << c.what;
        run.source.writeMatchResults();
        run.source.writeBillItems();
        for (const char *name : {"MatchResult", "FBFX:BQItem"}) {
            QSet<QString> of;
            const KTBTable rows = run.table(name);
            for (int i = 0; i < rows.recordCount(); ++i)
                of.insert(rows.records(i).asString(QStringLiteral("MciProjPbsElementID")));
            EXPECT_EQ(of, QSet<QString>{ids.at(0)}) << c.what << " " << name;
        }
        EXPECT_EQ(ids.size(), 2) << c.what;
        run.editPage.refresh();
        EXPECT_EQ(run.editPage.pageData()->projCount(), 2) << c.what;
    }
}

} // namespace comparesetupcalc_test
