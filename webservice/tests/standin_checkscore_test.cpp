// The unit-price check's score, 100 x (1 - problem / checked) rounded half away from zero, at
// every exact half a table of checked amounts allows, worked out in whole cents: the score
// itself, and the pages and the workbook that show it after an upload.
#include "kbyhand.h"
#include "kwebservicestandin.h"
#include "kwstestclient.h"
#include "kwsview.h"
#include "ktestsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace standin_checkscore_test {

// Checked amounts in cents. A score 100 (C - P) / C is k + 1/2 exactly when 200 (C - P) = (2k + 1) C,
// so C - P = (2k + 1) C / 200 must be whole: every k for a multiple of 200 cents (2.00, 15840.00),
// k = 12, 37, 62, 87 for a multiple of 8 alone (635.52: 7/8 of it a problem is 12.5 points).
const qint64 kCheckedCents[] = {200,       63552,      126904,     316960,      1584000,    1457296,     7840200,
                                40465200,  3480007200, 9876543216, 12345678400, 400008,     100000000000};

// A whole number of cents as the figure's text: 12345 is "123.45".
QString centsText(qint64 cents)
{
    return kbyhand::ratio(cents < 0, cents < 0 ? -cents : cents, 100, 2);
}

struct Half {
    qint64 checked, problem; // cents
    QString score;           // by hand
};

// Every exact-half score of the table: k + 1/2 points, k + 1 by hand.
std::vector<Half> exactHalves()
{
    std::vector<Half> out;
    for (const qint64 c : kCheckedCents)
        for (int k = 0; k < 100; ++k) {
            const __int128 withoutProblem = __int128(2 * k + 1) * c;
            if (withoutProblem % 200 != 0)
                continue;
            const qint64 p = c - qint64(withoutProblem / 200);
            Half h{c, p, kbyhand::ratio(false, __int128(100) * (c - p), c, 0)};
            // The share is the half itself: k + 1/2 is (2k + 1) / 2.
            EXPECT_TRUE(kbyhand::Fraction(__int128(100) * (c - p), c) == kbyhand::Fraction(2 * k + 1, 2)) << c << " " << p;
            EXPECT_EQ(h.score, QString::number(k + 1));
            out.push_back(h);
        }
    return out;
}

double figure(qint64 cents) { return centsText(cents).toDouble(); }

TEST(CheckScoreAsByHand, EveryExactHalfOfTheTableGoesUp)
{
    const std::vector<Half> halves = exactHalves();
    ASSERT_GT(halves.size(), 500u);
    int wrong = 0;
    for (const Half &h : halves) {
        kwsview::Project p;
        p.checkedAmount = FigureTotal(figure(h.checked));
        p.problemAmount = FigureTotal(figure(h.problem));
        const QString got = QString::number(p.checkScore());
        if (got != h.score && ++wrong <= 20)
            ADD_FAILURE() << "checked " << centsText(h.checked).toStdString() << ", with a problem "
                          << centsText(h.problem).toStdString() << ": " << got.toStdString() << " points, by hand "
                          << h.score.toStdString();
    }
    EXPECT_EQ(wrong, 0) << " of " << halves.size();
}

// Around the halves and at the ends: just below a half goes down, just above it up; nothing
// checked, nothing wrong and all wrong.
TEST(CheckScoreAsByHand, BesideTheHalvesAndAtTheEnds)
{
    struct Case {
        qint64 checked, problem;
        int score;
    } cases[] = {
        {200, 187, 7},          // 6.5
        {200, 188, 6},          // 6
        {20000, 18701, 6},      // 6.495
        {20000, 18699, 7},      // 6.505
        {63552, 55608, 13},     // 12.5
        {63552, 55609, 12},     // 12.4998...
        {100000000000, 0, 100}, // nothing wrong
        {100000000000, 100000000000, 0},
        {0, 0, 100},            // nothing checked
    };
    for (const Case &c : cases) {
        kwsview::Project p;
        p.checkedAmount = FigureTotal(figure(c.checked));
        p.problemAmount = FigureTotal(figure(c.problem));
        // The expected score by hand, where there is a share to work out.
        if (c.checked > 0)
            EXPECT_EQ(kbyhand::ratio(false, __int128(100) * (c.checked - c.problem), c.checked, 0), QString::number(c.score));
        EXPECT_EQ(p.checkScore(), c.score) << centsText(c.checked).toStdString() << " " << centsText(c.problem).toStdString();
    }
}

// The score's row of the exported report as a spreadsheet reads it: the label, the stored number
// and its number format, and the unit.
const char kScoreRow[] = "import sys, openpyxl\n"
                         "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                         "for row in ws.iter_rows():\n"
                         "    if row[0].value == '\u4f53\u68c0\u5f97\u5206':\n"
                         "        print('%s|%r|%s|%s' % (row[0].value, row[1].value, row[1].number_format, row[2].value))\n";

class CheckScoreAsByHandOnThePages : public ::testing::Test {
protected:
    void SetUp() override
    {
        kwstest::ensureApplication();
        QString error;
        ASSERT_TRUE(standin.start(&error)) << error.toStdString();
    }

    // A pricing project whose bills sum to the checked amount: an ordinary bill for what has no
    // problem, and the problem split into three supplementary bills (a cent each to the first two,
    // the rest to the third).
    void upload(const QString &id, qint64 checked, qint64 problem)
    {
        auto bill = [&id](const char *code, qint64 cents, int type) {
            const double amount = figure(cents);
            return QJsonObject{{"kceprojid", id},   {"kcestructnodeid", "n1"}, {"code", code},    {"description", "土方"},
                               {"unit", "m3"},      {"quantity", 1},           {"rate", amount}, {"amount", amount},
                               {"bqitemtype", type}};
        };
        QJsonArray bills{bill("010101001001", checked - problem, 0)};
        if (problem >= 2)
            bills << bill("B01", 1, 1) << bill("B02", 1, 1) << bill("B03", problem - 2, 1);
        else if (problem > 0)
            bills << bill("B01", problem, 1);
        const QJsonArray tables{
            QJsonObject{{"tbname", "tb_mcisingleproj"},
                        {"data", QJsonArray{QJsonObject{{"mcisingleprojid", id}, {"name", "半分楼"}, {"floorarea", 100}}}}},
            QJsonObject{{"tbname", "user_kcestructnode"},
                        {"data", QJsonArray{QJsonObject{{"kceprojid", id}, {"kcestructnodeid", "n1"}, {"nodename", "单位一"}}}}},
            QJsonObject{{"tbname", "user_kcebqitem"}, {"data", bills}},
        };
        ASSERT_EQ(kwstest::post(standin.productUrl() + "api/ndb!insertZlibObjs.do",
                                kwstest::zlibCompress(QJsonDocument(tables).toJson(QJsonDocument::Compact))).status, 200);
    }

    QByteArray body(const QString &path)
    {
        const kwstest::Reply reply = kwstest::get(standin.productUrl() + path);
        EXPECT_EQ(reply.status, 200) << path.toStdString();
        return reply.body;
    }

    KWebServiceStandin standin;
};

// Halves the binary quotient took half a point low (6.499999999999995, 12.49999999999999,
// 2.499999999999991), through the upload, the check's reply, the two pages that state the score
// and the exported report.
TEST_F(CheckScoreAsByHandOnThePages, TheCheckPageTheResultsPageAndTheWorkbookShowTheScoreByHand)
{
    const std::vector<Half> halves{{200, 187, QString()},          {63552, 55608, QString()},   {316960, 309036, QString()},
                                   {1584000, 1354320, QString()},  {3480007200, 3393007020, QString()}};
    int n = 0;
    for (Half h : halves) {
        h.score = kbyhand::ratio(false, __int128(100) * (h.checked - h.problem), h.checked, 0);
        const QString id = QStringLiteral("half%1").arg(++n);
        ASSERT_NO_FATAL_FAILURE(upload(id, h.checked, h.problem));
        SCOPED_TRACE(centsText(h.problem).toStdString() + " of " + centsText(h.checked).toStdString() + ", by hand " +
                     h.score.toStdString());
        EXPECT_EQ(QJsonDocument::fromJson(body("mci/userbq!check.do?mcisingleprojid=" + id)).object().value("score").toInt(-1),
                  h.score.toInt());
        const QByteArray shown = "<span id=\"kws-score\">" + h.score.toUtf8() + "</span>";
        EXPECT_TRUE(body("mci/userbq!tradelist.do?mcisingleprojid=" + id).contains(shown));
        EXPECT_TRUE(body("mci/mci-examine!examine.do?mcisingleprojid=" + id).contains(shown));
        EXPECT_EQ(ktest::pythonOverFile(body("mci/userbq!exportExcel.do?mcisingleprojid=" + id), QString::fromUtf8(kScoreRow)),
                  QStringList{QStringLiteral("体检得分|%1|0|分").arg(h.score)});
    }
}

} // namespace standin_checkscore_test
