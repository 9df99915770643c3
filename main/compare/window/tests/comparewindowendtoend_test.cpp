// The comparison as the main window's command runs it: the host opens two generated pricing
// files, the user types the projects' floor areas and starts, the calculation runs against the
// web-service stand-in, the results show and the export writes a workbook that a spreadsheet
// reader then reads: both sheets hold the figures of the files over the areas typed.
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
#include "kcompareprojitem.h"
#include "projeditview.h"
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
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace comparewindowendtoend_test {

namespace {

// What the fixture files hold, as the stand-in's templates value them (kind 6 "001" the fee
// total, "001001" the bills of 0101, kind 5 "001001" their quantity), and the area the user types.
struct Expected {
    QString name;
    QString area;
    double total, bills0101, quantity0101;
};

QString cell(const QJsonObject &cells, const QString &at) { return cells.value(at).toObject().value("v").toString(); }

// The row whose label column B holds the text; 0 when none does.
int rowOf(const QJsonObject &cells, const QString &label)
{
    for (int r = 3; r < 20; ++r)
        if (cell(cells, QStringLiteral("B%1").arg(r)) == label)
            return r;
    return 0;
}

QString money(double value) { return QString::number(value, 'f', 2); }

} // namespace

TEST(CompareWindowToWorkbookEndToEnd, HostOpensCalculatesShowsAndExports)
{
    kresulttest::App app;
    KWebServiceStandin standin;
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

    // The cards come with the areas the files give; the user types others over them.
    const Expected expected[] = {
        {QString::fromUtf8(kpricing::kBuildingName), QStringLiteral("1200"), kpricing::kKind1Total, kpricing::kKind1Bill0101,
         kpricing::kKind2Quantity},
        {QString::fromUtf8(kpricing::kSingleName), QStringLiteral("600"), kpricing::kUnitAAmount, kpricing::kUnitAItem1Amount,
         kpricing::kUnitAItem1Quantity},
    };
    KDiffEditProjView *edit = view->editPage();
    ASSERT_EQ(edit->pageData()->projCount(), 2);
    EXPECT_TRUE(edit->isReady());
    QPushButton *start = edit->findChild<QPushButton *>(QStringLiteral("pushButtonCmpYes"));
    ASSERT_TRUE(start);
    for (int p = 0; p < 2; ++p) {
        const QString name = edit->pageData()->projName(p);
        const Expected *e = std::find_if(std::begin(expected), std::end(expected), [&](const Expected &x) { return x.name == name; });
        ASSERT_NE(e, std::end(expected)) << name.toStdString();
        QLineEdit *area = edit->projView()->editView()->card(p)->findChild<QLineEdit *>(QStringLiteral("lineEditFloorArea"));
        ASSERT_TRUE(area && area->isVisible());
        QTest::mouseClick(area, Qt::LeftButton);
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(area, e->area);
    }
    ASSERT_TRUE(edit->isReady()) << edit->findChild<QLabel *>(QStringLiteral("labelWarning"))->text().toStdString();
    ASSERT_TRUE(start->isVisible());

    // The calculation page takes over, then the results.
    QTest::mouseClick(start, Qt::LeftButton);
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
    const QJsonObject prices = sheets.at(0).toObject().value("cells").toObject();
    const QJsonObject quantities = sheets.at(1).toObject().value("cells").toObject();
    EXPECT_EQ(cell(prices, "B2"), QStringLiteral("            工程名称\r\n指标项"));
    EXPECT_EQ(cell(prices, "B3"), QStringLiteral("总平米造价"));
    const int tradeRow = rowOf(prices, QStringLiteral("建筑工程"));
    const int elementRow = rowOf(prices, QStringLiteral("土石方工程"));
    ASSERT_GT(tradeRow, 3) << "no trade row";
    ASSERT_GT(elementRow, tradeRow) << "no element row under the trade";
    // The quantity sheet: its trade row without values, then the element with its unit.
    EXPECT_EQ(cell(quantities, "B3"), QStringLiteral("建筑工程"));
    EXPECT_EQ(cell(quantities, "B4"), QStringLiteral("土方工程量(m3/m2)"));

    // One column per project, each with the figures of its file over the area typed.
    QStringList columns;
    for (int p = 0; p < 2; ++p) {
        const QString column(QChar('C' + p));
        const QString name = cell(prices, column + "2");
        columns << name;
        const Expected *e = std::find_if(std::begin(expected), std::end(expected), [&](const Expected &x) { return x.name == name; });
        ASSERT_NE(e, std::end(expected)) << name.toStdString();
        SCOPED_TRACE(name.toStdString());
        const double area = e->area.toDouble();
        EXPECT_EQ(cell(prices, column + "3"), money(e->total / area));
        EXPECT_EQ(cell(prices, column + QString::number(tradeRow)), money(e->bills0101 / area));
        EXPECT_EQ(cell(prices, column + QString::number(elementRow)), money(e->bills0101 / area));
        EXPECT_EQ(cell(quantities, column + "2"), name);
        EXPECT_EQ(cell(quantities, column + "3"), QString());
        EXPECT_EQ(cell(quantities, column + "4"), money(e->quantity0101 / area));
    }
    QStringList names{expected[0].name, expected[1].name};
    columns.sort();
    names.sort();
    EXPECT_EQ(columns, names) << "each project once";
    EXPECT_TRUE(asked.contains(QStringLiteral("KDiffQuestionDlg")));
    kdiff::setAnswerHook({});
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

} // namespace comparewindowendtoend_test
