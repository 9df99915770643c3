#include "process/kgetcomparequerydata.h"

#include "process/kfilefaults.h"
#include "process/kunitoptions.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "global/kglobalfuncs.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QDebug>
#include <QThread>

KGetCompareQueryData::KGetCompareQueryData(KCompareDataSource *dataSource)
    : m_dataSource(dataSource), m_reader(nullptr, kce5::compareStepRules()), m_progress(new KCompareProgressDelegate)
{
}

KGetCompareQueryData::~KGetCompareQueryData() { delete m_progress; }

void KGetCompareQueryData::getData()
{
    qDebug().noquote() << QString::number(quintptr(QThread::currentThreadId())) + QStringLiteral("--") +
                              QStringLiteral("KGetCompareQueryData::getData()");
    // A run after a run without data source, or after a failed one, starts clean.
    m_error = 0;
    if (m_dataSource)
        m_dataSource->setFaultDetail(QString());
    QString unit;
    try {
        if (!m_dataSource) {
            m_error = 20;
        } else {
            m_progress->setValue(18);
            const KKCEFileData *file = m_dataSource->getFileData();
            if (file) {
                // The units in the file's order, so their bills are read in it.
                const QList<KBidNodeData *> units = file->nodesInFileOrder();
                for (const KBidNodeData *node : units) {
                    unit = kce5::unitLabel(node->nodeName, node->modelPath);
                    KTBModel model;
                    if (!getKTBModel(model, node->modelPath)) {
                        // Only units have models of their own. A unit that cannot be read fails
                        // the project: its totals would pass for the whole project without it.
                        if (node->nodeType == 2) {
                            qDebug().noquote() << "KGetCompareQueryData: unit" << node->bidNodeId
                                               << "cannot be read:" << node->modelPath;
                            m_error = kce5::kFaultUnitDamaged;
                            m_dataSource->setFaultDetail(kce5::unitDamagedDetail(unit));
                            break;
                        }
                        continue;
                    }
                    // A unit that opens but cannot be read fails the project as one that does not
                    // open: left out, its project would be compared without it.
                    const int result = readUnit(model, 18, node->bidNodeId);
                    if (result > 0 || result == -2) {
                        m_error = result > 0 ? result : int(kce5::kFaultLacksData);
                        if (result == -2)
                            m_dataSource->setFaultDetail(kce5::unitLacksDetail(unit, kce5::KMissingData(m_missingTable)));
                        break;
                    }
                }
            }
            m_progress->setValue(100);
        }
    } catch (const kce5::KMissingData &missing) {
        m_error = kce5::kFaultLacksData;
        m_dataSource->setFaultDetail(kce5::unitLacksDetail(unit, missing));
    } catch (const std::exception &) {
        // The reading ended early: a failure, not a success with part of the data.
        m_error = kce5::kFaultLacksData;
        m_dataSource->setFaultDetail(kce5::unitUnreadableDetail(unit, m_reader.currentTable()));
    } catch (...) {
        m_error = 3;
    }
    Q_EMIT sig_finished();
}

int KGetCompareQueryData::readUnit(KTBModel &model, int scale, const QString &key)
{
    KQueryKCEData *container = m_dataSource->getQueryData();
    if (!container)
        return 3;
    m_reader.setContainer(container);
    auto report = [&](double f) { m_progress->setValue(int(scale * f)); };
    auto *record = new KBidnodeRecord;
    record->uuid = setCommonUuid();
    record->nodeType = 2;
    record->bidNodeId = key;
    int result = 0;
    try {
        const QString projectName = kce5::projectInfoContent(model, QStringLiteral("工程名称"));
        record->nodeName = projectName;
        report(0.2);
        const KTBTable summary = model.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
        if (summary.isNull()) {
            m_missingTable = QStringLiteral("Summary");
            delete record;
            return -2;
        }
        for (int i = 0, n = summary.recordCount(); i < n; ++i) {
            const KTBRecord r = summary.records(i);
            if (r.findField(QStringLiteral("GrossRateTypeID")).isValid() &&
                r.asInt64(QStringLiteral("GrossRateTypeID")) == 1) {
                record->amount = r.asFloat(QStringLiteral("Amount"));
                break;
            }
        }
        report(0.3);
        bool hasEstiType = false;
        result = kce5::readUnitOptions(model, record, &hasEstiType);
        if (result == -2)
            m_missingTable = QStringLiteral("Option");
        if (result == 0) {
            report(0.4);
            const QString &uuid = record->uuid;
            if ((result = m_reader.readBillItems(model, uuid, kce5::KIdMap())) <= 0) {
                report(0.5);
                report(0.6);
                if ((result = m_reader.readResources(model, uuid)) <= 0) {
                    report(0.7);
                    if ((result = m_reader.readNormItems(model, uuid)) <= 0) {
                        report(0.8);
                        if ((result = m_reader.readLmmDetails(model, uuid)) <= 0) {
                            report(0.9);
                            if ((result = m_reader.readSummaries(model, uuid)) <= 0 &&
                                (result = m_reader.readIndexInfo(model, uuid)) <= 0)
                                result = m_reader.readNormItemTitles(model, uuid, key, projectName);
                            // The later readers' own -2 do not stop the unit.
                            if (result == -2)
                                result = 0;
                        }
                    }
                }
            }
        }
    } catch (...) {
        delete record;
        throw;
    }
    if (result > 0 || result == -2) {
        // Only a missing "Option" gives -2 here; the readers' -2 do not stop the unit.
        delete record;
        return result;
    }
    model = KTBModel();
    if (container->bidNodeRecords.contains(record->uuid))
        delete record;
    else
        container->bidNodeRecords.insert(record->uuid, record);
    return 0;
}
