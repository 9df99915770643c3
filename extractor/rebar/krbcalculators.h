#pragma once
// The five rebar index calculators: each sums bar weights or joints of the work model's bar
// table over the conditions of its definitions and writes index rows into KRBProjElement.
#include "packages/kmxpackagefiles.h"
#include "rebar/krbfilter.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <memory>
#include <vector>

class IExtractorTask;
struct IKTBModel;
struct IKTBTable;

struct TKRBModel {
    QByteArray ElementCode, ElementName, Unit, DenominatorUnit, DimOption, Filter;
    QByteArray Combined() const;
};

// The lower-case columns of the bar table, the only names a condition may use.
const TKRBColumns &KRBBarColumns();

class TKRBCalculator {
public:
    TKRBCalculator(TKRBFileManager *files, IExtractorTask *task, int modelId, IKTBModel *work);
    virtual ~TKRBCalculator();
    TKRBCalculator(const TKRBCalculator &) = delete;
    TKRBCalculator &operator=(const TKRBCalculator &) = delete;

    virtual void Fill() = 0;
    void WriteRows();
    static double UnitValue(double defaultValue, double divisor, double dividend)
    {
        return KRBUnitValue(defaultValue, divisor, dividend);
    }
    // The translated filter; empty, with a log line, when it names anything but bar columns.
    QByteArray TranslateFilter(const QByteArray &filter);
    // The amount of the column over the condition. False when the condition is refused (logged),
    // or the query gives no table or no row; the amount is then 0.
    bool Sum(const char *column, const QByteArray &condition, double &amount);
    double Denominator(const QByteArray &name) const;
    const TStrKeyObjHash<TKRBData> &Items() const { return m_items; }

protected:
    bool Cancelled();
    TIntf<IKTBTable> Select(const QByteArray &statement);
    // Adds the item under its code; a second item with the code raises.
    void AddItem(std::unique_ptr<TKRBData> item);
    TKRBData *Item(const QByteArray &code) const { return m_items.Get(code); }
    std::unique_ptr<TKRBData> NewItem(const QByteArray &code, const QByteArray &name, double amount);

    TKRBFileManager *m_files;
    IExtractorTask *m_task;
    int m_modelId;
    IKTBModel *m_work;
    std::vector<TKRBExternalProperty> m_extras;
    TStrKeyObjHash<TKRBData> m_items{257, true};
    TStrKeyStrHash m_denominators{257, false};
};

class TCollectIndex : public TKRBCalculator {
public:
    TCollectIndex(TKRBFileManager *f, IExtractorTask *t, IKTBModel *w) : TKRBCalculator(f, t, 1, w) {}
    static double Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task);
    void Fill() override;
    double Summary() const { return m_summary; }

private:
    double m_summary = 0;
};

class TFloorDetailIndex : public TKRBCalculator {
public:
    TFloorDetailIndex(TKRBFileManager *f, IExtractorTask *t, IKTBModel *w) : TKRBCalculator(f, t, 2, w) {}
    static void Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task);
    void Fill() override;

private:
    void Shares(TKRBData &item, const QByteArray &base);
    std::vector<TKRBModel> m_models;
};

class TCategoryIndex : public TKRBCalculator {
public:
    TCategoryIndex(TKRBFileManager *f, IExtractorTask *t, IKTBModel *w) : TKRBCalculator(f, t, 3, w) {}
    static void Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task);
    void Fill() override;

private:
    void Level(const QByteArray &prefix, const QByteArray &parent, int level);
};

class TDiameterLevelIndex : public TKRBCalculator {
public:
    TDiameterLevelIndex(TKRBFileManager *f, IExtractorTask *t, IKTBModel *w) : TKRBCalculator(f, t, 4, w) {}
    static void Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task);
    void Fill() override;
};

class TKRBBarIndex : public TKRBCalculator {
public:
    TKRBBarIndex(TKRBFileManager *f, IExtractorTask *t, IKTBModel *w) : TKRBCalculator(f, t, 5, w) {}
    static void Execute(TKRBFileManager *files, IKTBModel *work, IExtractorTask *task);
    void Fill() override;
};
