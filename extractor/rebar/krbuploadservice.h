#pragma once
// The last rebar step: the project, its information and its index rows as three JSON table
// objects in one upload, then the service's section update.
#include <QByteArray>
#include <QJsonArray>

class IExtractorTask;
struct IKTBModel;

class TKRBUploadService {
public:
    static void Execute(IExtractorTask *task, IKTBModel *work);

    TKRBUploadService(IExtractorTask *task, IKTBModel *work);
    // The three table objects. False when cancelled while the index rows were collected: a
    // partial upload is never sent. Raises when a table is missing or KRBProj has no row.
    bool Document(QJsonArray &document);
    void Upload();
    void UpdateSection();

private:
    void Progress(const char *step, int percent);

    IExtractorTask *m_task;
    IKTBModel *m_work;
};
