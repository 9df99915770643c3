/*
 * Copies what the pricing jobs in g_pMapThreadData computed into tables of the source's model,
 * then writes that model back to its own path. saveThreadData checks the source and the path
 * first, runs the table writers next and saves last, so the file receives the rows they appended.
 * KmxData gets one row per job, while the other two tables are filled from the first job alone.
 * Every step asks the source for its model again, so getModel has to hand out the same underlying
 * model each time, or the saved file would miss the rows.
 */
#include "ksavethreaddata.h"

#include "kmxdatafolder.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"
#include "ktb/ktbtypes.h"

#include <QDebug>

namespace {
const QString kDB = QStringLiteral("DB");

// The first job in the map's own order; null when there is none.
KThreadData *firstJob()
{
    const auto jobs = g_pMapThreadData->snapshot();
    return jobs.isEmpty() ? nullptr : jobs.constBegin().value();
}
} // namespace

KSaveThreadData::KSaveThreadData(QObject *parent, ISaveThreadDataSource *source)
    : QObject(parent), m_pSource(source)
{
}

void KSaveThreadData::saveThreadData()
{
    if (!m_pSource || m_pSource->getModel(QString()).isNull())
        return;
    // The tables are replaced wholesale: only a working copy may take them.
    if (kflows::isProgramModelFile(m_pSource->getModelPath(QString()))) {
        writeLog(QStringLiteral("job data not saved: the program's index model is not a working copy"));
        return;
    }
    writeKmxData();
    // With no jobs, KmxData has already been emptied by the call above, but the other two tables
    // keep the rows they had.
    if (!g_pMapThreadData->snapshot().isEmpty()) {
        writePbsElements();
        writeMatchResult();
    }
    const QString path = m_pSource->getModelPath(QString());
    const KTBModel model = m_pSource->getModel(QString());
    KTBModelPersistent(model).saveAs(path, ffPlainXml);
}

void KSaveThreadData::writeKmxData()
{
    const KTBTable table = m_pSource->getModel(QString()).findTable(kDB, QStringLiteral("KmxData"));
    if (table.isNull())
        return;
    table.clear();
    const auto jobs = g_pMapThreadData->snapshot();
    for (auto it = jobs.constBegin(); it != jobs.constEnd(); ++it) {
        const KThreadData *job = it.value();
        // Only the first file stands for a job, so a job with three files still gives one row. A
        // null job or one without files also gets its row, with the GUID, empty texts and an area
        // of 0.
        const KKCEFileData *file = job && !job->fileDatas.isEmpty() ? job->fileDatas.constBegin().value() : nullptr;
        KTBRecord row = table.newRecord();
        row.setAsString(QStringLiteral("GUID"), it.key());
        row.setAsString(QStringLiteral("FilePath"), file ? file->fileName : QString());
        row.setAsString(QStringLiteral("Province"), file ? file->region : QString());
        row.setAsString(QStringLiteral("ProjectName"), file ? file->projectName : QString());
        row.setAsFloat(QStringLiteral("BuildArea"), file ? file->buildArea : 0.0);
        table.append(row);
    }
}

void KSaveThreadData::writePbsElements()
{
    const KTBTable table = m_pSource->getModel(QString()).findTable(kDB, QStringLiteral("tb_pbselement"));
    if (table.isNull())
        return;
    table.clear();
    const KThreadData *job = firstJob();
    // The table is already cleared here, so a null first job leaves it empty rather than showing
    // old elements.
    if (!job)
        return;
    // The templates are nested by kind and then by model key, and both keys go into each row as
    // TemType and ModelID. Two kinds with three models each and ten elements per model give 60
    // rows.
    for (auto kind = job->templates.constBegin(); kind != job->templates.constEnd(); ++kind) {
        for (auto model = kind.value().constBegin(); model != kind.value().constEnd(); ++model) {
            const KSingleTemplateData *tpl = model.value();
            if (!tpl)
                continue;
            for (const KPbElementRecord *e : tpl->elements) {
                qDebug().noquote() << e->pbselementcode << e->pbselementname << e->dimoptionvalue << e->dimname
                                   << e->measurecode << e->unit << e->remark << kind.key() << model.key();
                KTBRecord row = table.newRecord();
                row.setAsString(QStringLiteral("pbselementcode"), e->pbselementcode);
                row.setAsString(QStringLiteral("pbselementname"), e->pbselementname);
                row.setAsString(QStringLiteral("dimoptionvalue"), e->dimoptionvalue);
                row.setAsString(QStringLiteral("dimname"), e->dimname);
                row.setAsString(QStringLiteral("measurecode"), e->measurecode);
                row.setAsString(QStringLiteral("unit"), e->unit);
                row.setAsString(QStringLiteral("remark"), e->remark);
                row.setAsInteger(QStringLiteral("TemType"), kind.key());
                row.setAsString(QStringLiteral("ModelID"), model.key());
                table.append(row);
            }
        }
    }
}

void KSaveThreadData::writeMatchResult()
{
    const KTBTable table = m_pSource->getModel(QString()).findTable(kDB, QStringLiteral("MatchResult"));
    if (table.isNull())
        return;
    table.clear();
    const KThreadData *job = firstJob();
    const KMatchResult *result = job ? job->matchResult : nullptr;
    // As the clearing comes first, a job without a match result leaves the table empty.
    if (!result)
        return;
    for (const KMatchResultChildRecord *c : result->results) {
        // The stored share is a fraction and the table takes a percentage: 0.25 becomes 25. A
        // negative share, such as -0.1, is written as 0 below.
        const double percent = c->percent * 100;
        KTBRecord row = table.newRecord();
        // This id belongs to the result as a whole, so it repeats in every row.
        row.setAsString(QStringLiteral("MciProjPbsElementID"), result->mcisingleprojid);
        row.setAsString(QStringLiteral("PbsElementCode"), c->pbselementcode);
        row.setAsString(QStringLiteral("PbsElementName"), c->pbselementname);
        row.setAsString(QStringLiteral("MeasureCode"), c->measurecode);
        row.setAsString(QStringLiteral("Unit"), c->unit);
        row.setAsFloat(QStringLiteral("BuildArea"), c->denominatorvalue);
        row.setAsFloat(QStringLiteral("Percent"), percent > 0 ? percent : 0.0);
        row.setAsFloat(QStringLiteral("UnitIndex"), c->unitindex);
        row.setAsInteger(QStringLiteral("ZBModelType"), c->modeltype);
        table.append(row);
    }
}
