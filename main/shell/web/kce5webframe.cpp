/*
 * Runs the pop-up's page commands on top of the shared frame. The constructor gives the base frame
 * its own page and view, then cuts three of the relays to the notice board. Each command text goes
 * through the shared parser, and its action decides whether the base class executes it, a download
 * starts, a signal passes the address on, or nothing happens.
 */
#include "kce5webframe.h"

#include "kpagecommand.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QUrl>

KCE5WebPage::KCE5WebPage(QObject *parent) : WebPage(parent) {}

KCE5WebView::KCE5WebView(QWidget *parent) : WebView(parent)
{
    setContextMenuPolicy(Qt::NoContextMenu);
}

void KCE5WebView::mousePressEvent(QMouseEvent *event)
{
    // Calls the QWebView handler directly, so WebView's own press handling is bypassed.
    QWebView::mousePressEvent(event);
}

KCE5WebFrame::KCE5WebFrame(const QString &url, QWidget *parent) : WebFrame(url, new KCE5WebPage, new KCE5WebView, parent)
{
    // Six relays: the pop-up has no result-title counter, unsaved notice or comparison.
    if (NoticeBoard *board = g_pNoticeBoard) {
        disconnect(this, &WebFrame::sig_changeResultTitleNum, board, nullptr);
        disconnect(this, &WebFrame::sig_valuaNoSave, board, nullptr);
        disconnect(this, &WebFrame::sig_compareResultHttp, board, nullptr);
    }
    if (url.isEmpty())
        view()->load(QUrl());
}

KCE5WebFrame::~KCE5WebFrame() = default;

void KCE5WebFrame::runPageCommand(const QString &text)
{
    const KPageCommand command = kshellweb::parsePageCommand(text, g_strServerUrl);
    // U: the service address and field 1, never cut.
    const QString address = g_strServerUrl + text.split(QStringLiteral("|@|")).value(1).trimmed();
    // The parser sets an action for this command only when field 3 holds a job uuid. Matching the
    // name first emits the signal in both cases.
    if (command.command == QLatin1String("saveMciOk2")) {
        Q_EMIT sig_webChanged(1, address);
        return;
    }
    switch (command.action) {
    case KPageCommand::None:
    case KPageCommand::Login:
        return;
    // Uses address, not command.url, which the parser cuts: for "/d?id=1&type=2" the download
    // keeps "&type=2".
    case KPageCommand::Download:
        startDownload(address, QString());
        return;
    case KPageCommand::LoadInPlace:
    case KPageCommand::SaveIndex:
    case KPageCommand::GoList:
    case KPageCommand::PopClose:
    case KPageCommand::RefreshTab1:
    case KPageCommand::CloseConfirm:
    case KPageCommand::QuitConfirm:
    case KPageCommand::WebChanged:
        execute(command);
        return;
    case KPageCommand::AddLog:
    case KPageCommand::OpenUrl:
    case KPageCommand::NoSave:
    case KPageCommand::WarningNums:
    case KPageCommand::CompareResult:
        // Not known here.
        Q_EMIT sig_webChanged(1, address);
        return;
    }
}
