#pragma once
// Starts the main program beside the launcher and tells when it has ended.
#include <QObject>
#include <QProcess>
#include <QStringList>

class KStart : public QObject {
    Q_OBJECT
public:
    // Starts the main program at once with the argument list.
    KStart(const QStringList &arguments, const QString &startKind, QObject *parent = nullptr);

Q_SIGNALS:
    void sig_quitApp();

public Q_SLOTS:
    void slot_KMXMainQuit(int exitCode, QProcess::ExitStatus exitStatus);

private:
    void failedToStart(QProcess::ProcessError error);

    QStringList m_arguments;
    QString m_startKind;
    QProcess *m_process = nullptr;
};
