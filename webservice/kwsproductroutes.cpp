// The product service's routes that depend on what arrived: the result pages, the personal and
// token-login pages, the report downloads, the user settings and the comparison registration.
#include "kwscore.h"
#include "kwspages.h"
#include "kwsview.h"
#include "kxlsxbook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSet>
#include <QUrl>


namespace {

using Route = KWsCore::Route;
using kwspage::Command;
using kwspage::Page;

// Where a login's jump goes: a path of the stand-in, or empty when it would go anywhere else. It is
// judged after every decoding (percent-decoding again until nothing changes), as a browser that
// decodes what it is given would see it: no control character, blank, backslash or invisible
// mark anywhere (a browser drops some and reads a backslash as a slash), no scheme and no host. The
// stand-in's own address counts as its path; a relative path is taken from the page's folder.
QString jumpPath(const QString &jump, const QString &own, const QString &folder)
{
    QString text = jump;
    for (int round = 0;; ++round) {
        // Every byte, a zero byte too (the QByteArray overload stops at it).
        const QByteArray bytes = QByteArray::fromPercentEncoding(text.toUtf8());
        const QString decoded = QString::fromUtf8(bytes.constData(), bytes.size());
        if (decoded == text)
            break;
        if (round == 16)
            return QString();
        text = decoded;
    }
    if (text.startsWith(own, Qt::CaseInsensitive))
        text = text.mid(own.size() - 1);
    for (const QChar ch : text) {
        const QChar::Category category = ch.category();
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7F || ch == QLatin1Char('\\') || ch.isSpace() ||
            category == QChar::Other_Control || category == QChar::Other_Format)
            return QString();
    }
    if (!text.startsWith(QLatin1Char('/'))) {
        // A scheme ends before the first '/', '?' or '#'.
        int end = text.size();
        for (const char stop : {'/', '?', '#'}) {
            const int at = text.indexOf(QLatin1Char(stop));
            if (at >= 0)
                end = qMin(end, at);
        }
        if (text.left(end).contains(QLatin1Char(':')))
            return QString();
        text = folder + text;
    }
    if (!text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1String("//")))
        return QString();
    return text;
}


// A number of another path's reply for the project, as the asker's account would read it there.
int numberFrom(KWsCore &core, const KWsRecordedRequest &asker, const char *path, const char *key,
               const QList<QPair<QString, QString>> &query)
{
    const KWsReply reply = core.routeReply(KWsService::Product, QString::fromLatin1(path), "GET", query, &asker);
    return QJsonDocument::fromJson(reply.body).object().value(QLatin1String(key)).toInt();
}

// The project as its pages show it to the asker, with the category names of the reference data
// served here; another account's project reads as one that never arrived, and so does an
// account's to a request without its credential.
kwsview::Project viewOf(KWsCore &core, const KWsRecordedRequest &asker, const QString &projectId,
                        kwsview::Reading reading = kwsview::Reading::Whole)
{
    if (!core.visibleTo(core.readerTenant(asker), projectId))
        return kwsview::Project();
    QDateTime received;
    const QList<kws::UploadedRow> rows = projectId.isEmpty() ? QList<kws::UploadedRow>() : core.rowsOf(projectId, &received);
    if (rows.isEmpty())
        return kwsview::Project();
    const KWsReply categories = core.routeReply(KWsService::Product, QStringLiteral("api/ndb!categorylist.do"), "GET", {});
    return kwsview::project(rows, kwsview::categories(categories.body), received, reading);
}

// What a page of a project shows when there is nothing to show: that its data went, to the
// account whose project it was (dropped to keep the service within its memory), else that none
// arrived.
QString emptyHtml(const KWsCore &core, const KWsRecordedRequest &asker, const QString &projectId)
{
    const std::optional<KWsCore::Gone> gone = core.gone(core.readerTenant(asker), projectId);
    if (!gone)
        return kwspage::nothingUploadedHtml();
    return QStringLiteral("<p class=\"kws-empty kws-gone\">") +
           (gone->name.isEmpty() ? QStringLiteral("这个工程") : QStringLiteral("工程“") + kwspage::html(gone->name) + QStringLiteral("”")) +
           QStringLiteral("的指标数据已不在服务上：服务为每个账号保留的数据有限，最早收到的先清理，本工程的数据已于 ") +
           gone->dropped.toString(QStringLiteral("yyyy-MM-dd HH:mm")) +
           QStringLiteral(" 清理。请在客户端重新计算，上传完成后再打开本页。</p>");
}

KWsReply pageReply(const Page &page)
{
    return KWsReply::html(kwspage::render(page));
}

QString tablesHtml(const QList<kwspage::Table> &tables)
{
    QString out;
    for (const kwspage::Table &t : tables)
        out += kwspage::tableHtml(t);
    return out;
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

// A workbook of what the page shows: the same headings, units and number formats, and the
// figures the pages state above their tables (the score, the problem counts).
struct BookFigure {
    QString label;
    int value = 0;
    QString unit;
};

// The check's figures as the result cards and pages show them side by side: the score, the
// pricing problems the check marked, the indices outside their ranges.
QList<BookFigure> checkFigures(KWsCore &core, const KWsRecordedRequest &asker, const kwsview::Project &project,
                               const QString &id, const QString &tenant)
{
    const int score = numberFrom(core, asker, "mci/userbq!check.do", "score", {{QStringLiteral("mcisingleprojid"), id}});
    const int nums = numberFrom(core, asker, "mci/mci-review!qpCheckStep1.do", "nums",
                                {{QStringLiteral("tenantid"), tenant}, {QStringLiteral("mcisingleprojid"), id}});
    return {{QStringLiteral("体检得分"), score, QStringLiteral("分")},
            {QStringLiteral("清单组价问题"), project.checkProblems, QStringLiteral("项")},
            {QStringLiteral("问题指标"), nums, QStringLiteral("项")}};
}

QByteArray workbook(const QString &sheetName, const QString &title, const kwsview::Project &project,
                    const QList<BookFigure> &figures, const QList<kwspage::Table> &tables)
{
    KXlsxBook book;
    KXlsxSheet *sheet = book.addSheet(sheetName);
    KXlsxFont *bold = book.addFont();
    bold->setBold();
    KXlsxFormat *titleFormat = book.addFormat();
    titleFormat->setFont(bold);
    KXlsxFormat *headingFormat = book.addFormat();
    headingFormat->setFont(bold);
    headingFormat->setSolidFillRgb(0xF2F2F2);
    QHash<QString, KXlsxFormat *> numberFormats;
    auto numberFormat = [&](const QString &code) {
        KXlsxFormat *&f = numberFormats[code];
        if (!f) {
            f = book.addFormat();
            f->setNumberFormat(code);
        }
        return f;
    };
    QHash<int, KXlsxFormat *> indentFormats;
    auto indentFormat = [&](int indent) {
        KXlsxFormat *&f = indentFormats[indent];
        if (!f) {
            f = book.addFormat();
            f->setAlignH(KXlsxFormat::AlignLeft);
            f->setIndent(indent);
        }
        return f;
    };
    sheet->setColumnWidth(0, 28);
    for (int c = 1; c < 8; ++c)
        sheet->setColumnWidth(c, 14);
    int row = 0;
    sheet->writeString(row++, 0, title, titleFormat);
    auto writeTable = [&](const kwspage::Table &t) {
        if (!t.title.isEmpty())
            sheet->writeString(row++, 0, t.title, titleFormat);
        for (int c = 0; c < t.headings.size(); ++c)
            sheet->writeString(row, c, t.headings[c], headingFormat);
        ++row;
        for (const QList<kwspage::Cell> &cells : t.rows) {
            for (int c = 0; c < cells.size() && c < t.headings.size(); ++c) {
                const kwspage::Cell &cell = cells[c];
                if (cell.text.isEmpty())
                    continue;
                if (cell.kind == kwspage::CellKind::Text) {
                    // A row's place under the ones above it, as the page indents it.
                    sheet->writeString(row, c, cell.text, cell.indent > 0 ? indentFormat(cell.indent) : nullptr);
                    continue;
                }
                QString code;
                if (cell.kind == kwspage::CellKind::Percent)
                    code = QStringLiteral("0.00%");
                else if (cell.decimals >= 0)
                    code = cell.decimals == 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(cell.decimals, QLatin1Char('0'));
                sheet->writeNumber(row, c, cell.value, code.isEmpty() ? nullptr : numberFormat(code));
            }
            ++row;
        }
        ++row;
    };
    if (project.isEmpty()) {
        sheet->writeString(++row, 0, QStringLiteral("还没有收到这个工程的指标数据。"));
    } else {
        ++row;
        writeTable(kwsview::headTable(project));
        for (const BookFigure &figure : figures) {
            sheet->writeString(row, 0, figure.label, titleFormat);
            sheet->writeNumber(row, 1, figure.value, numberFormat(QStringLiteral("0")));
            sheet->writeString(row++, 2, figure.unit);
        }
        ++row;
        for (const kwspage::Table &t : tables)
            writeTable(t);
    }
    return book.toBytes();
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
    return kwsRoute(KWsService::Product, path, method, credential, body, std::move(handler));
}

// A route of a project's data, which its account alone reads. A bearer token the service did not
// issue or has revoked is refused, as on the personal pages, so that the program leads to its
// login rather than showing the project as missing.
Route projectRoute(const char *path, const char *method, KWebServiceStandin::Handler handler,
                   KWsBodyExpectation body = KWsBodyExpectation::Any)
{
    return route(path, method, [handler = std::move(handler)](const KWsRecordedRequest &r) {
        return KWsCore::bearerRefused(r) ? KWsCore::credentialRefusal(r.path) : handler(r);
    }, KWsCredential::None, body);
}

} // namespace

void kwsAddProductRoutes(KWsCore &core)
{
    KWsCore *c = &core;

    // The check and the review of an uploaded project answer what its pages show: the score of
    // the unit-price check and the count of indices outside their ranges. A project with nothing
    // uploaded gets the fixture's answer.
    core.addCodeRoute(projectRoute("mci/userbq!check.do", "GET", [c](const KWsRecordedRequest &r) {
        const kwsview::Project project = viewOf(*c, r, r.queryValue(QStringLiteral("mcisingleprojid")));
        if (project.kind != kwsview::Project::Kind::Pricing)
            return c->fixtureReply(r);
        return KWsReply::json(QJsonObject{{"score", project.checkScore()}});
    }));
    core.addCodeRoute(projectRoute("mci/mci-review!qpCheckStep1.do", "GET", [c](const KWsRecordedRequest &r) {
        const kwsview::Project project = viewOf(*c, r, r.queryValue(QStringLiteral("mcisingleprojid")));
        if (project.isEmpty())
            return c->fixtureReply(r);
        return KWsReply::json(QJsonObject{{"result", "success"}, {"nums", project.problems.size()}});
    }));

    // The pricing flow's index results.
    core.addCodeRoute(projectRoute("mci/mci-examine!examine.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const kwsview::Project project = viewOf(*c, r, id);
        const int score = numberFrom(*c, r, "mci/userbq!check.do", "score", {{QStringLiteral("mcisingleprojid"), id}});
        Page page;
        page.title = QStringLiteral("指标结果");
        if (project.isEmpty()) {
            page.bodyHtml = emptyHtml(*c, r, id);
        } else {
            page.bodyHtml = kwsview::headHtml(project) +
                            QStringLiteral("<p>综合单价体检得分<span id=\"kws-score\">%1</span>分</p>").arg(score) +
                            tablesHtml(project.indices);
            page.commands.append({QStringLiteral("导出体检报告"),
                                  downloadCommand(QStringLiteral("mci/userbq!exportExcel.do"),
                                                  {{QStringLiteral("mcisingleprojid"), id},
                                                   {QStringLiteral("projname"), project.name},
                                                   {QStringLiteral("personFlag"), QStringLiteral("0")},
                                                   {QStringLiteral("type"), QStringLiteral("1")}}), QString()});
            page.commands.append({QStringLiteral("保存工程"), QStringLiteral("success|@||@|") + id, QString()});
        }
        page.commands.append({QStringLiteral("我的指标库"), QStringLiteral("golist|@|"), QString()});
        // The project compared with others: the program opens its comparison centre.
        if (!project.isEmpty())
            page.commands.append({QStringLiteral("横向对比"),
                                  QStringLiteral("hxdb|@|mci/mci-compare!compareResult.do?mcisingleprojid=%1&compareid=%1").arg(id), QString()});
        return pageReply(page);
    }));

    core.addCodeRoute(projectRoute("mci/mci-review!reExamine.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const QString tenant = r.queryValue(QStringLiteral("tenantid"));
        const kwsview::Project project = viewOf(*c, r, id);
        const int nums = numberFrom(*c, r, "mci/mci-review!qpCheckStep1.do", "nums",
                                    {{QStringLiteral("tenantid"), tenant}, {QStringLiteral("mcisingleprojid"), id}});
        Page page;
        page.title = QStringLiteral("问题指标");
        if (project.isEmpty()) {
            page.bodyHtml = emptyHtml(*c, r, id);
            return pageReply(page);
        }
        page.bodyHtml = kwsview::headHtml(project) +
                        QStringLiteral("<p>复核发现问题指标<span id=\"kws-nums\">%1</span>项</p>").arg(nums);
        if (project.problems.isEmpty()) {
            page.bodyHtml += QStringLiteral("<p class=\"kws-note\">各项指标均在参考区间之内。</p>");
        } else {
            kwspage::Table problems = kwsview::problemTable(project);
            problems.title = QStringLiteral("超出参考区间的指标");
            page.bodyHtml += kwspage::tableHtml(problems);
        }
        page.commands.append({QStringLiteral("导出审核报告"),
                              downloadCommand(QStringLiteral("mci/mci-review!exprotReviewReprot.do"),
                                              {{QStringLiteral("tenantid"), tenant},
                                               {QStringLiteral("mcisingleprojid"), id},
                                               {QStringLiteral("projname"), project.name},
                                               {QStringLiteral("personFlag"), QStringLiteral("0")},
                                               {QStringLiteral("type"), QStringLiteral("2")}}), QString()});
        page.commands.append({QStringLiteral("更新问题数"), QStringLiteral("changewarningnums|@|%1|@||@|%2").arg(nums).arg(id), QString()});
        return pageReply(page);
    }));

    core.addCodeRoute(projectRoute("mci/userbq!tradelist.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const kwsview::Project project = viewOf(*c, r, id);
        const int score = numberFrom(*c, r, "mci/userbq!check.do", "score", {{QStringLiteral("mcisingleprojid"), id}});
        Page page;
        page.title = QStringLiteral("综合单价体检");
        if (project.isEmpty()) {
            page.bodyHtml = emptyHtml(*c, r, id);
            return pageReply(page);
        }
        page.bodyHtml = kwsview::headHtml(project) + QStringLiteral("<p>体检得分<span id=\"kws-score\">%1</span>分").arg(score);
        page.bodyHtml += project.checkProblems == 0
                             ? QStringLiteral("，没有发现清单组价问题。</p>")
                             : QStringLiteral("，发现清单组价问题<span id=\"kws-check-problems\">%1</span>项，已在下表中标出。</p>")
                                   .arg(project.checkProblems);
        page.bodyHtml += QStringLiteral("<p class=\"kws-note\">得分为没有问题的项目合价在所查合价中的占比；措施项目只按最上一级计。</p>");
        page.bodyHtml += project.checkItems.isEmpty() ? QStringLiteral("<p class=\"kws-note\">本工程没有上传清单项目。</p>")
                                                      : tablesHtml(project.checkItems);
        return pageReply(page);
    }));

    core.addCodeRoute(projectRoute("mci/mci-review!initSaveDialogInfo.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const kwsview::Project project = viewOf(*c, r, id);
        Page page;
        page.title = QStringLiteral("保存到我的指标库");
        // The program lays its own 40-pixel title strip over the top of this frame.
        page.topInset = 40;
        if (project.isEmpty()) {
            page.bodyHtml = emptyHtml(*c, r, id);
        } else {
            page.bodyHtml = kwsview::headHtml(project);
            if (!project.keyIndices.isEmpty())
                page.bodyHtml += QStringLiteral("<p>主要指标：") + kwspage::html(project.keyIndices.join(QStringLiteral("；"))) +
                                 QStringLiteral("</p>");
            page.bodyHtml += QStringLiteral("<p class=\"kws-note\">保存后，本工程的指标进入我的指标库，可在“我的指标”中查看和对比。</p>");
        }
        page.saveUrl = c->url(KWsService::Product, QStringLiteral("api/ndb!saveIndexLibrary.do"));
        page.saveTenant = r.queryValue(QStringLiteral("tenantid"));
        // 保存 stores first, also for a project not shown here: one that never arrived (or is
        // another account's) is then told as not saved, never as saved.
        page.commands = {{QStringLiteral("保存"), QStringLiteral("saveMciOk1|@||@||@|") + id, id},
                         {QStringLiteral("取消"), QStringLiteral("saveMciOk0|@||@||@|") + id, QString()},
                         // The user's choice not to save closes the page as 取消 does; the
                         // program takes "saveMciOk2" for a save the page could not make.
                         {QStringLiteral("不保存"), QStringLiteral("saveMciOk0|@||@||@|") + id, QString()}};
        return pageReply(page);
    }));

    // The civil-works and rebar flows' result pages.
    static const char *const resultPages[][2] = {{"qty/proj-examine!toProjExamineForClient2.do", "qtyprojid"},
                                                 {"krb/krb-proj!rfmframe.do", "krbprojid"}};
    for (const auto &p : resultPages) {
        const QString key = QString::fromLatin1(p[1]);
        core.addCodeRoute(projectRoute(p[0], "GET", [c, key](const KWsRecordedRequest &r) {
            const QString id = r.queryValue(key);
            const kwsview::Project project = viewOf(*c, r, id);
            Page page;
        page.title = key == QLatin1String("qtyprojid") ? QStringLiteral("土建指标") : QStringLiteral("钢筋指标");
            page.bodyHtml = project.isEmpty() ? emptyHtml(*c, r, id) : kwsview::headHtml(project) + tablesHtml(project.indices);
            // saveProjectForKMXClient(id) stores the project through the service, and the page
            // reports what the service answered.
            page.saveUrl = c->url(KWsService::Product, QStringLiteral("api/ndb!saveIndexLibrary.do"));
            page.saveTenant = r.queryValue(QStringLiteral("tenantid"));
            if (!project.isEmpty())
                page.commands.append({QStringLiteral("保存工程"), QStringLiteral("success|@||@|") + id, QString()});
            return pageReply(page);
        }));
    }
    // A project goes into the library of the account it was uploaded under, saved by that
    // account. Another account's project and one that never arrived are alike: nothing to save;
    // so is a save naming another tenant than its token's.
    core.addCodeRoute(projectRoute("api/ndb!saveIndexLibrary.do", "POST", [c](const KWsRecordedRequest &r) {
        const KWsCore::Writer writer = c->writer(r);
        if (writer.verdict == KWsCore::Writer::Verdict::Unauthorised)
            return KWsCore::credentialRefusal(r.path);
        const QString id = r.body.formValue(QStringLiteral("projid"));
        if (id.isEmpty())
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "no project"}});
        const QString reader = c->readerTenant(r);
        if (writer.verdict == KWsCore::Writer::Verdict::Foreign || c->uploads(id).isEmpty() || !c->visibleTo(reader, id)) {
            // Its own project that went is told as gone, to its account alone.
            if (writer.verdict != KWsCore::Writer::Verdict::Foreign && c->gone(reader, id))
                return KWsReply::json(QJsonObject{{"result", "fail"},
                                                  {"msg", QStringLiteral("这个工程的指标数据已不在服务上，请在客户端重新计算并上传后再保存")}});
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "no such project"}});
        }
        const QString owner = c->ownerOf(id);
        if (!c->addToIndexLibrary(owner.isEmpty() ? reader : owner, id))
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "the service could not keep it"}});
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }, KWsBodyExpectation::Form));

    // The personal pages: the account's index library, then what arrived but was not saved.
    auto personal = [c](bool loggedIn) {
        return [c, loggedIn](const KWsRecordedRequest &r) {
            Page page;
        page.title = QStringLiteral("我的指标库");
            if (!loggedIn) {
                page.bodyHtml = QStringLiteral("<p>登录后可查看保存在我的指标库中的工程。</p>");
                page.commands.append({QStringLiteral("登录"), QStringLiteral("login|@|"), QString()});
                return pageReply(page);
            }
            // The caller's account (and its firm's members) only.
            const QString tenant = c->readerTenant(r);
            const QStringList library = tenant.isEmpty() ? QStringList() : c->indexLibrary(tenant);
            kwspage::Table saved, recent;
            saved.title = QStringLiteral("已保存的工程");
            recent.title = QStringLiteral("最近计算，尚未保存");
            for (kwspage::Table *t : {&saved, &recent})
                t->headings = QStringList{QStringLiteral("工程名称"), QStringLiteral("工程类别"), QStringLiteral("面积"),
                                          QStringLiteral("日期"), QStringLiteral("主要指标")};
            QStringList ids = library;
            QSet<QString> listed(library.begin(), library.end());
            for (const QString &id : c->projectIdsOf(tenant))
                if (!listed.contains(id)) {
                    listed.insert(id);
                    ids.append(id);
                }
            const QSet<QString> savedIds(library.begin(), library.end());
            for (const QString &id : ids) {
                // A list shows a project's head and key indices: the rest of it is not built.
                const kwsview::Project project = viewOf(*c, r, id, kwsview::Reading::Summary);
                // A part of a project whose head never came (its name, category and area) is
                // no row of its own.
                if (project.isEmpty() || project.name.isEmpty() || project.category.isEmpty() || project.area.isEmpty())
                    continue;
                const bool isSaved = savedIds.contains(id);
                (isSaved ? saved : recent).rows << QList<kwspage::Cell>{
                    kwspage::textCell(project.name), kwspage::textCell(project.category),
                    kwspage::textCell(project.area.isEmpty() ? QString() : project.areaLabel + QLatin1Char(' ') + project.area),
                    kwspage::textCell(project.date), kwspage::textCell(project.keyIndices.join(QStringLiteral("；")))};
                // Each project opens its own result page in place.
                QString open;
                if (project.kind == kwsview::Project::Kind::Civil)
                    open = QStringLiteral("NoPop|@|qty/proj-examine!toProjExamineForClient2.do?qtyprojid=");
                else if (project.kind == kwsview::Project::Kind::Rebar)
                    open = QStringLiteral("NoPop|@|krb/krb-proj!rfmframe.do?krbprojid=");
                else
                    open = QStringLiteral("NoPop|@|mci/mci-examine!examine.do?mcisingleprojid=");
                page.commands.append({QStringLiteral("查看") + (project.name.isEmpty() ? QString() : QLatin1Char(' ') + project.name),
                                      open + QString::fromLatin1(QUrl::toPercentEncoding(id)), QString()});
            }
            if (saved.rows.isEmpty())
                page.bodyHtml += QStringLiteral("<h2>已保存的工程</h2><p class=\"kws-note\">我的指标库中还没有工程：在结果页保存工程后，它会出现在这里。</p>");
            else
                page.bodyHtml += kwspage::tableHtml(saved);
            if (!recent.rows.isEmpty())
                page.bodyHtml += kwspage::tableHtml(recent);
            // The account is told of its projects whose data the service let go, newest first.
            kwspage::Table went;
            went.title = QStringLiteral("已清理的工程");
            went.note = QStringLiteral("服务为每个账号保留的数据有限，最早收到的先清理。这些工程的指标数据已不在服务上，请在客户端重新计算并上传。");
            went.headings = QStringList{QStringLiteral("工程名称"), QStringLiteral("收到日期"), QStringLiteral("清理时间")};
            const QList<KWsCore::Gone> gone = c->goneOf(tenant);
            for (int i = gone.size() - 1; i >= 0; --i)
                went.rows << QList<kwspage::Cell>{kwspage::textCell(gone[i].name.isEmpty() ? QStringLiteral("未命名工程") : gone[i].name),
                                                  kwspage::textCell(gone[i].received.toString(QStringLiteral("yyyy-MM-dd"))),
                                                  kwspage::textCell(gone[i].dropped.toString(QStringLiteral("yyyy-MM-dd HH:mm")))};
            if (!went.rows.isEmpty())
                page.bodyHtml += kwspage::tableHtml(went);
            return pageReply(page);
        };
    };
    // The personal page of an account: its access token comes as a bearer header, never in the address.
    core.addCodeRoute(route("personal/personal!querypages.do", "GET", personal(true), KWsCredential::Bearer));
    core.addCodeRoute(route("personal/personal!querypage1.do", "GET", personal(false)));
    core.addCodeRoute(route("personal/navigation!nav.do", "GET", [](const KWsRecordedRequest &) {
        Page page;
        page.title = QStringLiteral("我的指标");
        // The strip is about a hundred pixels high: a title and its buttons, nothing that scrolls.
        page.commands = {{QStringLiteral("我的指标库"), QStringLiteral("golist|@|"), QString()},
                         {QStringLiteral("刷新"), QStringLiteral("ReFreshTab1|@|"), QString()}};
        return pageReply(page);
    }));

    // The browser log-in by a login token the chain issued; it jumps only within the stand-in.
    core.addCodeRoute(route("cas!clientToWebByLoginToken.do", "GET", [c](const KWsRecordedRequest &r) {
        Page page;
        page.title = QStringLiteral("登录成功");
        page.bodyHtml = QStringLiteral("<p>账号 <span id=\"kws-user\">") + kwspage::html(r.user) + QStringLiteral("</span></p>");
        const QString jump = r.queryValue(QStringLiteral("jumpUrl"));
        const QString own = QStringLiteral("http://127.0.0.1:%1/").arg(c->port());
        // The page's own folder, where a relative jump is taken from.
        const QString folder = QUrl(c->baseUrl(KWsService::Product)).path();
        if (!jump.isEmpty()) {
            const QString path = jumpPath(jump, own, folder);
            if (!path.isEmpty())
                page.bodyHtml += QStringLiteral("<p><a id=\"kws-jump\" href=\"") + kwspage::html(path) + QStringLiteral("\">继续</a></p>");
            else
                page.bodyHtml += QStringLiteral("<p>目标 <span id=\"kws-jump\">") + kwspage::html(jump) + QStringLiteral("</span></p>");
        }
        return pageReply(page);
    }, KWsCredential::LoginToken));

    // Report downloads: what the check and problem pages show, as workbooks.
    core.addCodeRoute(projectRoute("mci/userbq!exportExcel.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const kwsview::Project project = viewOf(*c, r, id);
        const QString title = (project.name.isEmpty() ? QString() : project.name + QLatin1Char(' ')) + QStringLiteral("综合单价体检报告");
        return workbookReply(workbook(QStringLiteral("体检报告"), title, project,
                                      checkFigures(*c, r, project, id, r.queryValue(QStringLiteral("tenantid"))),
                                      project.checkItems + project.indices),
                             (project.name.isEmpty() ? QStringLiteral("工程") : project.name) + QStringLiteral("-综合单价体检报告.xlsx"));
    }));
    core.addCodeRoute(projectRoute("mci/mci-review!exprotReviewReprot.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString id = r.queryValue(QStringLiteral("mcisingleprojid"));
        const kwsview::Project project = viewOf(*c, r, id);
        const QString title = (project.name.isEmpty() ? QString() : project.name + QLatin1Char(' ')) + QStringLiteral("审核报告");
        QList<kwspage::Table> tables;
        if (!project.problems.isEmpty()) {
            kwspage::Table problems = kwsview::problemTable(project);
            problems.title = QStringLiteral("超出参考区间的指标");
            tables << problems;
        }
        return workbookReply(workbook(QStringLiteral("审核报告"), title, project,
                                      checkFigures(*c, r, project, id, r.queryValue(QStringLiteral("tenantid"))), tables + project.indices),
                             (project.name.isEmpty() ? QStringLiteral("工程") : project.name) + QStringLiteral("-审核报告.xlsx"));
    }));

    // The user settings come back in the next login's reply. They are the token's account's: an
    // account's settings change with its credential alone, and another tenant named beside it
    // reads as an unknown one.
    core.addCodeRoute(route("api/ndb!KMXUserSetting.do", "POST", [c](const KWsRecordedRequest &r) {
        const KWsCore::Writer writer = c->writer(r);
        if (writer.verdict == KWsCore::Writer::Verdict::Unauthorised)
            return KWsCore::credentialRefusal(r.path);
        if (writer.verdict == KWsCore::Writer::Verdict::Foreign || writer.tenant.isEmpty() ||
            !c->updateProfile(writer.tenant, r.body.form))
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"msg", "unknown tenant"}});
        return KWsReply::json(QJsonObject{{"result", "success"}});
    }, KWsCredential::None, KWsBodyExpectation::Form));

    // A comparison of uploaded projects and its result page.
    core.addCodeRoute(projectRoute("api/ndb!insertCompareProjids.do", "POST", [c](const KWsRecordedRequest &r) {
        // Kept for the account of the bearer token: a named tenant is that account's only with its
        // token, so no one registers under an account they do not hold, and a registration naming
        // another tenant than its token's is kept nowhere.
        const KWsCore::Writer writer = c->writer(r);
        if (writer.verdict == KWsCore::Writer::Verdict::Unauthorised)
            return KWsCore::credentialRefusal(r.path);
        if (writer.verdict == KWsCore::Writer::Verdict::Foreign)
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"url", ""}, {"msg", "the comparison names another account"}});
        const QString tenant = writer.tenant;
        const QString compare = r.body.formValue(QStringLiteral("compareid"));
        const QStringList ids = r.body.formValue(QStringLiteral("projids")).split(QLatin1Char('_'), Qt::SkipEmptyParts);
        if (compare.isEmpty() || ids.size() < 2)
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"url", ""}, {"msg", "a comparison needs an id and two projects"}});
        // Another's comparison of the same id is none.
        if (!c->setComparison(tenant, compare, ids))
            return KWsReply::json(QJsonObject{{"result", "fail"}, {"url", ""}, {"msg", "the service could not keep it"}});
        return KWsReply::json(QJsonObject{{"result", "success"}, {"url", "mci/mci-compare!compareResult.do?"}, {"msg", ""}});
    }, KWsBodyExpectation::Form));
    core.addCodeRoute(projectRoute("mci/mci-compare!compareResult.do", "GET", [c](const KWsRecordedRequest &r) {
        const QString compare = r.queryValue(QStringLiteral("compareid"));
        const QStringList ids = c->comparison(c->readerTenant(r), compare);
        Page page;
        page.title = QStringLiteral("多工程对比");
        if (ids.isEmpty()) {
            page.bodyHtml = QStringLiteral("<p class=\"kws-empty\">没有找到这次对比，请在客户端重新发起对比。</p>");
            return pageReply(page);
        }
        // A project named again is read once.
        QHash<QString, kwsview::Project> read;
        for (const QString &id : ids) {
            if (!read.contains(id))
                read.insert(id, viewOf(*c, r, id));
            const kwsview::Project &project = read[id];
            page.bodyHtml += QStringLiteral("<h2 class=\"kws-compared\">") +
                             kwspage::html(project.name.isEmpty() ? QStringLiteral("未命名工程") : project.name) + QStringLiteral("</h2>");
            page.bodyHtml += project.isEmpty() ? emptyHtml(*c, r, id) : tablesHtml(project.indices);
        }
        return pageReply(page);
    }));
}
