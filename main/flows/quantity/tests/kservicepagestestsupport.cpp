#include "kservicepagestestsupport.h"

#include "kwebservicestandin.h"
#include "web/webframe.h"
#include "web/webpage.h"
#include "web/webview.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QWebFrame>

#include <cmath>
#include <gtest/gtest.h>

namespace kservicepages {

Shown show(const QNetworkRequest &request, const QSize &size, const QString &picture)
{
    Shown shown;
    shown.url = request.url().toString();
    WebFrame frame{QString()};
    frame.resize(size);
    frame.show();
    QEventLoop loop;
    // The frame's own first load (of nothing) may finish after the request has started.
    QObject::connect(&frame, &WebFrame::sig_loadwebfinished, &loop, [&](bool ok) {
        if (frame.page()->mainFrame()->url().path() != request.url().path())
            return;
        shown.loaded = ok;
        loop.quit();
    });
    // A page that never finishes fails the test instead of holding it.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    frame.loadRequest(request);
    loop.exec();
    QWebFrame *main = frame.page()->mainFrame();
    shown.text = main->evaluateJavaScript(QStringLiteral("document.body.innerText")).toString();
    shown.rows = main->evaluateJavaScript(QStringLiteral(
                         "Array.prototype.map.call(document.querySelectorAll('tr'), function (tr) {"
                         "  return Array.prototype.map.call(tr.cells, function (c) { return c.innerText.trim(); }).join('|'); })"))
                     .toStringList();
    shown.contentsWidth = main->contentsSize().width();
    shown.contentsHeight = main->contentsSize().height();
    shown.viewWidth = frame.page()->viewportSize().width();
    if (!picture.isEmpty())
        frame.grab().save(picture);
    return shown;
}

Shown show(const QString &url, const QSize &size, const QString &picture)
{
    return show(QNetworkRequest(QUrl(url)), size, picture);
}

QStringList uploadedKeys(const KWebServiceStandin &standin, const QString &projectId)
{
    QSet<QString> keys;
    for (const KWebServiceStandin::Upload &u : standin.uploads(projectId))
        for (const kws::UploadedRow &r : u.rows)
            for (auto it = r.row.begin(); it != r.row.end(); ++it)
                keys.insert(it.key());
    QStringList out = keys.values();
    out.sort();
    return out;
}

QStringList leaks(const QString &text, const QStringList &keys)
{
    QStringList found;
    static const QRegularExpression guid(QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    static const QRegularExpression hexId(QStringLiteral("\\b[0-9A-Fa-f]{16,}\\b"));
    static const QRegularExpression table(QStringLiteral("\\btb_\\w+|\\bKRB[A-Za-z]*|\\buser_kce\\w+|\\bkmx(bqindex|csxmitem)\\b"));
    for (const QRegularExpression *re : {&guid, &hexId, &table}) {
        auto it = re->globalMatch(text);
        while (it.hasNext())
            found << it.next().captured(0);
    }
    for (const QString &key : keys)
        if (text.contains(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(key) + QStringLiteral("\\b"))))
            found << key;
    return found;
}

QString number(double value)
{
    // Four decimals, then the trailing zeros and a bare point dropped: 0.13333 -> "0.1333", 160 -> "160".
    QString text = QString::asprintf("%.4f", value);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

QString amount(double value) { return QString::asprintf("%.2f", value); }

QString figure(double value, const QString &unit) { return unit.startsWith(QStringLiteral("元")) ? amount(value) : number(value); }

QHash<QString, QString> categoryNames()
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-categorylist.json"));
    QHash<QString, QString> names;
    if (!file.open(QIODevice::ReadOnly))
        return names;
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("body")).toArray()) {
        const QJsonObject c = v.toObject();
        names.insert(c.value(QStringLiteral("level")).toInt() == 1 ? c.value(QStringLiteral("categorycode1")).toString()
                                                                    : c.value(QStringLiteral("categorycode2")).toString(),
                     c.value(QStringLiteral("categoryname")).toString());
    }
    return names;
}

QList<QJsonObject> uploaded(const KWebServiceStandin &standin, const QString &projectId, const char *table)
{
    QList<QJsonObject> rows;
    for (const kws::UploadedRow &r : standin.rows(projectId, QString::fromLatin1(table)))
        rows << r.row;
    return rows;
}

QByteArray get(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkReply *reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

QNetworkRequest personalRequest(KWebServiceStandin &standin)
{
    QNetworkAccessManager manager;
    QNetworkRequest tokenRequest{QUrl(standin.signOnTokenUrl())};
    tokenRequest.setRawHeader("Authorization", "Basic " + (standin.clientKey() + ':' + standin.clientSecret()).toLatin1().toBase64());
    tokenRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *token = manager.post(tokenRequest, "&username=demo&password=" + standin.demoAccount().password.toLatin1());
    QEventLoop loop;
    QObject::connect(token, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString access = QJsonDocument::fromJson(token->readAll()).object().value(QStringLiteral("access_token")).toString();
    delete token;
    QNetworkRequest personal(QUrl(standin.productUrl() + QStringLiteral("personal/personal!querypages.do?username=ZGVtbw%3D%3D")));
    personal.setRawHeader("Authorization", "Bearer " + access.toLatin1());
    return personal;
}

bool hasRow(const QStringList &rows, const QStringList &cells)
{
    for (const QString &row : rows) {
        const QStringList got = row.split(QLatin1Char('|'));
        int at = 0;
        for (const QString &g : got)
            if (at < cells.size() && g == cells[at])
                ++at;
        if (at == cells.size())
            return true;
    }
    return false;
}

QStringList workbookRows(const QByteArray &xlsx)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("book.xlsx")));
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(xlsx);
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QStringLiteral("import sys, openpyxl\n"
                                                       "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                       "for row in ws.iter_rows():\n"
                                                       "    cells = []\n"
                                                       "    for c in row:\n"
                                                       "        if c.value is None: continue\n"
                                                       "        if isinstance(c.value, (int, float)): cells.append('%.6f#%s' % (c.value, c.number_format))\n"
                                                       "        else: cells.append(str(c.value))\n"
                                                       "    if cells: print('|'.join(cells))\n"),
                  file.fileName()});
    python.waitForFinished(60000);
    return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int columnDecimals(const QList<double> &values)
{
    int most = 0;
    for (double v : values) {
        const QString shown = number(v);
        const int dot = shown.indexOf(QLatin1Char('.'));
        most = qMax(most, dot < 0 ? 0 : int(shown.size()) - dot - 1);
    }
    return most;
}

QString fixed(double value, int decimals) { return QString::number(value, 'f', decimals); }

QString bookNumber(double value, const QString &format) { return QString::asprintf("%.6f", value) + QLatin1Char('#') + format; }

void expectResultPage(const Shown &page, const QStringList &headRow, const QStringList &keys, const char *what)
{
    EXPECT_TRUE(page.loaded) << what;
    EXPECT_TRUE(hasRow(page.rows, headRow)) << what << ": " << page.rows.join('\n').toStdString();
    EXPECT_EQ(leaks(page.text, keys), QStringList()) << what;
    EXPECT_FALSE(page.scrollsSideways()) << what << " " << page.contentsWidth << " > " << page.viewWidth;
}

void walkOnDisplay(const std::function<void(const QString &pictures)> &walk)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    walk(shots);
}

} // namespace kservicepages
