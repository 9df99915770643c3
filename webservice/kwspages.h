#pragma once
// The HTML pages of the stand-in: one document frame and stylesheet for all of them, and tables
// whose cells keep their numbers, so that a page and its workbook show the same figures. Every
// text that came from an upload or a request is escaped for the context it lands in (element
// text, attribute, script string).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kwspage {

QString html(const QString &text);          // element text and quoted attribute values
QString script(const QString &text);        // a double-quoted script string literal, quotes included

// A button that hands a command text to the program through the page's bridge.
struct Command {
    QString label;
    QString command;
    QString storeProject;   // when set, the project is stored in the index library first
};

struct Page {
    QString title;
    QString bodyHtml;           // already escaped
    QList<Command> commands;
    QString saveUrl;            // where saveProjectForKMXClient(id) stores a project; empty: it only reports
    QString saveTenant;         // the account the page was asked for, named in the store's post
    int topInset = 0;           // pixels the program's own header covers at the top of the frame
};

// The whole document: the page functions the programs call ("GetPopUrl()", "firstInJJ(n)",
// "refreshBaseInfo(n)", "saveProjectForKMXClient(id)"), the title, the body and the commands.
QByteArray render(const Page &page);

// A figure as the pages and workbooks show it: amounts with two decimals, other numbers with the
// digits they carry (at most four decimals), shares as percentages.
enum class CellKind { Text, Amount, Number, Percent };
struct Cell {
    CellKind kind = CellKind::Text;
    QString text;               // what the page shows
    double value = 0;           // the number a workbook stores: the figure, not its text
    int decimals = -1;          // a number's fixed decimals in a workbook; -1: as shown
    int indent = 0;             // levels below the table's top rows
    bool flagged = false;       // outside its reference range
    QString id;                 // an element id for scripts and tests, rarely needed
};
Cell textCell(const QString &text, int indent = 0);
Cell amountCell(double value);
Cell numberCell(double value);
// A number that came as text ("0.0017"): shown as it came, stored with its decimals.
Cell numberTextCell(const QString &text);
Cell percentCell(double share);
QString numberText(double value);           // at most four decimals, no trailing zeros

struct Table {
    QString title;              // a heading above the table; empty: none
    QString note;               // a line under the heading
    QStringList headings;
    QList<QList<Cell>> rows;
};
QString tableHtml(const Table &table);
// One rule per column: every number of a column (not its amounts, which keep two decimals) shows
// as many decimals as the most precise of them needs, at most four.
void alignDecimals(Table &table);

// The line a page shows when nothing arrived for its project.
QString nothingUploadedHtml();

} // namespace kwspage
