#pragma once
// Readers of one unit project's pricing model: the common base with its step order, progress and
// material rate lookup, and the business-tax readers that fill one "SalesTax" row each.
#include "ktb/ktb.h"
#include "ygzkcequeries.h"
#include <QHash>
#include <QObject>
#include <QPair>
#include <memory>
#include <QString>

class YGZProject;

// The material rate tables of a conversion model, read once: the same answers as the three lookup
// queries (first row in table order, exact comparison) without a query per resource row.
class YGZMaterialRates {
public:
    explicit YGZMaterialRates(const KTBModel &model);
    void lookup(int dbid, int dbItemID, const QString &code, double *rate, bool *deductible,
                const QString &description) const;

private:
    struct Entry {
        double rate;
        bool deductible;
    };
    QHash<QPair<int, int>, Entry> m_byItem;
    QHash<QPair<int, QString>, Entry> m_byCode;
    QHash<QPair<int, QString>, Entry> m_byDescription;
};

// How a reader reports; readers never delete it.
class IYGZKCEReaderDelegate {
public:
    virtual void onStep(QString step) = 0;
    virtual void onProgress(double percent) = 0;

protected:
    ~IYGZKCEReaderDelegate() = default;
};

class YGZKCEReader : public QObject {
    Q_OBJECT
public:
    explicit YGZKCEReader(QObject *parent = nullptr);
    ~YGZKCEReader() override;

    void setProject(YGZProject *project) { m_project = project; }
    void setDelegate(IYGZKCEReaderDelegate *delegate) { m_delegate = delegate; }
    void setBusinessModel(const KTBModel &model) { m_businessModel = model; }
    void setBidNodeID(int id) { m_bidNodeID = id; }
    YGZProject *project() const { return m_project; }
    KTBModel &businessModel() { return m_businessModel; }
    KTBModel ygzModel() const { return m_ygzModel; }
    int bidNodeID() const { return m_bidNodeID; }

    virtual void read();
    double grossRateAmount(int grossRateTypeID) const;
    bool hasGrossRateType(int grossRateTypeID) const;
    void reportProgress(double percent);

    // The VAT rate and deductibility of a material: by DBItemID, then by Code, then by
    // description in the supplement; the presets stay when no table knows the material.
    static void lookupMaterialRate(KTBModel model, int dbid, int dbItemID, QString code, double *rate,
                                   bool *deductible, QString description);
    // The same lookup on the conversion model of the current read, from its tables read once.
    void lookupRate(int dbid, int dbItemID, const QString &code, double *rate, bool *deductible,
                    const QString &description);
    // The unit's rows of a detail table of the conversion model ("FBFX_LMMDetail",
    // "CSXM_LMMDetail"), read once per read; null when the table cannot answer, and the reader's
    // statements run instead.
    const QVector<ygzkce::UnitDetail> *unitDetails(const QString &table);

protected:
    virtual void prepareRow() = 0;
    virtual void readFbfx();
    virtual void readCsxm() {}
    virtual void readQtxm() {}
    virtual void readLevyFee();
    virtual void readBeforeTax() {}
    virtual void readTax() {}
    virtual void readTotal() {}
    virtual void readAfterTotal() {}

    // The first field of the first row of the query on the business model; 0 without a row.
    double firstValue(const KTBTable &result, const QString &field) const;
    // Refreshes the conversion model from the project; false when a read must not run.
    bool prepareModels();

    YGZProject *m_project = nullptr;
    IYGZKCEReaderDelegate *m_delegate = nullptr;
    KTBModel m_businessModel;
    int m_bidNodeID = -1;
    KTBRecord m_currentRow;
    KTBModel m_ygzModel;
    std::unique_ptr<YGZMaterialRates> m_rates;
    ygzkce::UnitDetails m_details;

private:
    KTBRecord grossRateRow(int grossRateTypeID) const;
};

namespace ygzkce {

// Each of the unit's rows of the detail table whose cost type is in the list, in table order:
// from the rows the reader read once, or by the statement where the table cannot answer.
template <typename Take>
void eachDetail(YGZKCEReader *reader, const QString &table, const QString &costTypes, Take &&take)
{
    if (const QVector<UnitDetail> *rows = reader->unitDetails(table)) {
        const QVector<int> types = costTypeList(costTypes);
        for (const UnitDetail &d : *rows)
            if (hasCostType(d, types))
                take(d.row);
        return;
    }
    const KTBTable rows = reader->ygzModel().executeSQL(
        costTypeStatement(QStringLiteral("select * FROM ") + table +
                              QStringLiteral(" where (CostTypeId in [{types}]) and (BidNodeID=%1);"),
                          costTypes, {reader->bidNodeID()}),
        false);
    const int count = rows.isNull() ? 0 : rows.recordCount();
    for (int i = 0; i < count; ++i)
        take(detailOf(rows.records(i)));
}

} // namespace ygzkce

class YGZKCEYYSReader : public YGZKCEReader {
    Q_OBJECT
public:
    explicit YGZKCEYYSReader(QObject *parent = nullptr) : YGZKCEReader(parent) {}

    double fbfxMarketAmount(const QString &costTypes);
    void splitFbfxMaterials(const QString &costTypes, double *deductible, double *nonDeductible);
    void splitCsxmMaterials(const QString &costTypes, double *deductible, double *nonDeductible);
    double overheadAmount();
    double profitAmount();
    double measureTitleAmount(const QString &field);
    double dictionaryAmount(int dictionaryID);

protected:
    void prepareRow() override;
    void readFbfx() override;
    void readCsxm() override;
    void readQtxm() override;
    void readLevyFee() override;
    void readTax() override;
    void readTotal() override;

private:
    void splitMaterials(const QString &table, const QString &costTypes, double *deductible, double *nonDeductible,
                        bool trace);
};

namespace YGZ {

class YGZKCEYYSReaderQC : public YGZKCEYYSReader {
    Q_OBJECT
public:
    explicit YGZKCEYYSReaderQC(QObject *parent = nullptr) : YGZKCEYYSReader(parent) {}

    double csxmMarketAmount(const QString &costTypes);
    double adjustedBQAmount(const QString &costTypes);
    double budgetBQAmount(const QString &costTypes);
    double budgetMeasureAmount(const QString &costTypes);
    double adjustedMeasureAmount(const QString &costTypes);
    double resourceMarketAmount(const QString &costTypes);
    double resourceFieldSum(const QString &field);

protected:
    void readFbfx() override;
    void readCsxm() override;
    void readQtxm() override;

private:
    double resourceSum(const QString &pattern, const QString &costTypes);
};

} // namespace YGZ

class YGZKCEYYSReaderYN : public YGZKCEYYSReader {
    Q_OBJECT
public:
    explicit YGZKCEYYSReaderYN(QObject *parent = nullptr) : YGZKCEYYSReader(parent) {}
};
