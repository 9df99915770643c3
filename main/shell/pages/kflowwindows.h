#pragma once
// The windows the calculation page opens, one maker per kind. Each window's area registers its
// maker (registerFlowWindow); a kind without one is reported in the log and opens nothing.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kshell {

enum class FlowKind {
    Pricing,       // KMXValuaWidget, the pricing flow in the main window
    PopupPricing,  // KMXKCE5ValuaWidget, the pricing flow beside the pricing program
    CivilWorks,    // KMXCaluaWidget
    Rebar,         // KMXSteelWidget
    Comparison,    // KMXHXDBMainWidget, handed the chosen files
    TaxReform,     // KMXYGZMainWidget, handed the chosen paths joined by "|"
};

// The index flows get the job's uuid as their one argument; the comparison the chosen files;
// the tax-reform host one text. The window is made without parent and not yet shown.
using FlowWindowMaker = std::function<QWidget *(const QStringList &arguments)>;

// An empty maker takes the registration back.
void registerFlowWindow(FlowKind kind, FlowWindowMaker maker);
bool isFlowWindowRegistered(FlowKind kind);
// The window, or null with the line "<class>: <what> is not built yet" in the log.
QWidget *createFlowWindow(FlowKind kind, const QStringList &arguments);
QString flowWindowClass(FlowKind kind);

// The windows made for the session's jobs (pricing, civil works, rebar, comparison) that are still
// there; the end of a session deletes them.
QList<QWidget *> sessionJobWindows();

// While the quantity programs' small notice waits, a flow window is first put just outside the
// bottom-right corner of the available desktop; then it is shown in normal state.
void showFlowWindow(QWidget *window);
bool isMiniWindowWaiting();
void setMiniWindowWaiting(bool waiting);

} // namespace kshell
