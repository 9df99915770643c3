#pragma once
// Start-up of the main program: the prologue every mode shares, the switch modes, the single
// instance with its hand-over, and the normal and pricing-program starts.
#include <QString>
#include <QtGlobal>
#include <QStringList>

class QApplication;
class QWidget;
class QByteArray;
class KFromOtherAppArgument;

namespace kshell {

// The facts text "BuildArea:..|@|ProjType:a|#|b|@|StructType:..|@|KCECategory:..": with at
// least four items the fields found are set and true is returned; otherwise nothing changes.
bool parseFactsText(const QString &facts, KFromOtherAppArgument *record);
// The five log lines of the facts: area (6 significant digits), both categories, structure
// type, pricing category.
QStringList factsLogLines(const KFromOtherAppArgument &record);

// Arguments 1 to 5 of the pricing program's start into the record; the facts lines are logged
// when the facts were read. Missing arguments read as empty.
void takePricingArguments(const QStringList &arguments, KFromOtherAppArgument *record);

// The second-instance message: compact JSON of the arguments and one blank.
QByteArray handOverPayload(const QStringList &arguments);
// Sends it to the running main window (tag 10); false when there is none or it did not arrive.
bool handOverToRunningInstance(const QStringList &arguments);

bool isInLauncherFolder();

// "-ygz": the existing files as absolute paths, joined by "|"; each missing one is warned about.
QString ygzFileList(const QStringList &arguments);

// A switch mode: its library's entry, or null while that library is not part of the build.
struct ModeEntry {
    const char *switchText;
    const char *otherSwitchText; // a second spelling, or null
    const char *library;
    int (*run)(QApplication &app, const QStringList &arguments);
};
// The window of a tax-reform switch ("-ygz" with the files that exist, "-rate", "-form", "-w"),
// shown without parent.
QWidget *startTaxReformWindow(const QStringList &arguments);
// The comparison switch's window (test bar shown), after the comparison model's request has
// started; the switch then runs the event loop until it closes.
QWidget *startDiffWindow(const QStringList &arguments);
// The entry of argument 1 (lower-cased), or null for no switch.
const ModeEntry *findMode(const QString &argument1);

// Where a start that is no switch mode goes, by argument 1 (compared exactly).
enum class StartRoute { Normal, Pricing, Quantity };
StartRoute routeOf(const QString &argument1);

// 8-bit program arguments as the producing programs pass them.
QStringList localArguments(int argc, char **argv);

// What the interactive starts share: the message centre, whose final quit ends the event loop,
// and the receiver of the extraction library's reports with the flow windows it reaches.
void makeMessageCentre(QApplication &app);
void installReportReceiver();

int startNormal(QApplication &app);
int startBesidePricingProgram(QApplication &app, const QStringList &arguments);
// In quantitystart/kquantitystart.cpp.
int startFromQuantityProgram(QApplication &app, const QStringList &arguments);

// The whole program: returns its exit code.
int runMain(int argc, char **argv);

// The program's message handler: debug and info lines go to the program's log (the log path the
// start set, else the program's log file), warnings and worse to the console; secrets masked.
void routeMessages(QtMsgType type, const QMessageLogContext &context, const QString &raw);

} // namespace kshell
