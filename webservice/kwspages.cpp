#include "kwspages.h"

#include "kvncommon/kvnfiguretext.h"

#include <cmath>

namespace kwspage {

// Works character by character, so the entities it writes are not escaped again: a<b&c becomes
// a&lt;b&amp;c. Running it twice on the same text does change the result, since the "&" of the
// first pass becomes "&amp;", so text must pass through here once per context.
QString html(const QString &text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString script(const QString &text)
{
    // Inside a script element and inside an attribute alike: no quote, no "<" or ">" that could
    // close the element, no "&" an attribute would decode, no line terminator.
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '"' || u == '\'' || u == '<' || u == '>' || u == '&' || u < 0x20 || u == 0x2028 ||
            u == 0x2029 || u == 0x7F)
            out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    // These outer quotes stay raw. Inside a script element that is right, but a double-quoted
    // attribute would end at them, so render() passes the finished onclick text through html() as
    // well.
    out += QLatin1Char('"');
    return out;
}

namespace {

// kwsSend() stores the command before it calls the bridge, because GetPopUrl() returns whatever
// was stored last. The save request is synchronous so that its outcome is known when the report is
// chosen: for id 7 the command is success|@||@|7 or error|@||@|7. The text is inserted unescaped
// and read as Latin-1, so keep it ASCII and free of a closing script tag; a parenthesis directly
// followed by a double quote would end the raw string.
const char kScript[] = R"(
var kwsCommand = "";
var kwsFirstVisit = -1;
var kwsRefreshes = 0;
function GetPopUrl() { return kwsCommand; }
function kwsSend(command) {
  kwsCommand = command;
  var shown = document.getElementById("kws-command");
  if (shown) shown.textContent = command;
  if (window.QtWindow && QtWindow.slot_popQtWin) { QtWindow.slot_popQtWin(); return true; }
  return false;
}
function firstInJJ(n) {
  kwsFirstVisit = n;
  var guide = document.getElementById("kws-guide");
  if (guide) guide.style.display = (n == 1 ? "block" : "none");
  return n;
}
function refreshBaseInfo(n) {
  kwsRefreshes++;
  var shown = document.getElementById("kws-refreshed");
  if (shown) shown.textContent = String(kwsRefreshes);
  return n;
}
function kwsStore(id) {
  if (typeof kwsSaveUrl === "undefined") return true;
  try {
    var request = new XMLHttpRequest();
    request.open("POST", kwsSaveUrl, false);
    request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request.send("projid=" + encodeURIComponent(id) +
                 (typeof kwsSaveTenant === "undefined" ? "" : "&tenantid=" + encodeURIComponent(kwsSaveTenant)));
    return request.status == 200 && JSON.parse(request.responseText).result == "success";
  } catch (e) { return false; }
}
function kwsStoreFailed() {
  var note = document.getElementById("kws-store-failed");
  if (note) note.style.display = "block";
  return false;
}
function saveProjectForKMXClient(id) {
  if (typeof kwsSaveUrl === "undefined") return kwsSend("success|@||@|" + id);
  return kwsSend((kwsStore(id) ? "success" : "error") + "|@||@|" + id);
}
)";

// The suite's colours (the blue of its buttons and links, its grey text and rules) and its font;
// tables take the frame's width, so the narrowest frame (the save dialog's) needs no scroll bar.
const char kStyle[] = R"(
html,body{margin:0;padding:0;background:#fff}
body{font-family:"Microsoft YaHei","Noto Sans CJK SC","Noto Sans SC","WenQuanYi Micro Hei",sans-serif;
 font-size:13px;color:#595959;padding:10px 14px 12px;line-height:1.5}
h1{font-size:16px;font-weight:bold;color:#3c9df6;margin:0 0 8px}
h2{font-size:14px;font-weight:bold;color:#595959;margin:14px 0 6px;padding-left:7px;border-left:3px solid #3c9df6}
p{margin:4px 0 8px}
table{border-collapse:collapse;width:100%;table-layout:fixed;margin:0 0 8px}
th,td{border:1px solid #dedede;padding:4px 6px;vertical-align:top;word-wrap:break-word}
th{background:#f2f2f2;font-weight:normal;text-align:left;color:#595959}
tr:first-child th:first-child{width:22%}
td.n,th.n{text-align:right}
td.out{color:#e8463a}
.kws-note{color:#8c8c8c;font-size:12px;margin:0 0 6px}
#kws-score,#kws-nums{font-size:22px;color:#3c9df6;font-weight:bold;margin:0 4px}
#kws-check-problems{font-size:16px;color:#e8463a;font-weight:bold;margin:0 3px}
.kws-empty{color:#8c8c8c;background:#f7f7f7;border:1px dashed #dedede;padding:14px;margin:10px 0}
#kws-guide{display:none;color:#3c9df6;background:#eef6fe;padding:6px 10px;margin:0 0 8px}
.kws-commands{margin:10px 0 0}
.kws-commands button{font:inherit;color:#fff;background:#3c9df6;border:0;border-radius:3px;padding:5px 16px;margin:0 8px 6px 0;cursor:pointer}
.kws-commands button:hover{background:#2f8ae0}
.kws-state{display:none}
)";

QString cellHtml(const Cell &c, bool numericColumn)
{
    QString cls;
    // The column's flag also moves text cells such as the "-" placeholder to the right, in line
    // with the figures. A number in a mixed column is right-aligned by its own kind, though its
    // heading is not.
    if (c.kind != CellKind::Text || numericColumn)
        cls = QStringLiteral("n");
    if (c.flagged)
        cls += cls.isEmpty() ? QStringLiteral("out") : QStringLiteral(" out");
    QString out = QStringLiteral("<td");
    if (!cls.isEmpty())
        out += QStringLiteral(" class=\"") + cls + QLatin1Char('"');
    // The 6 repeats the side padding of td in the stylesheet, which this inline style overrides;
    // indent 2 gives 6 + 14 * 2 = 34 pixels.
    if (c.indent > 0)
        out += QStringLiteral(" style=\"padding-left:%1px\"").arg(6 + 14 * c.indent);
    out += QLatin1Char('>');
    if (!c.id.isEmpty())
        out += QStringLiteral("<span id=\"") + html(c.id) + QStringLiteral("\">") + html(c.text) + QStringLiteral("</span>");
    else
        out += html(c.text);
    return out + QStringLiteral("</td>");
}

QString trimmed(QString text)
{
    // Zeros are cut only after a decimal point, otherwise 100 would shrink to 1. "12.3400" becomes
    // "12.34", and "5.0000" becomes "5." and then "5". A small negative value that came out as
    // "-0.0000" ends as "-0" and is shown as "0".
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

} // namespace

QByteArray render(const Page &page)
{
    QString out = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + html(page.title) +
                  QStringLiteral("</title><style>") + QLatin1String(kStyle) + QStringLiteral("</style><script>") +
                  QLatin1String(kScript);
    // The variables are defined only when there is something to store to. The script tests for
    // them with typeof at call time, so without a URL saveProjectForKMXClient() reports success
    // without posting, and without a tenant the post leaves tenantid out.
    if (!page.saveUrl.isEmpty())
        out += QStringLiteral("var kwsSaveUrl = ") + script(page.saveUrl) + QStringLiteral(";\n");
    if (!page.saveUrl.isEmpty() && !page.saveTenant.isEmpty())
        out += QStringLiteral("var kwsSaveTenant = ") + script(page.saveTenant) + QStringLiteral(";\n");
    out += QStringLiteral("</script></head><body");
    // The inline value replaces the body's own 10-pixel top padding, so that is added back: an
    // inset of 40 gives 50 pixels.
    if (page.topInset > 0)
        out += QStringLiteral(" style=\"padding-top:%1px\"").arg(page.topInset + 10);
    out += QStringLiteral(">");
    out += QStringLiteral("<h1>") + html(page.title) + QStringLiteral("</h1>");
    out += QStringLiteral("<p id=\"kws-guide\">欢迎首次使用：下面是本工程的指标，可与参考区间对照查看。</p>");
    out += page.bodyHtml;
    if (!page.commands.isEmpty()) {
        // One hidden note serves all storing buttons, because kwsStoreFailed() finds it by its id;
        // hence the break after the first such command.
        for (const Command &c : page.commands)
            if (!c.storeProject.isEmpty()) {
                out += QStringLiteral("<p id=\"kws-store-failed\" class=\"kws-empty\" style=\"display:none\">"
                                      "没有保存成功：服务没有收下这个工程，请稍后重试。</p>");
                break;
            }
        out += QStringLiteral("<p class=\"kws-commands\">");
        for (const Command &c : page.commands) {
            // Two layers of escaping, in this order: script() makes the values string literals,
            // then html() makes the whole action an attribute value. The browser undoes them in
            // reverse, decoding the attribute before it runs the script.
            QString action = QStringLiteral("kwsSend(") + script(c.command) + QLatin1Char(')');
            // A project the service did not take is not reported as saved.
            if (!c.storeProject.isEmpty())
                action = QStringLiteral("if (kwsStore(") + script(c.storeProject) + QStringLiteral(")) ") + action +
                         QStringLiteral("; else kwsStoreFailed()");
            out += QStringLiteral("<button type=\"button\" onclick=\"") + html(action) + QStringLiteral("\">") +
                   html(c.label) + QStringLiteral("</button>");
        }
        out += QStringLiteral("</p>");
    }
    // What the bridge last carried and how often the program refreshed: for the program, not shown.
    out += QStringLiteral("<div class=\"kws-state\"><code id=\"kws-command\"></code><span id=\"kws-refreshed\">0</span></div>");
    out += QStringLiteral("</body></html>");
    return out.toUtf8();
}

QString numberText(double value)
{
    // An infinite or undefined value has no text. Empty text marks a cell without a figure:
    // alignDecimals() skips it and the workbook writes nothing for it.
    if (!std::isfinite(value))
        return QString();
    return trimmed(figureText(value, 4));
}

Cell textCell(const QString &text, int indent)
{
    Cell c;
    c.text = text;
    c.indent = indent;
    return c;
}

// Only the text is limited to two decimals; the value stays as given. The Amount kind also keeps
// the cell out of alignDecimals().
Cell amountCell(double value)
{
    Cell c;
    c.kind = CellKind::Amount;
    c.value = value;
    c.decimals = 2;
    c.text = figureText(value, 2);
    return c;
}

Cell numberCell(double value)
{
    Cell c;
    c.kind = CellKind::Number;
    c.text = numberText(value);
    // The value itself, shown with the decimals of its text: a spreadsheet computes with what
    // the figure is, not with what it shows.
    c.value = value;
    // Counts the characters after the point: "12.5" has its dot at 2 and a length of 4, so 4 - 2 -
    // 1 = 1 decimal. No point means 0, and no text means -1, which leaves the workbook without a
    // fixed format.
    const int dot = c.text.indexOf(QLatin1Char('.'));
    c.decimals = c.text.isEmpty() ? -1 : dot < 0 ? 0 : c.text.size() - dot - 1;
    return c;
}

Cell numberTextCell(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Text that is not a number stays an ordinary text cell, with its blanks untouched.
    if (!ok)
        return textCell(text);
    Cell c;
    c.kind = CellKind::Number;
    c.text = text.trimmed();
    c.value = value;
    const int dot = c.text.indexOf(QLatin1Char('.'));
    c.decimals = dot < 0 ? 0 : c.text.size() - dot - 1;
    return c;
}

Cell percentCell(double share)
{
    Cell c;
    c.kind = CellKind::Percent;
    // The value stays a share because the workbook's percent format multiplies by 100 itself:
    // 0.1234 is stored as such and shown as 12.34%.
    c.value = share;
    c.decimals = 2;
    c.text = std::isfinite(share) ? figureText(share * 100, 2) + QLatin1Char('%') : QString();
    return c;
}

void alignDecimals(Table &table)
{
    // Works column by column in two passes, since the widest need must be known before a text is
    // rewritten. With 1.5 and 2.125 in a column, the first pass finds 3 decimals and the second
    // rewrites both cells with 3.
    for (int c = 0; c < table.headings.size(); ++c) {
        int decimals = 0;
        bool any = false;
        for (const QList<Cell> &row : qAsConst(table.rows)) {
            if (c >= row.size() || row[c].kind != CellKind::Number || row[c].text.isEmpty())
                continue;
            any = true;
            // Measured from the value, not from the present text, so trailing zeros that came with
            // a text do not widen the column: "2.50" counts as one decimal.
            const QString shortest = numberText(row[c].value);
            const int dot = shortest.indexOf(QLatin1Char('.'));
            decimals = qMax(decimals, dot < 0 ? 0 : shortest.size() - dot - 1);
        }
        if (!any)
            continue;
        for (QList<Cell> &row : table.rows) {
            if (c >= row.size() || row[c].kind != CellKind::Number || row[c].text.isEmpty())
                continue;
            Cell &cell = row[c];
            cell.text = figureText(cell.value, decimals);
            // A tiny negative value can round to a signed zero such as "-0.00"; the sign is
            // dropped so that it reads as zero. The cell's value keeps its sign.
            if (cell.text == QLatin1String("-0") || (cell.text.startsWith(QLatin1String("-")) && cell.text.toDouble() == 0))
                cell.text.remove(0, 1);
            cell.decimals = decimals;
        }
    }
}

QString tableHtml(const Table &table)
{
    QString out;
    if (!table.title.isEmpty())
        out += QStringLiteral("<h2>") + html(table.title) + QStringLiteral("</h2>");
    if (!table.note.isEmpty())
        out += QStringLiteral("<p class=\"kws-note\">") + html(table.note) + QStringLiteral("</p>");
    // A column whose every filled cell is a number is right-aligned, its heading too.
    QList<bool> numeric;
    for (int c = 0; c < table.headings.size(); ++c) {
        bool any = false, all = true;
        for (const QList<Cell> &row : table.rows) {
            // A dash stands for no figure.
            if (c >= row.size() || row[c].text.isEmpty() || row[c].text == QLatin1String("-"))
                continue;
            any = true;
            all = all && row[c].kind != CellKind::Text;
        }
        // A column without a filled cell still has all set to true, so any is needed to keep it
        // left-aligned.
        numeric.append(any && all);
    }
    out += QStringLiteral("<table><tr>");
    for (int c = 0; c < table.headings.size(); ++c)
        out += (numeric[c] ? QStringLiteral("<th class=\"n\">") : QStringLiteral("<th>")) + html(table.headings[c]) +
               QStringLiteral("</th>");
    out += QStringLiteral("</tr>");
    for (const QList<Cell> &row : table.rows) {
        out += QStringLiteral("<tr class=\"kws-row\">");
        // The headings set the width: a shorter row is filled up with empty cells, and cells
        // beyond the last heading are not shown.
        for (int c = 0; c < table.headings.size(); ++c)
            out += cellHtml(c < row.size() ? row[c] : Cell(), numeric[c]);
        out += QStringLiteral("</tr>");
    }
    return out + QStringLiteral("</table>");
}

// Finished markup, meant to go into a page body as it is and not through html().
QString nothingUploadedHtml()
{
    return QStringLiteral("<p class=\"kws-empty\">还没有收到这个工程的指标数据。请在客户端重新计算，"
                          "上传完成后再打开本页。</p>");
}

} // namespace kwspage
