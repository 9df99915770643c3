#pragma once
// The last civil-works step: the index tables and the project row as seven JSON table objects in
// one upload, then the service's examination of the project.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonValue>

class IExtractorTask;
struct IKTBModel;

class TKVQDataUploder {
public:
    static void Execute(IExtractorTask *task, IKTBModel *etl, IKTBModel *index);

    TKVQDataUploder(IExtractorTask *task, IKTBModel *etl, IKTBModel *index);
    // The body: seven positions, JSON null for a missing or empty table. False when cancelled.
    bool Body(QJsonArray &body);
    void Upload();
    void Examine();
    // Whether the service's reply to the check request accepts the data: a JSON object whose
    // "success" is true, not an error page.
    static bool ExamineAccepted(const QByteArray &reply);

    // Prefixes of the category id: 3 characters when longer than 2, 6 when longer than 5, the
    // whole text when longer than 8; empty otherwise.
    static void CategoryCodes(const QByteArray &categoryId, QByteArray &code1, QByteArray &code2, QByteArray &code3);

private:
    void Progress(const char *step, int percent);
    QJsonValue Rows(IKTBModel *model, int table, int from, int band);

    IExtractorTask *m_task;
    IKTBModel *m_etl;
    IKTBModel *m_index;
    QByteArray m_projectId;
};
