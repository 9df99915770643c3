#pragma once
// The project check before an extraction: every package a zip package, the first one opened by
// its file manager with quantity rows, and the facts the user confirms (name, floors, areas).
#include "tasks/kmxtaskinfo.h"

#include <QByteArray>
#include <QJsonObject>

class IWorkInterface;
class TKMXDataStorage;
struct IKTBModel;

class TProjChecker {
public:
    // The error id of the check: 0, 1 (not a package), 2 (no bar rows), 4 (no quantity rows), 99.
    static int Check(const QByteArray &projectId, const TTaskInfoPtr &task, IWorkInterface *work);

    TProjChecker(const QByteArray &projectId, TTaskInfo *task, IWorkInterface *work);
    virtual ~TProjChecker() = default;

    // The check data of a project model; "fallbackArea" is read when every floor has area 0.
    // A cancel ends the floor loop early when stopInLoop is set.
    static QJsonObject CheckData(IKTBModel *model, const char *fallbackArea, const TTaskInfo *stopInLoop);
    // A number as the check data writes it: shortest general form, "." as separator.
    static QString NumberText(double value);

protected:
    virtual int CheckKind() = 0;
    bool CheckPackages();
    void Progress(const char *phase, const char *step, int percent);

    TKMXDataStorage *m_storage;
    QByteArray m_projectId;
    TTaskInfo *m_task;
    IWorkInterface *m_work;
};

class TKRBChecker : public TProjChecker {
public:
    using TProjChecker::TProjChecker;

protected:
    int CheckKind() override;
};

class TKVQChecker : public TProjChecker {
public:
    using TProjChecker::TProjChecker;

protected:
    int CheckKind() override;
};
