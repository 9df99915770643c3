#pragma once
// Copies the pricing jobs' data into three tables of a model and saves it, for the debug
// viewer's look at what the jobs computed.
#include "ktb/ktbhandles.h"

#include <QObject>
#include <QString>

class ISaveThreadDataSource {
public:
    virtual ~ISaveThreadDataSource() = default;
    // The model to write into; a null model when there is none.
    virtual KTBModel getModel(const QString &name) = 0;
    virtual QString getModelPath(const QString &name) = 0;
};

class KSaveThreadData : public QObject {
    Q_OBJECT
public:
    // The source is not owned and may be null.
    KSaveThreadData(QObject *parent, ISaveThreadDataSource *source);

    // Replaces the tables "KmxData", "tb_pbselement" and "MatchResult" of database "DB" and saves
    // the model as plain XML. Tables the model lacks are skipped; engine errors reach the caller.
    void saveThreadData();

private:
    void writeKmxData();
    void writePbsElements();
    void writeMatchResult();

    ISaveThreadDataSource *m_pSource;
};
