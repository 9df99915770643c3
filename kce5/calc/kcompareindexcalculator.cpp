/*
 * Runs the KCompareSteps sequence on a KCompareDataSource, in one call to getData.
 * DataSourceSource passes the steps' requests on to the data source and their percentages to the
 * progress delegate, which the calculator owns. Both ways out of getData emit sig_finished.
 */
#include "calc/kcompareindexcalculator.h"

#include "calc/kcomparesteps.h"

#include "compare/kcomparedatasource.h"
#include "compare/kcompareprogress.h"
#include "global/kjobdata.h"

namespace {

// Keeps no data of its own: each request asks the data source again. Both pointers are borrowed.
class DataSourceSource : public kce5::KCompareSource {
public:
    DataSourceSource(KCompareDataSource *ds, KCompareProgressDelegate *progress) : m_ds(ds), m_progress(progress) {}
    KQueryKCEData *queryData() const override { return m_ds->getQueryData(); }
    KTemplateTable *templates(int kind) const override { return m_ds->getTemplateData(kind); }
    KMatchResult *matchResult() const override { return m_ds->getMatchResult(); }
    KKCEFileData *fileData() const override { return m_ds->getFileData(); }
    QString projectId() const override { return m_ds->getProjID(); }
    void progress(int percent) override { m_progress->setValue(percent); }

private:
    KCompareDataSource *m_ds;
    KCompareProgressDelegate *m_progress;
};

} // namespace

KCompareIndexCalculator::KCompareIndexCalculator(KCompareDataSource *dataSource)
    : m_dataSource(dataSource), m_progress(new KCompareProgressDelegate)
{
}

KCompareIndexCalculator::~KCompareIndexCalculator() { delete m_progress; }

int KCompareIndexCalculator::getData()
{
    m_result = 0;
    // Query data and match result are required; lacking either gives 6, and sig_finished is still
    // emitted so that listeners learn of the end.
    if (!m_dataSource || !m_dataSource->getQueryData() || !m_dataSource->getMatchResult()) {
        m_result = 6;
        Q_EMIT sig_finished();
        return m_result;
    }
    const KKCEFileData *file = m_dataSource->getFileData();
    // File data is optional: without it the steps run with 0 and an empty province. The flag only
    // goes to the summary and chooses no other calculation here.
    m_valuationFlag = file ? file->valuationType : 0;
    m_province = file ? file->region : QString();
    DataSourceSource source(m_dataSource, m_progress);
    kce5::KCompareSteps steps(source, kce5::KCompareOptions());
    steps.calcKind5Indices();
    source.progress(23);
    steps.calcKind9Indices();
    steps.calcKind6Indices();
    steps.calcKind7Indices();
    source.progress(38);
    steps.calMainMaterial();
    source.progress(62);
    steps.calRGGR();
    source.progress(77);
    steps.fillProjectSummary(m_valuationFlag, m_province);
    source.progress(100);
    Q_EMIT sig_finished();
    return m_result;
}
