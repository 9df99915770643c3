#pragma once
// What the civil-works and rebar flow tests share: the offscreen application with the message
// centre and the shell's images, pop-ups answered by showing them (the test then clicks), usage
// events, project checks stored as the receiver stores them, and the category tables.
#include <QList>
#include "ktestsupport.h"
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>
#include <ostream>

class KMXBrokenNetWidget;
class KWebServiceStandin;

inline void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList &list, std::ostream *os) { *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']'; }
inline std::ostream &operator<<(std::ostream &os, const QString &text) { return os << text.toStdString(); }

namespace kqtytest {

void ensureApp();
// The private run-time folder of this test program (window titles and locks stay inside it).
QString runtimeDir();
// The program's log so far.
QString logText();
bool spinUntil(const std::function<bool()> &done, int timeoutMs = ktest::kEventWaitMs);
void spin(int ms);

// Every window run modally since the last clear, in order; each was shown without a modal loop.
QList<QPointer<QWidget>> &modals();
void clearModals();
// Their classes, in order (the floor table's warning also with its text).
QStringList modalClasses();
// Called with each such window once it is shown, before the code that ran it goes on (a
// walkthrough takes its picture there); none by default.
void setModalShown(std::function<void(QWidget *)> shown);
// The message boxes among them, and the last one still open.
QList<KMXBrokenNetWidget *> openBoxes();
KMXBrokenNetWidget *lastBox();
// Title and lines of a box, "title|line1|line2".
QString boxText(const KMXBrokenNetWidget *box);

// Usage events since the last call: "event" or "event detail" for the cancel records.
QStringList takeUsage();

// Stores a project check as the report receiver does (JSON of report 5215).
void storeCheck(const QString &uuid, const QString &json);
// Two first-level categories with their second-level entries: "A" (code "01") holds "住宅" ("0101")
// and "高层-住宅" ("0102"), "B" ("02") holds "办公" ("0201").
void fillCategories();
// Empties the category maps and the remembered categories of the three flows, as a test found them.
void clearCategories();
// fillCategories for a scope.
struct FilledCategories {
    FilledCategories() { fillCategories(); }
    ~FilledCategories() { clearCategories(); }
    FilledCategories(const FilledCategories &) = delete;
    FilledCategories &operator=(const FilledCategories &) = delete;
};

// Points the program at the stand-in (service, account, network check) and logs the demo
// account in through the action service; false when the login does not succeed.
bool logInAgainst(KWebServiceStandin &standin);
// The stand-in started and the demo account logged in against it, in the main program's whole
// start (not a start for one flow).
void startAndLogIn(KWebServiceStandin &standin);

// The main program's side of a job run end to end: the global job opener and the report
// receiver; clicking the calculation page's entry answers the opener's file dialog with path.
// Returns the flow window the page opened, or null.
QWidget *openThroughCalculationPage(bool rebar, const QString &path);
// Ends every job thread the opener started and frees the opener.
void endJobs();

// Types the text into the widget as key presses (any characters).
void typeKeys(QWidget *widget, const QString &text);

// A flow window closed as the user closes it, saved from its strip's button first when asked (it
// then closes without a prompt); then every job ended.
template <class FlowWindow>
void closeJob(QPointer<FlowWindow> &window, bool save)
{
    if (save) {
        clearModals();
        QTest::mouseClick(window->titleFrame()->m_saveBtn, Qt::LeftButton);
        ASSERT_TRUE(spinUntil([&] { return lastBox() != nullptr; }, ktest::kEventWaitMs));
        clearModals();
    }
    QTest::mouseClick(window->m_closeBtn, Qt::LeftButton);
    EXPECT_TRUE(spinUntil([&] { return window.isNull(); }, ktest::kEventWaitMs));
    clearModals();
    endJobs();
}

} // namespace kqtytest
