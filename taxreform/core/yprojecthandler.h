#pragma once
// The unit-project handler: converts every unit project of the conversion model's "BidNode" table
// by its province's sequence of readers, loaders, special costs and summaries, folding the
// readers' progress into its own (1 to 99).
#include "ygzkcereader.h"
#include "ktb/ktb.h"
#include <QObject>
#include <QString>
#include <functional>

class YGZProject;
class YGZProgressDelegate;

Q_DECLARE_INTERFACE(IYGZKCEReaderDelegate, "IYGZKCEReaderDelegate")

class YProjectHandler : public QObject, public IYGZKCEReaderDelegate {
    Q_OBJECT
    Q_INTERFACES(IYGZKCEReaderDelegate)
public:
    explicit YProjectHandler(KTBModel ygzModel, QObject *parent = nullptr);
    ~YProjectHandler() override;

    YGZProgressDelegate *progressDelegate() const { return m_progress; }
    void setProject(YGZProject *project) { m_project = project; }
    YGZProject *project() const { return m_project; }

    void calcUnitProjects();

    void onStep(QString step) override;
    void onProgress(double value) override;
    void reportProgress(double value);

    double stepWidth() const { return m_stepWidth; }
    double stepBase() const { return m_stepBase; }

    // What a unit's step raised is caught here: the unit is skipped and listed with the message.
    // Tests use the hook to make a step raise.
    using StepHook = std::function<void(const QString &step, int bidNodeID)>;
    static void setStepHook(StepHook hook);

private:
    void readFBFXMarketAmounts(KTBModel &unitModel, int bidNodeID, int dbID);
    void readCSXMMarketAmounts(KTBModel &unitModel, int bidNodeID, int dbID);
    void readMarketAmounts(KTBModel &unitModel, const QString &quantityField, const char *table, int bidNodeID, int dbID);

    void calcBeijing(KTBModel &unitModel, int bidNodeID, const QString &unitFile, bool chongqing);
    void calcGeneral(KTBModel &unitModel, int bidNodeID, const QString &unitFile);
    void calcXinjiang(KTBModel &unitModel, int bidNodeID, QString unitFile);
    void calcHeilongjiang(KTBModel &unitModel, int bidNodeID, QString unitFile);
    void calcGansu(KTBModel &unitModel, int bidNodeID, QString unitFile);
    void calcHenan(KTBModel &unitModel, int bidNodeID, QString unitFile);
    void calcHubei(KTBModel &unitModel, int bidNodeID, QString unitFile);
    void calcRegional(int province, KTBModel &unitModel, int bidNodeID, const QString &unitFile);

    void dropFailedUnits();
    static QString unitStepFailure();
    static QString deductibleListFailure();

    bool specialCost(KTBModel &unitModel, int bidNodeID);
    QString dataGetter(int bidNodeID, const QString &unitFile, bool linked);
    void step(const char *name, int bidNodeID);

    YGZProgressDelegate *m_progress = nullptr;
    KTBModel m_ygzModel;
    YGZProject *m_project = nullptr;
    double m_stepWidth = 0;
    double m_stepBase = 0;
};
