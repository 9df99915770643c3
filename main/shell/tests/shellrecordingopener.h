#pragma once
// Stands in for the job opener where a test checks what the shell asks of it.
#include "kshellservices.h"

#include <QStringList>

struct RecordingOpener : KShellJobOpener {
    QStringList calls;
    void openKCE5File(const QString &path) override { calls << QStringLiteral("KCE5:") + path; }
    void openKVQFile(const QString &path) override { calls << QStringLiteral("KVQ:") + path; }
    void openKRBFile(const QString &path) override { calls << QStringLiteral("KRB:") + path; }
    void checkAndOpenKCE5File(const QString &path) override { calls << QStringLiteral("check0:") + path; }
    void checkAndOpenFile(const QString &path, int kind) override
    {
        calls << QStringLiteral("check%1:").arg(kind) + path;
    }
    RecordingOpener() { kshell::setJobOpener(this); }
    ~RecordingOpener() override { kshell::setJobOpener(nullptr); }
};
