// The product service's routes that depend on what arrived: the result pages, the personal and
// token-login pages, the report downloads, the user settings and the comparison registration.
#include "kwscore.h"
#include "kwspages.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QUrl>

#include <xlsxwriter.h>

namespace {

using Route = KWsCore::Route;
using kwspage::Command;
using kwspage::Page;

QList<kws::UploadedRow> rowsOf(const KWsCore &core, const QString &projectId)
{
    QList<kws::UploadedRow> rows;
    if (projectId.isEmpty())
        return rows;
    for (const KWsCore::Upload &u : core.uploads(projectId))
        for (const kws::UploadedRow &r : u.rows)
            if (r.projectIds.contains(projectId))
                rows.append(r);
    return rows;
}

// A number of another path's reply for the project, as the programs would read it there.
int numberFrom(KWsCore &core, const char *path, const char *key, const QList<QPair<QString, QString>> &query)
{
    const KWsReply reply = core.routeReply(KWsService::Product, QString::fromLatin1(path), "GET", query);
    return QJsonDocument::fromJson(reply.body).object().value(QLatin1String(key)).toInt();
}

KWsReply pageReply(const Page &page)
{
    return KWsReply::html(kwspage::render(page));
}

QString projectBody(const QList<kws::UploadedRow> &rows, const QString &id, const QString &extra = QString())
{
    if (rows.isEmpty())
        return kwspage::nothingUploadedHtml(id);
    QString body = QStringLiteral("<p>名称 <b id=\"kws-name\">") + kwspage::html(kwspage::projectName(rows)) +
                   QStringLiteral("</b> 行数 <span id=\"kws-rows\">") + QString::number(rows.size()) + QStringLiteral("</span></p>");
    body += extra;
    body += kwspage::rowsHtml(rows);
    return body;
}

// The query values a download command carries; the program cuts it before "&personFlag=".
QString downloadCommand(const QString &path, const QList<QPair<QString, QString>> &values)
{
    QString command = QStringLiteral("Pop|@|/") + path + QLatin1Char('?');
    QStringList parts;
    for (const auto &v : values)
        parts.append(v.first + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(v.second)));
    return command + parts.join(QLatin1Char('&'));
}

// A small workbook of the project's rows, written by libxlsxwriter into a private folder.
QByteArray workbook(const QString &sheetName, const QString &title, const QList<kws::UploadedRow> &rows)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return QByteArray();
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("report.xlsx")));
    lxw_workbook *book = workbook_new(path.constData());
    if (!book)
        return QByteArray();
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName.toUtf8().constData());
    worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), nullptr);
    QStringList columns;
    for (const kws::UploadedRow &r : rows)
        for (auto it = r.row.begin(); it != r.row.end(); ++it)
            if (!it.value().isObject() && !it.value().isArray() && !columns.contains(it.key()))
                columns.append(it.key());
    worksheet_write_string(sheet, 1, 0, rows.isEmpty() ? "尚未收到该工程的上传数据" : "table", nullptr);
    for (int c = 0; c < columns.size(); ++c)
        worksheet_write_string(sheet, 1, lxw_col_t(c + 1), columns[c].toUtf8().constData(), nullptr);
    for (int i = 0; i < rows.size(); ++i) {
        const lxw_row_t row = lxw_row_t(i + 2);
        worksheet_write_string(sheet, row, 0, rows[i].table.toUtf8().constData(), nullptr);
        for (int c = 0; c < columns.size(); ++c) {
            const QJsonValue v = rows[i].row.value(columns[c]);
            if (v.isDouble())
                worksheet_write_number(sheet, row, lxw_col_t(c + 1), v.toDouble(), nullptr);
            else if (v.isString())
                worksheet_write_string(sheet, row, lxw_col_t(c + 1), v.toString().toUtf8().constData(), nullptr);
            else if (v.isBool())
                worksheet_write_boolean(sheet, row, lxw_col_t(c + 1), v.toBool(), nullptr);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        return QByteArray();
    QFile file(dir.filePath(QStringLiteral("report.xlsx")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

KWsReply workbookReply(const QByteArray &bytes, const QString &fileName)
{
    if (bytes.isEmpty())
        return KWsReply::error(500, QStringLiteral("the workbook could not be written"));
    KWsReply reply;
    reply.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    reply.body = bytes;
    reply.headers.append(qMakePair(QByteArray("Content-Disposition"),
                                   "attachment; filename*=UTF-8''" + QUrl::toPercentEncoding(fileName)));
    return reply;
}

Route route(const char *path, const char *method, KWebServiceStandin::Handler handler,
            KWsCredential credential = KWsCredential::None, KWsBodyExpectation body = KWsBodyExpectation::Any)
{
    Route r;
    r.service = KWsService::Product;
    r.path = QString::fromLatin1(path);
    r.method = method;
    r.credential = credential;
    r.upload = body;
    r.handler = std::move(handler);
    return r;
}

} // namespace

void kwsAddProductRoutes(KWsCore &core)
{
    KWsCore *c = &core;

    // The pricing flow's index results.
    core.addCodeRoute(route("mci/mci-examine!examine.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        const int score = numberFrom(*c, "mci/userbq!check.do", "score", {{QStringLiteral("mcisingleprojid"), id}});
        Page page{QStringLiteral("指标结果"), id, QString(), {}};
        page.bodyHtml = projectBody(rows, id, QStringLiteral("<p>得分 <span id=\"kws-score\">") + QString::number(score) + QStringLiteral("</span></p>"));
        if (!rows.isEmpty()) {
            page.commands.append({QStringLiteral("导出体检报告"),
                                  downloadCommand(QStringLiteral("mci/userbq!exportExcel.do"),
                                                  {{QStringLiteral("mcisingleprojid"), id},
                                                   {QStringLiteral("projname"), kwspage::projectName(rows)},
                                                   {QStringLiteral("personFlag"), QStringLiteral("0")},
                                                   {QStringLiteral("type"), QStringLiteral("1")}})});
            page.commands.append({QStringLiteral("保存工程"), QStringLiteral("success|@||@|") + id});
        }
        page.commands.append({QStringLiteral("我的指标库"), QStringLiteral("golist|@|")});
        // The project compared with others: the program opens its comparison centre.
        if (!rows.isEmpty())
            page.commands.append({QStringLiteral("横向对比"), QStringLiteral("hxdb|@|mci/mci-compare!compareResult.do?mcisingleprojid=%1&compareid=%1").arg(id)});
        return pageReply(page);
    }));

    core.addCodeRoute(route("mci/mci-review!reExamine.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QString tenant = r.queryValue(QStringLiteral("tenantid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        const int nums = numberFrom(*c, "mci/mci-review!qpCheckStep1.do", "nums",
                                    {{QStringLiteral("tenantid"), tenant}, {QStringLiteral("mcisingleprojid"), id}});
        Page page{QStringLiteral("问题指标"), id, QString(), {}};
        page.bodyHtml = projectBody(rows, id, QStringLiteral("<p>问题指标 <span id=\"kws-nums\">") + QString::number(nums) + QStringLiteral("</span></p>"));
        if (!rows.isEmpty()) {
            page.commands.append({QStringLiteral("导出审核报告"),
                                  downloadCommand(QStringLiteral("mci/mci-review!exprotReviewReprot.do"),
                                                  {{QStringLiteral("tenantid"), tenant},
                                                   {QStringLiteral("mcisingleprojid"), id},
                                                   {QStringLiteral("projname"), kwspage::projectName(rows)},
                                                   {QStringLiteral("personFlag"), QStringLiteral("0")},
                                                   {QStringLiteral("type"), QStringLiteral("2")}})});
            page.commands.append({QStringLiteral("更新问题数"),
                                  QStringLiteral("changewarningnums|@|%1|@||@|%2").arg(nums).arg(id)});
        }
        return pageReply(page);
    }));

    core.addCodeRoute(route("mci/userbq!tradelist.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        const int score = numberFrom(*c, "mci/userbq!check.do", "score", {{QStringLiteral("mcisingleprojid"), id}});
        Page page{QStringLiteral("综合单价体检"), id, QString(), {}};
        page.bodyHtml = projectBody(rows, id, QStringLiteral("<p>得分 <span id=\"kws-score\">") + QString::number(score) + QStringLiteral("</span></p>"));
        return pageReply(page);
    }));

    core.addCodeRoute(route("mci/mci-review!initSaveDialogInfo.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        Page page{QStringLiteral("工程信息填写"), id, QString(), {}};
        page.bodyHtml = projectBody(rows, id);
        page.commands = {{QStringLiteral("保存"), QStringLiteral("saveMciOk1|@||@||@|") + id},
                         {QStringLiteral("取消"), QStringLiteral("saveMciOk0|@||@||@|") + id},
                         {QStringLiteral("不保存"), QStringLiteral("saveMciOk2|@||@||@|") + id}};
        return pageReply(page);
    }));

    // The civil-works and rebar flows' result pages.
    static const char *const resultPages[][2] = {{"qty/proj-examine!toProjExamineForClient2.do", "qtyprojid"},
                                                 {"krb/krb-proj!rfmframe.do", "krbprojid"}};
    for (const auto &p : resultPages) {
        const QString key = QString::fromLatin1(p[1]);
        core.addCodeRoute(route(p[0], "GET", [c, key](const KWsRecordedRequest &r) {
            const QString id = r.queryValue(key);
            const QList<kws::UploadedRow> rows = rowsOf(*c, id);
            Page page{key == QLatin1String("qtyprojid") ? QStringLiteral("土建指标") : QStringLiteral("钢筋指标"), id, QString(), {}};
            page.bodyHtml = projectBody(rows, id);
            // saveProjectForKMXClient(id) stores the project through the service, and the page
            // reports what the service answered.
            page.bodyHtml += QStringLiteral("<script>var kwsSaveUrl = ") +
                             kwspage::script(c->url(KWsService::Product, QStringLiteral("api/ndb!saveIndexLibrary.do"))) +
                             QStringLiteral(";</script>");
            if (!rows.isEmpty())
                page.commands.append({QStringLiteral("保存工程"), QStringLiteral("success|@||@|") + id});
            return pageReply(page);
        }));
    }
    core.addCodeRoute(route("api/ndb!saveIndexLibrary.do", "POST", [c](const KWsRecordedRequest &r) {
        const QString id = r.body.formValue(QStringLiteral("projid"));
        if (id.isEmpty())
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "no project"}});
        c->addToIndexLibrary(id);
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }, KWsCredential::None, KWsBodyExpectation::Form));

    // The personal pages: every project that arrived, and the navigation strip.
    auto personal = [c](bool loggedIn) {
        return [c, loggedIn](const KWsRecordedRequest &) {
            Page page{QStringLiteral("我的指标库"), QString(), QString(), {}};
            if (!loggedIn) {
                page.bodyHtml = QStringLiteral("<p>请先登录</p>");
                page.commands.append({QStringLiteral("登录"), QStringLiteral("login|@|")});
                return pageReply(page);
            }
            QString list = QStringLiteral("<ul>");
            for (const QString &id : c->projectIds()) {
                const QList<kws::UploadedRow> rows = rowsOf(*c, id);
                list += QStringLiteral("<li class=\"kws-project\">") + kwspage::html(id) + QStringLiteral(" ") +
                        kwspage::html(kwspage::projectName(rows)) + QStringLiteral("</li>");
                page.commands.append({id, QStringLiteral("NoPop|@|mci/mci-examine!examine.do?mcisingleprojid=") +
                                                          QString::fromLatin1(QUrl::toPercentEncoding(id))});
            }
            page.bodyHtml = list + QStringLiteral("</ul>");
            return pageReply(page);
        };
    };
    // The personal page of an account: its access token comes as a bearer header, never in the address.
    core.addCodeRoute(route("personal/personal!querypages.do", "GET", personal(true), KWsCredential::Bearer));
    core.addCodeRoute(route("personal/personal!querypage1.do", "GET", personal(false)));
    core.addCodeRoute(route("personal/navigation!nav.do", "GET", [](const KWsRecordedRequest &r) {
        Page page{QStringLiteral("导航"), QString(), QString(), {}};
        page.bodyHtml = QStringLiteral("<p>租户 ") + kwspage::html(r.queryValue(QStringLiteral("tenantid"))) + QStringLiteral("</p>");
        page.commands = {{QStringLiteral("我的指标库"), QStringLiteral("golist|@|")},
                         {QStringLiteral("刷新"), QStringLiteral("ReFreshTab1|@|")}};
        return pageReply(page);
    }));

    // The browser log-in by a login token the chain issued; it jumps only within the stand-in.
    core.addCodeRoute(route("cas!clientToWebByLoginToken.do", "GET", [c](const KWsRecordedRequest &r) {
        Page page{QStringLiteral("登录成功"), QString(), QString(), {}};
        page.bodyHtml = QStringLiteral("<p>账号 <span id=\"kws-user\">") + kwspage::html(r.user) + QStringLiteral("</span></p>");
        const QString jump = r.queryValue(QStringLiteral("jumpUrl"));
        const QString own = QStringLiteral("http://127.0.0.1:%1/").arg(c->port());
        if (!jump.isEmpty()) {
            if (jump.startsWith(own) || (jump.startsWith(QLatin1Char('/')) && !jump.startsWith(QLatin1String("//"))))
                page.bodyHtml += QStringLiteral("<p><a id=\"kws-jump\" href=\"") + kwspage::html(jump) + QStringLiteral("\">继续</a></p>");
            else
                page.bodyHtml += QStringLiteral("<p>目标 <span id=\"kws-jump\">") + kwspage::html(jump) + QStringLiteral("</span></p>");
        }
        return pageReply(page);
    }, KWsCredential::LoginToken));

    // Report downloads.
    core.addCodeRoute(route("mci/userbq!exportExcel.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        const QString name = kwspage::projectName(rows);
        return workbookReply(workbook(QStringLiteral("体检报告"), name + QStringLiteral(" 综合单价体检报告 ") + id, rows),
                             (name.isEmpty() ? id : name) + QStringLiteral("-综合单价体检报告.xlsx"));
    }));
    core.addCodeRoute(route("mci/mci-review!exprotReviewReprot.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QList<kws::UploadedRow> rows = rowsOf(*c, id);
        const QString name = kwspage::projectName(rows);
        return workbookReply(workbook(QStringLiteral("审核报告"), name + QStringLiteral(" 审核报告 ") + id, rows),
                             (name.isEmpty() ? id : name) + QStringLiteral("-审核报告.xlsx"));
    }));

    // The user settings come back in the next login's reply.
    core.addCodeRoute(route("api/ndb!KMXUserSetting.do", "POST", [c](const KWsRecordedRequest &r) {
        const QString tenant = r.body.formValue(QStringLiteral("tenantid"));
        if (tenant.isEmpty() || !c->updateProfile(tenant, r.body.form))
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "unknown tenant"}});
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }, KWsCredential::None, KWsBodyExpectation::Form));

    // A comparison of uploaded projects and its result page.
    core.addCodeRoute(route("api/ndb!insertCompareProjids.do", "POST", [c](const KWsRecordedRequest &r) {
        const QString compare = r.body.formValue(QStringLiteral("compareid"));
        const QStringList ids = r.body.formValue(QStringLiteral("projids")).split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (compare.isEmpty() || ids.size() < 2)
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"url", ""}, {"msg", "a comparison needs an id and two projects"}});
        c->setComparison(compare, ids);
        return KWsReply::json(QJsonObject{{"result", "success"}, {"url", "mci/mci-compare!compareResult.do?"}, {"msg", ""}});
    }, KWsCredential::None, KWsBodyExpectation::Form));
    core.addCodeRoute(route("mci/mci-compare!compareResult.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString compare = r.queryValue(QStringLiteral("compareid"));
        const QStringList ids = c->comparison(compare);
        Page page{QStringLiteral("多工程对比"), QString(), QString(), {}};
        if (ids.isEmpty()) {
            page.bodyHtml = QStringLiteral("<p class=\"kws-empty\">没有这个对比 (no such comparison)</p>");
            return pageReply(page);
        }
        for (const QString &id : ids) {
            const QList<kws::UploadedRow> rows = rowsOf(*c, id);
            page.bodyHtml += QStringLiteral("<h2 class=\"kws-compared\">") + kwspage::html(id) + QStringLiteral(" ") +
                             kwspage::html(kwspage::projectName(rows)) + QStringLiteral("</h2>");
            page.bodyHtml += rows.isEmpty() ? kwspage::nothingUploadedHtml(id) : kwspage::rowsHtml(rows);
        }
        return pageReply(page);
    }));
}
