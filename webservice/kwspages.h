#pragma once
// The small HTML pages of the stand-in: every text that came from an upload or a request is
// escaped for the context it lands in (element text, attribute, script string).
#include "kwsbodydecoder.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace kwspage {

QString html(const QString &text);          // element text and quoted attribute values
QString script(const QString &text);        // a double-quoted script string literal, quotes included

// A button that hands a command text to the program through the page's bridge.
struct Command {
    QString label;
    QString command;
};

struct Page {
    QString title;
    QString projectId;          // empty on pages about no single project
    QString bodyHtml;           // already escaped
    QList<Command> commands;
};

// The whole document: the page functions the programs call ("GetPopUrl()", "firstInJJ(n)",
// "refreshBaseInfo(n)", "saveProjectForKMXClient(id)"), the title, the commands and the body.
QByteArray render(const Page &page);

// The rows of one project, one table per uploaded table, in order of arrival.
QString rowsHtml(const QList<kws::UploadedRow> &rows);
// The project's name as its uploads give it, or empty.
QString projectName(const QList<kws::UploadedRow> &rows);
// "nothing arrived for project X".
QString nothingUploadedHtml(const QString &projectId);

} // namespace kwspage
