/*
 * Loads a result page in a real web frame, or a workbook through openpyxl, and turns both into
 * plain strings and rows that tests can compare with figures formatted here. One path runs from
 * show() through the strings of Shown to pageRows(); the other runs from workbook bytes through
 * lines printed by Python to workbookPageRows(). Both end in indexRows(), so a page and its
 * workbook give rows of the same shape. Between the steps a row travels as one string with its
 * cells joined by "|", often led by its indent, and each reader must take that prefix off before
 * it counts columns. The functions keep no state between calls.
 */
#include "kservicepagestestsupport.h"
#include "kbyhand.h"
#include "ktestsupport.h"

#include "kstandinsignon.h"
#include "kwebservicestandin.h"
#include "web/kpagenetwork.h"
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
#include <QVariant>
#include <QVariantMap>
#include <QWebFrame>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace kservicepages {

// Blocks in a local event loop until the page has finished or the wait time is over, then reads
// the page through JavaScript. The page is read even after a timeout, so callers must check loaded
// before they trust the other fields.
Shown show(const QNetworkRequest &request, const QSize &size, const QString &picture)
{
    Shown shown;
    shown.url = request.url().toString();
    WebFrame frame{QString()};
    frame.resize(size);
    frame.show();
    // Declared after the frame and therefore destroyed before it: the handlers below, bound to the
    // loop, are gone by the time the frame is torn down.
    QEventLoop loop;
    // The frame's own first load (of nothing) may finish after the request has started.
    QObject::connect(&frame, &WebFrame::sig_loadwebfinished, &loop, [&](bool ok) {
        // Only the path is compared, so a change in the query does not matter, while a load that
        // ends on another path is ignored and leaves loaded false.
        if (frame.page()->mainFrame()->url().path() != request.url().path())
            return;
        shown.loaded = ok;
        loop.quit();
    });
    // A page that never finishes fails the test instead of holding it.
    QTimer::singleShot(ktest::kEventWaitMs, &loop, &QEventLoop::quit);
    // Started only once the handler is connected, so that its finish cannot be missed.
    frame.loadRequest(request);
    loop.exec();
    QWebFrame *main = frame.page()->mainFrame();
    shown.text = main->evaluateJavaScript(QStringLiteral("document.body.innerText")).toString();
    shown.rows = main->evaluateJavaScript(QStringLiteral(
                         "Array.prototype.map.call(document.querySelectorAll('tr'), function (tr) {"
                         "  return Array.prototype.map.call(tr.cells, function (c) { return c.innerText.trim(); }).join('|'); })"))
                     .toStringList();
    // A table's title is the nearest H2 before it among its siblings, or empty. Its first row
    // becomes the headings, the others get their level from the first cell's left padding: 6 px is
    // level 0 and each level adds 14, so 34 px gives (34 - 6) / 14 = 2 and the row "2|name|...". A
    // cell without inline padding counts as 6.
    const QVariantList tables = main->evaluateJavaScript(QStringLiteral(
        "Array.prototype.map.call(document.querySelectorAll('table'), function (t) {"
        "  var h = t.previousElementSibling; while (h && h.tagName != 'H2') h = h.previousElementSibling;"
        "  var rows = Array.prototype.slice.call(t.rows);"
        "  var head = rows.length ? Array.prototype.map.call(rows[0].cells, function (c) { return c.innerText.trim(); }) : [];"
        "  return {title: h ? h.innerText.trim() : '', headings: head, rows: rows.slice(1).map(function (tr) {"
        "    var pad = tr.cells.length ? parseInt(tr.cells[0].style.paddingLeft || '6', 10) : 6;"
        "    return Math.round((pad - 6) / 14) + '|' + Array.prototype.map.call(tr.cells, function (c) { return c.innerText.trim(); }).join('|'); })};"
        "})")).toList();
    for (const QVariant &t : tables) {
        // The JavaScript objects arrive as maps; the values are listed in the order in which
        // Shown::Table declares its members.
        const QVariantMap m = t.toMap();
        shown.tables.append({m.value(QStringLiteral("title")).toString(), m.value(QStringLiteral("headings")).toStringList(),
                             m.value(QStringLiteral("rows")).toStringList()});
    }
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
    // A set, because the same keys come back in row after row; sorted afterwards since a QSet has
    // no fixed order and failure messages should not change between runs.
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
    // Returns the offending texts themselves, not a flag, so a failed comparison with an empty
    // list prints them. A text found twice is listed twice.
    QStringList found;
    static const QRegularExpression guid(QStringLiteral("[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}"));
    // Sixteen or more hex digits in one word; a plain decimal number of that length matches too.
    // The groups of a hyphenated GUID are shorter, so a GUID is not reported again here.
    static const QRegularExpression hexId(QStringLiteral("\\b[0-9A-Fa-f]{16,}\\b"));
    static const QRegularExpression table(QStringLiteral("\\btb_\\w+|\\bKRB[A-Za-z]*|\\buser_kce\\w+|\\bkmx(bqindex|csxmitem)\\b"));
    for (const QRegularExpression *re : {&guid, &hexId, &table}) {
        auto it = re->globalMatch(text);
        while (it.hasNext())
            found << it.next().captured(0);
    }
    // Keys count only as whole words: "area" is found in "area: 5" but not in "areas". Escaping
    // keeps characters such as a dot in a key from acting as a pattern.
    for (const QString &key : keys)
        if (text.contains(QRegularExpression(QStringLiteral("\\b") + QRegularExpression::escape(key) + QStringLiteral("\\b"))))
            found << key;
    return found;
}

QString number(double value)
{
    // Four decimals, then the trailing zeros and a bare point dropped: 0.13333 -> "0.1333", 160 -> "160".
    return kbyhand::withoutTrailingZeros(kbyhand::rounded(value, 4));
}

QString amount(double value) { return kbyhand::rounded(value, 2); }

// The unit is tested by its beginning, so 元/m2 is treated as money just as 元 is, while m2 or kg
// goes to number().
QString figure(double value, const QString &unit) { return unit.startsWith(QStringLiteral("元")) ? amount(value) : number(value); }

QHash<QString, QString> categoryNames()
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-categorylist.json"));
    QHash<QString, QString> names;
    // An unreadable fixture gives an empty hash, not a failure, so a caller sees it as missing
    // names.
    if (!file.open(QIODevice::ReadOnly))
        return names;
    for (const QJsonValue &v : QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("body")).toArray()) {
        const QJsonObject c = v.toObject();
        // Level 1 entries are keyed by their own code, all others by the second-level code. Both
        // kinds share one hash, so a code that occurs twice keeps the later name.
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

// Waits for the reply without a time limit of its own. A failed request is not reported
// separately; the caller gets whatever body there is.
QByteArray get(const QString &url)
{
    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(url)};
    // Has to come before manager.get(), which takes the request as it is at that moment.
    kshellweb::addAccountCredential(request);
    QNetworkReply *reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->readAll();
    // Deleted directly, since the loop has returned and no signal of the reply is still running;
    // it also goes before the manager that is its parent.
    delete reply;
    return body;
}

QString accessToken(const KWebServiceStandin &standin, const QString &user) { return ksignon::accessToken(standin, user); }

QNetworkRequest personalRequest(KWebServiceStandin &standin)
{
    // Each call asks for a token again, so the request does not depend on an earlier login made by
    // the test.
    const QString access = accessToken(standin);
    QNetworkRequest personal(QUrl(standin.productUrl() + QStringLiteral("personal/personal!querypages.do?username=ZGVtbw%3D%3D")));
    personal.setRawHeader("Authorization", "Bearer " + access.toLatin1());
    return personal;
}

namespace {

// Rows of one table as the page check reads them: levels from the indents, figures from the
// columns named.
QList<kpagecheck::Row> indexRows(const QString &project, const QString &pageName, const QString &title, const QStringList &headings,
                                 const QList<QPair<int, QStringList>> &texts,
                                 const std::function<kpagecheck::Figure(int row, int column)> &figureAt)
{
    QList<kpagecheck::Row> out;
    // Columns are found by heading, not by position. A missing heading gives -1, for which value()
    // below returns an empty text and the figures keep their defaults.
    const int name = headings.indexOf(QStringLiteral("指标名称"));
    const int unit = headings.indexOf(QStringLiteral("单位")), per = headings.indexOf(QStringLiteral("单方指标"));
    const int total = headings.indexOf(QStringLiteral("合计")), share = headings.indexOf(QStringLiteral("占比"));
    const int basis = headings.indexOf(QStringLiteral("计算口径"));
    QStringList above;
    for (int r = 0; r < texts.size(); ++r) {
        const int level = texts[r].first;
        const QStringList &cells = texts[r].second;
        kpagecheck::Row row;
        row.project = project;
        row.page = pageName;
        row.table = title;
        if (name < 0) {
            // Not an index table: its rows keep their order only.
            row.path = QStringList{cells.mid(0, 2).join(QLatin1Char(' '))};
            out << row;
            continue;
        }
        // above holds the path of the previous row, itself included. Cutting it to this row's
        // level leaves just the parents: after A (0) and B (1), a row C at level 1 cuts [A, B] to
        // [A] and gets the path [A, C].
        while (above.size() > level)
            above.removeLast();
        // A row that skips a level gets empty names in between, so its path length is always its
        // level plus one: X at level 2 right after A becomes [A, "", X].
        while (above.size() < level)
            above << QString();
        row.path = above + QStringList{cells.value(name)};
        above = row.path;
        row.unit = cells.value(unit);
        row.basis = cells.value(basis);
        if (per >= 0)
            row.per = figureAt(r, per);
        if (total >= 0)
            row.total = figureAt(r, total);
        if (share >= 0)
            row.share = figureAt(r, share);
        out << row;
    }
    return out;
}

} // namespace

QList<kpagecheck::Row> pageRows(const Shown &page, const QString &project, const QString &pageName)
{
    QList<kpagecheck::Row> out;
    for (const Shown::Table &t : page.tables) {
        // The head table of the project (its name, category, area) is no list of indices.
        if (t.title.isEmpty())
            continue;
        QList<QPair<int, QStringList>> texts;
        for (const QString &row : t.rows) {
            // show() put the level before the cells; taking it off makes cell numbers agree with
            // the heading numbers that figureAt is called with.
            QStringList cells = row.split(QLatin1Char('|'));
            const int level = cells.takeFirst().toInt();
            texts.append({level, cells});
        }
        out += indexRows(project, pageName, t.title, t.headings, texts,
                         [&](int r, int c) { return kpagecheck::figure(texts[r].second.value(c)); });
    }
    return out;
}

QList<kpagecheck::Row> workbookPageRows(const QByteArray &xlsx, const QString &project, const QString &pageName)
{
    // One line a row: its first cell's indent, then each cell as t:<text> or n:<value>#<format>.
    const QStringList lines = ktest::pythonOverFile(
        xlsx, QStringLiteral("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                             "for row in ws.iter_rows():\n"
                             "    cells = []\n"
                             "    for c in row:\n"
                             "        if c.value is None: cells.append('t:')\n"
                             "        elif isinstance(c.value, (int, float)): cells.append('n:%r#%s' % (float(c.value), c.number_format))\n"
                             "        else: cells.append('t:' + str(c.value).replace('|', ' '))\n"
                             "    print('%d|%s' % (int(row[0].alignment.indent or 0), '|'.join(cells)))\n"));
    QList<kpagecheck::Row> out;
    QString title;
    for (int i = 0; i < lines.size(); ++i) {
        QStringList cells = lines[i].split(QLatin1Char('|'));
        cells.removeFirst();
        // Outside a table only two kinds of line matter: a heading row, whose first cell is 指标名称,
        // and a text standing with an empty cell to its right, which is kept as the title of the
        // next table.
        if (cells.value(0) != QStringLiteral("t:指标名称")) {
            if (cells.value(0).startsWith(QLatin1String("t:")) && cells.value(0).size() > 2 && cells.value(1) == QLatin1String("t:"))
                title = cells.value(0).mid(2);
            continue;
        }
        QStringList headings;
        for (const QString &c : cells)
            headings << c.mid(2);
        QList<QPair<int, QStringList>> texts;
        QList<QStringList> raw;
        // Goes on with the same i, so the outer loop resumes after this table. The line that ends
        // it has an empty first cell and can be neither title nor heading, so nothing is lost when
        // it is skipped. Tables therefore need such a row between them.
        for (++i; i < lines.size(); ++i) {
            QStringList row = lines[i].split(QLatin1Char('|'));
            const int indent = row.takeFirst().toInt();
            if (row.value(0) == QLatin1String("t:"))
                break;
            // Kept twice: shown has bare texts for names and units, raw keeps the t: and n: marks
            // and the number format that the figures need.
            QStringList shown;
            for (const QString &c : row)
                shown << c.mid(2);
            texts.append({indent, shown});
            raw << row;
        }
        out += indexRows(project, pageName, title, headings, texts, [&](int r, int c) {
            const QString cell = raw[r].value(c);
            if (!cell.startsWith(QLatin1String("n:")))
                return kpagecheck::Figure();
            // Everything after the first "#", since a format may contain that sign itself:
            // "n:1234.5##,##0.00" gives "#,##0.00".
            const QString format = cell.section(QLatin1Char('#'), 1);
            const int dot = format.indexOf(QLatin1Char('.'));
            int decimals = 0;
            // Counts the zeros right after the point: "#,##0.00" gives 2, and "0" has no point and
            // gives 0.
            for (int k = dot + 1; dot >= 0 && k < format.size() && format[k] == QLatin1Char('0'); ++k)
                ++decimals;
            // A percent cell stores the fraction, so its shown digits lie two places further
            // right: 0.123 under "0.0%" reads 12.3%, which is 1 + 2 = 3 decimals of the stored
            // value.
            if (format.endsWith(QLatin1Char('%')))
                decimals += 2;
            return kpagecheck::exact(cell.mid(2).section(QLatin1Char('#'), 0, 0).toDouble(), decimals);
        });
    }
    return out;
}

QList<kpagecheck::Row> workbookComparisonRows(const QByteArray &xlsx)
{
    // One line a row of the first sheet from its second: the label's indent, then each cell as
    // t:<text> or n:<value>#<format>, from column B.
    const QStringList lines = ktest::pythonOverFile(
        xlsx, QStringLiteral("import sys, openpyxl\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                             "for row in ws.iter_rows(min_row=2, min_col=2):\n"
                             "    cells = []\n"
                             "    for c in row:\n"
                             "        if c.value is None: cells.append('t:')\n"
                             "        elif isinstance(c.value, (int, float)): cells.append('n:%r#%s' % (float(c.value), c.number_format))\n"
                             "        else: cells.append('t:' + str(c.value).replace('|', ' ').replace('\\n', ' '))\n"
                             "    print('%d|%s' % (int(row[0].alignment.indent or 0), '|'.join(cells)))\n"));
    if (lines.isEmpty())
        return {};
    // The first line holds the project names. Dropping the indent and the label cell makes
    // projects[p] belong to cell 1 + p of the later lines, whose indent is taken off but whose
    // label stays.
    QStringList projects = lines.first().split(QLatin1Char('|'));
    projects = projects.mid(2);
    QList<kpagecheck::Row> out;
    for (int p = 0; p < projects.size(); ++p) {
        // Columns beyond the projects' are empty.
        if (projects[p].size() <= 2)
            continue;
        // A stack parallel to above, with the indent of each open parent. It starts afresh for
        // each project, because the whole sheet is walked once per project column.
        QList<int> indents;
        QStringList above;
        for (int i = 1; i < lines.size(); ++i) {
            QStringList cells = lines[i].split(QLatin1Char('|'));
            const int indent = cells.takeFirst().toInt();
            const QString name = cells.value(0).mid(2);
            if (name.isEmpty())
                continue;
            // Indents are compared, not used as levels, so any step width works: with 0, 2, 2 the
            // third row removes the second and lands under the first. Both lists must shrink
            // together.
            while (!indents.isEmpty() && indents.last() >= indent) {
                indents.removeLast();
                above.removeLast();
            }
            kpagecheck::Row row;
            row.project = projects[p].mid(2);
            row.page = QStringLiteral("价指标");
            row.path = above + QStringList{name};
            row.unit = QStringLiteral("元/m2");
            const QString cell = cells.value(1 + p);
            // A price cell that is empty or text leaves the figure at its default, but the row is
            // still added, so its place in the order can be checked.
            if (cell.startsWith(QLatin1String("n:"))) {
                const QString format = cell.section(QLatin1Char('#'), 1);
                row.per = kpagecheck::exact(cell.mid(2).section(QLatin1Char('#'), 0, 0).toDouble(),
                                            format.contains(QLatin1Char('.')) ? format.section(QLatin1Char('.'), 1).size() : 0);
            }
            out << row;
            indents << indent;
            above << name;
        }
    }
    return out;
}

bool hasRow(const QStringList &rows, const QStringList &cells)
{
    for (const QString &row : rows) {
        const QStringList got = row.split(QLatin1Char('|'));
        // Walks the row once, moving on in cells at each exact match. Other cells may lie between:
        // ["a", "c"] is found in "a|b|c", but ["c", "a"] is not.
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
    // Empty cells are dropped, so positions in a line are not column numbers. Going through
    // Decimal avoids exponents: 1e-05 is printed as 0.00001, and 93.0 as 93.
    return ktest::pythonOverFile(
        xlsx, QStringLiteral("import sys, openpyxl\n"
                             "from decimal import Decimal\n"
                             "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                             "for row in ws.iter_rows():\n"
                             "    cells = []\n"
                             "    for c in row:\n"
                             "        if c.value is None: continue\n"
                             "        if isinstance(c.value, (int, float)):\n"
                             "            d = format(Decimal(repr(float(c.value))), 'f')\n"
                             "            if '.' in d: d = d.rstrip('0').rstrip('.')\n"
                             "            cells.append(d + '#' + c.number_format)\n"
                             "        else: cells.append(str(c.value))\n"
                             "    if cells: print('|'.join(cells))\n"));
}

int columnDecimals(const QList<double> &values)
{
    int most = 0;
    for (double v : values) {
        // Measured on the text number() gives, which limits the result to four: 160, 0.5 and
        // 0.13333 need 0, 1 and 4 decimals, so the column gets 4. An empty list gives 0.
        const QString shown = number(v);
        const int dot = shown.indexOf(QLatin1Char('.'));
        most = qMax(most, dot < 0 ? 0 : int(shown.size()) - dot - 1);
    }
    return most;
}

QString fixed(double value, int decimals) { return kbyhand::rounded(value, decimals); }

QString bookNumber(double value, const QString &format)
{
    // Must write numbers just as the Python in workbookRows() does, since tests compare the two as
    // strings.
    return kbyhand::withoutTrailingZeros(kbyhand::digitsOf(value)) + QLatin1Char('#') + format;
}

void expectResultPage(const Shown &page, const QStringList &headRow, const QStringList &keys, const char *what)
{
    // EXPECT and not ASSERT throughout, so one run reports every way in which the page differs.
    EXPECT_TRUE(page.loaded) << what;
    EXPECT_TRUE(hasRow(page.rows, headRow)) << what << ": " << page.rows.join('\n').toStdString();
    EXPECT_EQ(leaks(page.text, keys), QStringList()) << what;
    EXPECT_FALSE(page.scrollsSideways()) << what << " " << page.contentsWidth << " > " << page.viewWidth;
}

void walkOnDisplay(const std::function<void(const QString &pictures)> &walk)
{
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    // The skip returns from this function only; code the caller has after the call still runs.
    if (shots.isEmpty() || qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen"))
        GTEST_SKIP() << "shown only on a display, with KTB_SCREENS_DIR set";
    // Deletes everything in the folder the variable names, so it must be one used for these
    // pictures alone.
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    walk(shots);
}

} // namespace kservicepages
