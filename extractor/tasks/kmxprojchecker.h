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
    // The error id of the check: 0, 1 (no file to read), 2 (no bar rows), 4 (no quantity rows),
    // 5 (damaged: cut short, a model or results that cannot be read), 6 / 7 (not a civil-works /
    // rebar project: a text, a pricing file, the other product's project), 8 (the project model
    // lacks data the check reads), 9 (an empty file), 99. A refusal's words for the user go with
    // it as "errormsg" in the task's result.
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
    // 0, or the error id of the first package that is no package of the task's kind.
    int CheckPackages();
    // Sets the refusal's report and words; returns the error id.
    int Refuse(int errorId, const QString &message);
    // A package of the road's kind its manager could not open: the project model's fault when one
    // is found, else the fallback.
    int RefuseUnopened(int fallbackId, const QString &fallback);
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
