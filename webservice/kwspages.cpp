#include "kwspages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

namespace kwspage {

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
    out += QLatin1Char('"');
    return out;
}

namespace {

const char kScript[] = R"(<script>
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
function saveProjectForKMXClient(id) {
  if (typeof kwsSaveUrl === "undefined") return kwsSend("success|@||@|" + id);
  var ok = false;
  try {
    var request = new XMLHttpRequest();
    request.open("POST", kwsSaveUrl, false);
    request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    request.send("projid=" + encodeURIComponent(id));
    ok = request.status == 200 && JSON.parse(request.responseText).result == "success";
  } catch (e) { ok = false; }
  return kwsSend((ok ? "success" : "error") + "|@||@|" + id);
}
</script>
)";

const char kStyle[] = "<style>body{font-family:sans-serif;font-size:13px;color:#595959;margin:12px}"
                      "table{border-collapse:collapse;margin:6px 0 14px}td,th{border:1px solid #ccc;padding:2px 6px}"
                      "th{background:#f2f2f2}.kws-empty{color:#c0392b}#kws-guide{display:none;color:#3c9df6}"
                      "button{margin-right:6px}</style>";

QString cellText(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (v.isNull())
        return QString();
    return QStringLiteral("…");
}

} // namespace

QByteArray render(const Page &page)
{
    QString out = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>") + html(page.title) +
                  QStringLiteral("</title>") + QLatin1String(kStyle) + QLatin1String(kScript) + QStringLiteral("</head><body>");
    out += QStringLiteral("<h1>") + html(page.title) + QStringLiteral("</h1>");
    if (!page.projectId.isEmpty())
        out += QStringLiteral("<p>工程 <span id=\"kws-project\">") + html(page.projectId) + QStringLiteral("</span></p>");
    out += QStringLiteral("<p id=\"kws-guide\">欢迎首次使用</p>");
    out += page.bodyHtml;
    if (!page.commands.isEmpty()) {
        out += QStringLiteral("<p class=\"kws-commands\">");
        for (const Command &c : page.commands)
            out += QStringLiteral("<button type=\"button\" onclick=\"kwsSend(") + html(script(c.command)) + QStringLiteral(")\">") +
                   html(c.label) + QStringLiteral("</button>");
        out += QStringLiteral("</p>");
    }
    out += QStringLiteral("<p>命令 <code id=\"kws-command\"></code> 刷新 <span id=\"kws-refreshed\">0</span></p>");
    out += QStringLiteral("</body></html>");
    return out.toUtf8();
}

QString rowsHtml(const QList<kws::UploadedRow> &rows)
{
    QStringList tables;
    for (const kws::UploadedRow &r : rows)
        if (!tables.contains(r.table))
            tables.append(r.table);
    QString out;
    for (const QString &table : tables) {
        QStringList columns;
        for (const kws::UploadedRow &r : rows) {
            if (r.table != table)
                continue;
            for (auto it = r.row.begin(); it != r.row.end(); ++it)
                if (!it.value().isObject() && !it.value().isArray() && !columns.contains(it.key()))
                    columns.append(it.key());
        }
        out += QStringLiteral("<h2 class=\"kws-table\">") + html(table.isEmpty() ? QStringLiteral("工程") : table) +
               QStringLiteral("</h2><table><tr>");
        for (const QString &c : columns)
            out += QStringLiteral("<th>") + html(c) + QStringLiteral("</th>");
        out += QStringLiteral("</tr>");
        for (const kws::UploadedRow &r : rows) {
            if (r.table != table)
                continue;
            out += QStringLiteral("<tr class=\"kws-row\">");
            for (const QString &c : columns)
                out += QStringLiteral("<td>") + html(cellText(r.row.value(c))) + QStringLiteral("</td>");
            out += QStringLiteral("</tr>");
        }
        out += QStringLiteral("</table>");
    }
    return out;
}

QString projectName(const QList<kws::UploadedRow> &rows)
{
    for (const char *key : {"name", "description", "projname"})
        for (const kws::UploadedRow &r : rows)
            if (r.row.value(QLatin1String(key)).isString() && !r.row.value(QLatin1String(key)).toString().isEmpty())
                return r.row.value(QLatin1String(key)).toString();
    return QString();
}

QString nothingUploadedHtml(const QString &projectId)
{
    return QStringLiteral("<p class=\"kws-empty\">尚未收到工程 ") + html(projectId) +
           QStringLiteral(" 的上传数据 (nothing was uploaded for this project)</p>");
}

} // namespace kwspage
