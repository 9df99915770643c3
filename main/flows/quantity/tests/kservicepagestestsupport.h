#pragma once
// What the service-page tests of the three flows share: a result page loaded in the program's own
// web frame at the size the program gives it, read back as a user sees it (its text, its table
// rows, whether it scrolls sideways), what it must never show, and a workbook read back by
// openpyxl. The expected figures are formatted here, apart from the stand-in's code.
#include "kpagecheck.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QNetworkRequest>
#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>

class KWebServiceStandin;

namespace kservicepages {

struct Shown {
    bool loaded = false;
    QString url;                // what was shown
    QString text;               // the visible text of the page
    QStringList rows;           // every table row, its cells' texts joined by "|"
    // Every table with its title (the heading above it), headings and rows; a row's first cell
    // carries its indent (the levels it lies below the table's top rows) as "n|" before the cells.
    struct Table {
        QString title;
        QStringList headings;
        QStringList rows;
    };
    QList<Table> tables;
    int contentsWidth = 0;
    int contentsHeight = 0;
    int viewWidth = 0;
    bool scrollsSideways() const { return contentsWidth > viewWidth; }
};

// Loads the request in a web frame of the size, and, when picture is not empty, saves what the
// frame shows there.
Shown show(const QNetworkRequest &request, const QSize &size, const QString &picture = QString());
Shown show(const QString &url, const QSize &size, const QString &picture = QString());

// A result page as its user reads it: loaded, holding the project's head row, none of the texts
// it must never show, and not scrolling sideways; what names the page in a failure.
void expectResultPage(const Shown &page, const QStringList &headRow, const QStringList &keys, const char *what);

// A walkthrough for a person: run with the emptied folder of $KTB_SCREENS_DIR, skipped offscreen.
void walkOnDisplay(const std::function<void(const QString &pictures)> &walk);

// The keys of every row uploaded for the project, and the texts a page must not show: GUIDs and
// other long hex ids, table names, the keys.
QStringList uploadedKeys(const KWebServiceStandin &standin, const QString &projectId);
QStringList leaks(const QString &text, const QStringList &keys);

// A figure as a cost engineer reads it: amounts (units in 元) with two decimals, other numbers with
// their digits up to four decimals, without trailing zeros. Each is the figure a reply or upload
// holds (its shortest digits) rounded half away from zero on those digits, by hand.
QString figure(double value, const QString &unit);
QString amount(double value);
QString number(double value);
// One rule per column: the decimals the most precise of the figures needs (at most four), and a
// figure written with them.
int columnDecimals(const QList<double> &values);
QString fixed(double value, int decimals);

// The category names of the reference data the stand-in serves, by level-1 and level-2 code.
QHash<QString, QString> categoryNames();
// The rows uploaded for the project into the table.
QList<QJsonObject> uploaded(const KWebServiceStandin &standin, const QString &projectId, const char *table);
// The personal page as the main window asks for it, with the demo account's access token.
QNetworkRequest personalRequest(KWebServiceStandin &standin);
// An access token the stand-in issues to the account on a login with its password.
QString accessToken(const KWebServiceStandin &standin, const QString &user = QStringLiteral("demo"));
// A reply's body, or empty; asked as the program's pages ask, with the logged-in account's
// credential.
QByteArray get(const QString &url);

// The index tables of a page (those with a 指标名称 column) as the page check reads them: each
// row under the rows it is indented below, with its unit, basis (计算口径) and figures; other
// tables (bills, floors) as rows of their first cells, for their order.
QList<kpagecheck::Row> pageRows(const Shown &page, const QString &project, const QString &pageName);
// The same of a workbook's first sheet read back by openpyxl: a table starts at a row whose
// first cell is 指标名称 (its title the text above), its rows' levels are the cells' indents, its
// figures the stored numbers with the decimals of their number formats.
QList<kpagecheck::Row> workbookPageRows(const QByteArray &xlsx, const QString &project, const QString &pageName);

// The price sheet of a comparison's workbook read back by openpyxl: a row per project (a column)
// and index (a row), under the rows less indented, each figure the stored number with the
// decimals of its number format.
QList<kpagecheck::Row> workbookComparisonRows(const QByteArray &xlsx);

// True when a row holds every text, each in its own cell, in this order.
bool hasRow(const QStringList &rows, const QStringList &cells);

// Every non-empty cell of a workbook's first sheet, one row a line, cells joined by "|": a text as
// it is, a number as its stored value's shortest digits and its number format after a "#"
// ("416.6666666666667#0.00", "93#0").
QStringList workbookRows(const QByteArray &xlsx);
// A number cell as workbookRows gives it.
QString bookNumber(double value, const QString &format);

} // namespace kservicepages
