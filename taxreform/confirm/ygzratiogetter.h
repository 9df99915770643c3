#pragma once
// The ratio getters: from the catalogue numbers a province's confirmation page chose, they append
// "ProjectRate" rows to the conversion model and the rate rows of the regional special model that
// the conversion and the result page read. A page makes one on the stack, sets the project, calls
// getRatios once and drops it. Rates are read in single precision and travel as the floats' own
// digits.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QHash>
#include <QString>
#include <QVector>

class YGZRatioGetter : public YGZProjectManagerBase {
public:
    YGZRatioGetter() = default;
    ~YGZRatioGetter() override;
    YGZRatioGetter(const YGZRatioGetter &) = delete;
    YGZRatioGetter &operator=(const YGZRatioGetter &) = delete;

    void setProject(YGZProject *project) override;
    // One "ProjectRate" row.
    virtual void addProjectRate(const QString &rateCode, int bidNodeId, double rateYys, double rateZzs);
    // The first row's rates of a "Ratio" query on the regional model, 100/100 without one; a row
    // is appended in every case.
    virtual void applyRatioQuery(QString query, int bidNodeId, QString rateCode);

    // One "TradeRate" row of the regional model; nothing without that table.
    void addTradeRate(const QString &rateCode, int tradeId, const QString &tradeName, int bidNodeId, double rateYys,
                      double rateZzs);
    // One "GCXXTrade" row and its "GCXXRate" rows, in rate-code order so every run writes the
    // same rows in the same order.
    void addGCXXTrade(const QString &description, const QHash<QString, double> &rates);

protected:
    KTBModel regionalModel() const;
    KTBModel ygzModel;
};

class YGZLNRatioGetter : public YGZRatioGetter {
public:
    ~YGZLNRatioGetter() override;
    void getRatios(int group0Catalog, int group1Catalog, int group2Catalog);

private:
    int catalogOfTrade(int parentCatalog, int tradeSummaryId) const;
    QString catalogDescription(int catalog) const;
};

class YGZYNRatioGetter : public YGZRatioGetter {
public:
    ~YGZYNRatioGetter() override;
    void getRatios(int catalog);
};

class YGZHBRatioGetter : public YGZRatioGetter {
public:
    ~YGZHBRatioGetter() override;
    void getRatios(int catalog);
};

// The rows of a rate file's "FLB" read once, by parent, for the walks of one step.
struct FLBIndex {
    struct Row {
        int id = -1;
        int group = -1; // -1: null
        QString zydm;
        QString fydm;
        double value = 0; // a single-precision rate by its own digits
    };
    explicit FLBIndex(const KTBTable &flb);
    // The first level-0 row (in table order) whose trade list names the trade; -1 without one.
    int tradeRow(int tradeSummaryId) const;
    QVector<Row> rows;
    QHash<int, QVector<int>> children; // row positions by parent id, in table order
    QHash<QString, int> firstTop;      // trade text -> id of the first level-0 row naming it
};

class YGZSDRatioGetter : public YGZRatioGetter {
public:
    ~YGZSDRatioGetter() override;
    void getRatios(int group0Catalog, int group1Catalog);

private:
    void loadFLBRates(const QString &file, int choice);
    void loadTradeFLBRates(const QString &file, int choice);
    void applyFLB(KTBTable flb, int choice, int bidNodeId, int tradeSummaryId);
    void applyFLB(const FLBIndex &flb, int choice, int bidNodeId, int tradeSummaryId);
};

class YGZGDRatioGetter : public YGZRatioGetter {
public:
    ~YGZGDRatioGetter() override;
    void getRatios(int catalog);

private:
    void loadSectionRates(const QString &file, int choice);
    void loadMeasureRates(const QString &file);
};
