// The comparison as the main window's command runs it: the host opens two generated pricing
// files, the editing page is confirmed, the calculation runs against the web-service stand-in,
// the results show and the export writes a workbook that a spreadsheet reader then reads.
#include "comparetestsupport.h"
#include "kcomparemultitabview.h"
#include "kdiffcmpcalcprogressview.h"
#include "kdiffdatasource.h"
#include "kdiffdialoganswer.h"
#include "kdiffeditprojview.h"
#include "kdiffresultview.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kpricingfixtures.h"
#include "kxlsxread.h"
#include "resulttestsupport.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"
#include "compare/kcomparemodelmanager.h"
#include "compare/kexportcompareresult.h"
#include "global/kglobalvars.h"
#include "global/kmatchresult.h"
#include "kwebservicestandin.h"
#include "ktb/ktb.h"
#include "service/kactionservice.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparewindowendtoend_test {

namespace {

// The stand-in's replies, with the comparison model also naming the calculated element of the
// price templates, so that the price sheet has a trade row.
QString fixturesWithAModel(const QTemporaryDir &dir)
{
    const QString from = QStringLiteral(KWS_FIXTURE_DIR);
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString to = dir.path() + path.mid(from.size());
        QDir().mkpath(QFileInfo(to).path());
        QFile::copy(path, to);
    }
    QFile file(dir.path() + QStringLiteral("/product/ndb-comparemodel.json"));
    file.open(QIODevice::ReadOnly);
    QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QJsonArray body = root.value("body").toArray();
    body.append(QJsonObject{{"pname", "建筑工程"}, {"pbsname", "土石方"}, {"remark", ""}, {"modeltype", 1}, {"elementcode", "001009"},
                            {"pbsname08", "土石方工程"}, {"pbsname13", "土石方工程"}, {"pbselementcode08", "001001"},
                            {"pbselementcode13", "001001"}, {"ord", 9}});
    root.insert("body", body);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QJsonDocument(root).toJson());
    return dir.path();
}

} // namespace

TEST(CompareWindowToWorkbookEndToEnd, HostOpensCalculatesShowsAndExports)
{
    kresulttest::App app;
    QTemporaryDir fixtures;
    KWebServiceStandin::Options options;
    options.fixtureDir = fixturesWithAModel(fixtures);
    KWebServiceStandin standin(options);
    QString error;
    ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    g_strServerUrl = standin.productUrl();
    KCompareModelManager::freeInstance();
    KActionService::getInstance()->addCompareModelObserver(KCompareModelManager::getInstance());
    KActionService::getInstance()->loadCompareModel();
    ASSERT_TRUE(kcomparetest::waitFor([] { return !KCompareModelManager::getInstance()->getTradeList().isEmpty(); }));

    QStringList asked;
    kdiff::setAnswerHook([&](QDialog *dialog) {
        asked << QString::fromLatin1(dialog->metaObject()->className());
        return 1;
    });
    QPointer<KMXHXDBMainWidget> host = new KMXHXDBMainWidget(nullptr);
    host->show();
    host->openFiles({kcomparetest::pricing(kpricing::kSample), kcomparetest::pricing(kpricing::kSampleSingle)});
    KDiffViewTest *view = host->diffView();
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->editPage(); }));
    EXPECT_FALSE(host->m_maxBtn->isVisible());

    // The user confirms the projects; the calculation page takes over.
    view->editPage()->findChild<QPushButton *>("pushButtonCmpYes")->click();
    EXPECT_EQ(view->pageStack()->currentWidget(), view->calcPage());
    ASSERT_TRUE(kcomparetest::waitFor([&] { return view->pageStack()->currentWidget() == view->resultPage(); }, 60000));
    EXPECT_TRUE(host->m_maxBtn->isVisible());
    const KTBTable match = view->dataSource()->model().findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
    ASSERT_GT(match.recordCount(), 0);

    // The export, with the save dialog answered.
    QTemporaryDir out;
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) {
        return out.path() + QStringLiteral("/result.xlsx");
    });
    view->resultPage()->exportButton()->click();
    KExportCompareResult::setSaveFileHook({});
    const QJsonObject book = kxr::read(out.path() + QStringLiteral("/result.xlsx"));
    ASSERT_FALSE(book.contains("error")) << book.value("error").toString().toStdString();
    const QJsonArray sheets = book.value("sheets").toArray();
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).toObject().value("name").toString(), QStringLiteral("价指标"));
    EXPECT_EQ(sheets.at(1).toObject().value("name").toString(), QStringLiteral("量指标"));
    const QJsonObject cells = sheets.at(0).toObject().value("cells").toObject();
    EXPECT_EQ(cells.value("B2").toObject().value("v").toString(), QStringLiteral("            工程名称\r\n指标项"));

    // One column per project, in BidNode's order, with the values its records give.
    KDiffDataSource::Rows projects;
    view->dataSource()->projectList(projects);
    ASSERT_EQ(projects.size(), 2u);
    int row = 0;
    for (int r = 3; r < 10; ++r)
        if (cells.value(QStringLiteral("B%1").arg(r)).toObject().value("v").toString() == QStringLiteral("建筑工程"))
            row = r;
    ASSERT_GT(row, 0) << "no trade row";
    for (int p = 0; p < 2; ++p) {
        const QString column(QChar('C' + p));
        EXPECT_EQ(cells.value(column + "2").toObject().value("v").toString(), projects[size_t(p)].at(1));
        KMatchResult *result = view->dataSource()->controllers().value(projects[size_t(p)].at(0))->dataSource()->getMatchResult();
        EXPECT_EQ(cells.value(column + "3").toObject().value("v").toString(), QString::number(result->unitprice, 'f', 2));
        double measure = 0;
        for (int i = 0; i < match.recordCount(); ++i) {
            const KTBRecord r = match.records(i);
            if (r.asString("MciProjPbsElementID") == projects[size_t(p)].at(0) && r.asString("PbsElementName") == QStringLiteral("土石方工程")
                && r.asInteger("ZBModelType") == 1)
                measure += r.asFloat("MeasureValue");
        }
        EXPECT_EQ(cells.value(column + QString::number(row)).toObject().value("v").toString(),
                  QString::number(measure / result->floorarea, 'f', 2));
    }
    EXPECT_TRUE(asked.contains(QStringLiteral("KDiffQuestionDlg")));
    kdiff::setAnswerHook({});
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

} // namespace comparewindowendtoend_test
