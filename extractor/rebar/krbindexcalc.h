#pragma once
// The first rebar step: the service's index definitions, the project's floors and the package's
// bar rows into the rebar work model, then the five index calculators.
#include "vasto/vastohashutils.h"

#include <QByteArray>

class IExtractorTask;
class TKRBFileManager;
struct IKTBModel;

class TKRBIndexCalc {
public:
    // True when the service's definitions were loaded.
    static bool Execute(IExtractorTask *task, TKRBFileManager *files, IKTBModel *work);

    // The service's replies copied into the work model: the model reply's element types and
    // groups, the element reply's elements, features and external properties. False when the
    // reply holds no array with a first element, or when an id or a count in it is no whole
    // number within the integer range; such a reply leaves no row.
    static bool CopyModelReply(const QByteArray &reply, IKTBModel *work, IExtractorTask *task);
    static bool CopyElementReply(const QByteArray &reply, IKTBModel *work, IExtractorTask *task);

    TKRBIndexCalc(IExtractorTask *task, TKRBFileManager *files, IKTBModel *work);
    bool Run();
    double SummaryUnitIndex() const { return m_summary; }

private:
    bool Cancelled();
    void Progress(const char *step, int percent);
    bool LoadServerData();
    void Floors();
    void Bars();
    void Projects();

    IExtractorTask *m_task;
    TKRBFileManager *m_files;
    IKTBModel *m_work;
    TIntKeyStrHash m_types{257, false};
    TIntKeyStrHash m_places{257, false};
    int m_above = 0;
    int m_below = 0;
    double m_summary = 0;
};
