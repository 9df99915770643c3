/*
 * Fills a comparison data source by hand and captures what the result pages put out. The id that
 * addProject() returns is what add() stores as MciProjPbsElementID, which ties index records to
 * their project. The usage recorder and the save dialog hook are global, so they are set for the
 * time of use and then reset to empty.
 */
#include "resulttestsupport.h"

#include "comparetestsupport.h"
#include "kxlsxread.h"

#include "compare/kexportcompareresult.h"

#include "global/kglobalfuncs.h"
#include "ktb/ktb.h"

#include <QTemporaryDir>

namespace kresulttest {

App::App()
{
    kcomparetest::ensureApp();
}

Fixture::Fixture() = default;

Fixture::~Fixture() = default;

QString Fixture::addProject(const QString &name)
{
    const KTBTable bid = source.model().findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    KTBRecord r = bid.newRecord();
    // Counted before the append, so the first project in an empty table is P1 and the next P2.
    const QString id = QStringLiteral("P%1").arg(bid.recordCount() + 1);
    r.setAsString(QStringLiteral("NodeName"), name);
    r.setAsInteger(QStringLiteral("NodeType"), 1);
    r.setAsString(QStringLiteral("CtrlUUID"), id);
    bid.append(r);
    return id;
}

void Fixture::add(const QString &project, const QString &code, const QString &name, double unitIndex, double percent, int modelType,
                  int tradeFlag)
{
    const KTBTable match = matchResult();
    KTBRecord r = match.newRecord();
    r.setAsString(QStringLiteral("MciProjPbsElementID"), project);
    r.setAsString(QStringLiteral("PbsElementCode"), code);
    r.setAsString(QStringLiteral("PbsElementName"), name);
    r.setAsFloat(QStringLiteral("UnitIndex"), unitIndex);
    r.setAsFloat(QStringLiteral("Percent"), percent);
    r.setAsInteger(QStringLiteral("ZBModelType"), modelType);
    r.setAsInteger(QStringLiteral("TradeFlag"), tradeFlag);
    match.append(r);
}

KTBTable Fixture::matchResult() const
{
    return source.model().findTable(QStringLiteral("DB"), QStringLiteral("MatchResult"));
}

UsageEvents::UsageEvents()
{
    // The recorder holds this object's address, so the object must stay in place until its
    // destructor resets the recorder.
    kglobal::setUsageRecorder([this](const kglobal::KUsageEvent &e) { events << e.event; });
}

UsageEvents::~UsageEvents()
{
    kglobal::setUsageRecorder({});
}

QJsonObject exportedWorkbook(QAbstractButton *exportButton)
{
    QTemporaryDir out;
    const QString path = out.path() + QStringLiteral("/result.xlsx");
    // The hook refers to the local path, so it is reset before returning. click() runs the
    // button's slots directly, and the workbook is read before the temporary folder is removed
    // with out.
    KExportCompareResult::setSaveFileHook([&](const QString &, const QString &, const QString &) { return path; });
    exportButton->click();
    KExportCompareResult::setSaveFileHook({});
    return kxr::read(path);
}

} // namespace kresulttest
