#pragma once
// The engine object: starts the server and the window watch in a program under test, stops them
// when the program quits.
#include <QObject>

class KATHttpDaemon;

class KATEngine : public QObject {
    Q_OBJECT
public:
    static KATEngine *instance();
    ~KATEngine() override;

    void start();
    void stop();
    KATHttpDaemon *daemon() const { return m_daemon; }
    bool isStopped() const { return m_stopped; }

private:
    KATEngine() = default;
    bool m_stopped = false;
    KATHttpDaemon *m_daemon = nullptr;
};

namespace kat {

// The whole start: the engine, then the task centre; stops again when the application quits.
// Runs once, in the application's thread, once the application object exists.
void startEngine();

} // namespace kat
