#pragma once
// The second civil-works step: the element-level rows of the extraction's work model become the
// index-ready rows of the ETL result model (project, owner, floors, area parameters and the
// quantity rows per element and quantity type, by the service's rules).
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <memory>
#include <vector>

class IExtractorTask;
struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

struct TCondition {
    QByteArray QtyCode;
    QByteArray PropCode;
    QByteArray PropValues;
};

struct TElementObject {
    TIntf<IKTBRecord> Element;
    std::vector<TIntf<IKTBRecord>> Props;
    std::vector<TIntf<IKTBRecord>> Qtys;
};

struct TElementTypeDic {
    QByteArray TypeName;
    QByteArray GroupName;
};

class TETLExcetuor {
public:
    // The entry of the civil driver: source model KVQToKMX, result model ETLResult.
    static void Execute(IKTBModel *source, IKTBModel *result, IExtractorTask *task);

    TETLExcetuor(IKTBModel *source, IKTBModel *result, IExtractorTask *task);
    ~TETLExcetuor();
    void Run();

    // Steps, public for the tests.
    void CountFloors();
    void GroupElements();
    void ProjectRow();
    void OwnerRow();
    void Floors();
    void Parameters();
    void TypeDictionary();
    void Conditions();
    void PresentTypes();
    void WallFlags();
    void Quantities();

    static QByteArray NormalStructureType(const QByteArray &value);
    static QByteArray NormalFoundationType(const QByteArray &value);
    // The first listed province occurring in the rule name; empty when none does.
    static QByteArray ProvinceOf(const QByteArray &calcRuleName);

    int AboveCount() const { return m_aboveCount; }
    int BelowCount() const { return m_belowCount; }

private:
    TIntf<IKTBTable> Source(const char *name) const;
    TIntf<IKTBTable> Result(const char *name) const;
    bool Cancelled() const;
    void Progress(int percent);
    void ApplyRule(const QByteArray &type, const QByteArray &description);
    bool Qualifies(const TElementObject &element, const QByteArray &key, const QList<QByteArray> &names) const;

    IKTBModel *m_source;
    IKTBModel *m_result;
    IExtractorTask *m_task = nullptr;
    QByteArray m_projectId;
    TStrKeyObjHash<TCondition> m_conditions{257, true};
    TStrKeyHash m_allowed{257, false};
    TStrKeyStrHash m_floorIds{257, false};
    TStrKeyObjHash<TElementTypeDic> m_types{257, true};
    TStrKeyStrHash m_walls{257, false};
    TStrKeyStrHash m_presentTypes{257, false};
    TStrKeyObjHash<std::vector<TElementObject>> m_groups{257, true};
    double m_floorArea = 0;
    double m_underArea = 0;
    double m_aboveArea = 0;
    int m_aboveCount = 0;
    int m_belowCount = 0;
};
