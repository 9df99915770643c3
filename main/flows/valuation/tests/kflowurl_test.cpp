// The one way the flow windows build service addresses: one "/" at the join, values encoded.
#include "flows/kflowurl.h"

#include "global/kglobalvars.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kflowurl_test {

// The six rows cover a slash on both sides, on one side and doubled on both. They differ only in
// the text around the join, so a failing row points at one rule of joinUrl.
TEST(FlowsUrlHelper, JoinsWithExactlyOneSlashWhateverEitherSideCarries)
{
    struct Case {
        const char *base;
        const char *path;
        const char *expected;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8/kmx/", "/mci/userbq!exportExcel.do", "http://127.0.0.1:8/kmx/mci/userbq!exportExcel.do"},
        {"http://127.0.0.1:8/kmx/", "mci/userbq!exportExcel.do", "http://127.0.0.1:8/kmx/mci/userbq!exportExcel.do"},
        {"http://127.0.0.1:8/kmx", "/mci/a.do", "http://127.0.0.1:8/kmx/mci/a.do"},
        {"http://127.0.0.1:8/kmx//", "//mci/a.do", "http://127.0.0.1:8/kmx/mci/a.do"},
        {"http://127.0.0.1:8/kmx/", "", "http://127.0.0.1:8/kmx/"},
        {"http://127.0.0.1:8/kmx/", "mci/a.do?fixed=1", "http://127.0.0.1:8/kmx/mci/a.do?fixed=1"},
    };
    // One expectation serves every row, so the streamed message names the base and path that
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(kflows::joinUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.path)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.expected))
            << c.base << " + " << c.path;
}

TEST(FlowsUrlHelper, QueryValuesArePercentEncodedAndReadBackWhole)
{
    // The value mixes characters that would end it early (& and #), one that starts an escape (%),
    // a + that form decoding reads as a space, a real space and non-Latin text.
    const QString awkward = QStringLiteral("a&b=c+d #e/f?%g 工程");
    // The path already carries a query, so the items have to follow it with & and not with a
    // second question mark.
    const QUrl url = kflows::joinUrl(QStringLiteral("http://127.0.0.1:8/kmx/"), QStringLiteral("/mci/x.do?fixed=1"),
                                     {{QStringLiteral("tenantid"), awkward}, {QStringLiteral("mcisingleprojid"), QStringLiteral("p1")}});
    const QString encoded = url.toString(QUrl::FullyEncoded);
    EXPECT_TRUE(encoded.startsWith(QStringLiteral("http://127.0.0.1:8/kmx/mci/x.do?fixed=1&tenantid=a%26b%3Dc%2Bd%20%23e"))) << encoded.toStdString();
    EXPECT_FALSE(encoded.contains(QLatin1Char('+')));
    const QUrlQuery query(url);
    // FullyDecoded is needed for the comparison: the default decoding leaves an encoded percent
    // sign as %25.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("tenantid"), QUrl::FullyDecoded), awkward);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("mcisingleprojid")), QStringLiteral("p1"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("fixed")), QStringLiteral("1"));

    // The form body uses the same encoding.
    EXPECT_EQ(kflows::encodeItems({{QStringLiteral("k v"), QStringLiteral("1&2")}, {QStringLiteral("x"), QString()}}),
              QByteArray("k%20v=1%262&x="));
}

TEST(FlowsUrlHelper, ServerUrlStartsAtTheConfiguredAddress)
{
    // The address is a global shared with the other tests in the process. The check below is an
    // EXPECT, so the restoring line still runs when it fails.
    const QString saved = g_strServerUrl;
    g_strServerUrl = QStringLiteral("http://127.0.0.1:5/kmx/");
    EXPECT_EQ(kflows::serverUrl(QStringLiteral("/mci/userbq!exportExcel.do"), {{QStringLiteral("mcisingleprojid"), QStringLiteral("u-1")}})
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("http://127.0.0.1:5/kmx/mci/userbq!exportExcel.do?mcisingleprojid=u-1"));
    g_strServerUrl = saved;
}

} // namespace kflowurl_test
