#pragma once
// Shared set-up of the web-action tests: one application for the process, the stand-in service
// with the process-wide addresses pointing at it, a message centre that records what reaches it,
// and waiting on the event loop.
#include "kwebservicestandin.h"
#include "ktestsupport.h"
#include "noticeboard.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace kst {

// Made on first use and destroyed after the last test.
void app();

// Runs the event loop until done() holds or the time is up; returns done().
bool waitFor(const std::function<bool()> &done, int ms = ktest::kEventWaitMs);
// Runs the event loop for the time given.
void spin(int ms);

// A started stand-in; g_strServerUrl and the account addresses point at it while it lives.
class Service {
public:
    Service();
    ~Service();
    KWebServiceStandin &standin() { return *m_standin; }
    KWebServiceStandin *operator->() { return m_standin.get(); }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }

private:
    std::unique_ptr<KWebServiceStandin> m_standin;
    bool m_ok = false;
    QString m_error;
};

// The message centre of the process while it lives.
class Centre {
public:
    Centre();
    ~Centre();
    NoticeBoard *operator->() { return &m_board; }
    NoticeBoard *board() { return &m_board; }

private:
    NoticeBoard m_board;
};

// Empties the reference tables of Global.
void clearReferenceTables();

} // namespace kst
