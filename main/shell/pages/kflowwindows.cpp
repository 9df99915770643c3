#include "kflowwindows.h"

#include "kshellservices.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace kshell {

namespace {

QHash<int, FlowWindowMaker> &makers()
{
    static QHash<int, FlowWindowMaker> table;
    return table;
}

bool g_miniWindowWaiting = false;

QList<QPointer<QWidget>> &jobWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

bool holdsSessionJob(FlowKind kind)
{
    return kind == FlowKind::Pricing || kind == FlowKind::PopupPricing || kind == FlowKind::CivilWorks
           || kind == FlowKind::Rebar || kind == FlowKind::Comparison;
}

const char *whatOf(FlowKind kind)
{
    switch (kind) {
    case FlowKind::Pricing: return "the pricing-file flow window";
    case FlowKind::PopupPricing: return "the pop-up pricing-file flow window";
    case FlowKind::CivilWorks: return "the civil-works flow window";
    case FlowKind::Rebar: return "the rebar flow window";
    case FlowKind::Comparison: return "the multi-project comparison window";
    case FlowKind::TaxReform: return "the tax-reform host window";
    }
    return "a flow window";
}

} // namespace

QString flowWindowClass(FlowKind kind)
{
    switch (kind) {
    case FlowKind::Pricing: return QStringLiteral("KMXValuaWidget");
    case FlowKind::PopupPricing: return QStringLiteral("KMXKCE5ValuaWidget");
    case FlowKind::CivilWorks: return QStringLiteral("KMXCaluaWidget");
    case FlowKind::Rebar: return QStringLiteral("KMXSteelWidget");
    case FlowKind::Comparison: return QStringLiteral("KMXHXDBMainWidget");
    case FlowKind::TaxReform: return QStringLiteral("KMXYGZMainWidget");
    }
    return QString();
}

void registerFlowWindow(FlowKind kind, FlowWindowMaker maker)
{
    if (maker)
        makers().insert(int(kind), std::move(maker));
    else
        makers().remove(int(kind));
}

bool isFlowWindowRegistered(FlowKind kind) { return makers().contains(int(kind)); }

QWidget *createFlowWindow(FlowKind kind, const QStringList &arguments)
{
    const FlowWindowMaker maker = makers().value(int(kind));
    if (!maker) {
        reportMissing(flowWindowClass(kind), QLatin1String(whatOf(kind)));
        return nullptr;
    }
    QWidget *window = maker(arguments);
    if (window && holdsSessionJob(kind)) {
        QList<QPointer<QWidget>> &windows = jobWindows();
        windows.removeAll(QPointer<QWidget>());
        windows.append(window);
    }
    return window;
}

QList<QWidget *> sessionJobWindows()
{
    QList<QWidget *> live;
    for (const QPointer<QWidget> &w : qAsConst(jobWindows()))
        if (w)
            live.append(w);
    return live;
}

void showFlowWindow(QWidget *window)
{
    if (!window)
        return;
    if (g_miniWindowWaiting) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect area = screen->availableGeometry();
            window->move(area.width(), area.height());
        }
    }
    window->showNormal();
}

bool isMiniWindowWaiting() { return g_miniWindowWaiting; }
void setMiniWindowWaiting(bool waiting) { g_miniWindowWaiting = waiting; }

} // namespace kshell
