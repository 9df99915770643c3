/*
 * Declares a reader hierarchy and a small splitter hierarchy that work as a pair. The general
 * reader overrides the steps of its base, and in its measure step it creates a splitter, gives it
 * the rates and copies the results into its row. A splitter calculates once its parameters are set
 * and keeps the amounts in members, which the getters return. Two derived readers replace read()
 * itself and so bypass those steps.
 */
#pragma once
// The VAT readers, each filling one "AddedTax" row of a unit project, and the measure-fee
// splitters the general reader hands its measures to.
#include "ygzkcereader.h"

namespace YGZ {

// Declared ahead because the splitters keep a pointer to the reader, whose class follows them.
class YGZKCEZZSReader;

// Holds inputs and results for one unit. The getters only return what the last calculate() stored,
// so before setParameters they give 0.
class CSXMF_BASE {
public:
    explicit CSXMF_BASE(YGZKCEZZSReader *reader);
    // The reader deletes its splitter through this base.
    virtual ~CSXMF_BASE();

    // Only a label for the caller; the calculation does not look at it. The creator has to set the
    // mode that fits the class, 1 for bills and 0 for norms.
    void setMode(int mode) { m_mode = mode; }
    int mode() const { return m_mode; }
    void setParameters(int basis, double safeRate, double overheadRate);
    void setSafeRate(double rate) { m_safeRate = rate; }
    void setOverheadRate(double rate) { m_overheadRate = rate; }

    virtual double laborAmount() { return m_labor; }
    virtual double materialAmount() { return m_material; }
    virtual double materialAmounts(double *deductible, double *nonDeductible);
    virtual double machineAmount() { return m_machine; }
    virtual double extraAmount1() { return m_extra1; }
    virtual double extraAmount2() { return m_extra2; }
    virtual double calculate() = 0;

protected:
    int m_basis = 2;
    int m_mode = 0;
    double m_safeRate = 0;
    double m_overheadRate = 0;
    // Not owned. The splitter calls back into the reader for rows and rates, so the reader must
    // outlive it.
    YGZKCEZZSReader *m_reader = nullptr;
    double m_labor = 0;
    double m_material = 0;
    double m_machine = 0;
    double m_extra1 = 0;
    double m_extra2 = 0;
    double m_deductible = 0;
    double m_nonDeductible = 0;
};

// Measures by bills: labour from the root measure title, tax-excluded materials split by
// deductibility and tax-excluded machines from the measure resources.
class CSXMF_QDZJF : public CSXMF_BASE {
public:
    explicit CSXMF_QDZJF(YGZKCEZZSReader *reader) : CSXMF_BASE(reader) {}
    double calculate() override;
    virtual double calcLabor();
    virtual double calcStep2() { return 0; }
    virtual double calcMaterials(double *deductible, double *nonDeductible);
    virtual double calcMachine();
    virtual double calcStep5() { return 0; }
    virtual double calcStep6() { return 0; }
};

// Measures by norms: every amount stays 0.
class CSXMF_JJZJF : public CSXMF_BASE {
public:
    explicit CSXMF_JJZJF(YGZKCEZZSReader *reader) : CSXMF_BASE(reader) {}
    double calculate() override;
    virtual double calcStep1() { return 0; }
    virtual double calcStep2() { return 0; }
    virtual double calcStep3() { return 0; }
    virtual double calcStep4() { return 0; }
    virtual double calcStep5() { return 0; }
};

// The step methods fill m_currentRow, and the amount getters read back from that row, so they are
// meaningful only after the matching step has run.
class YGZKCEZZSReader : public YGZKCEReader {
    Q_OBJECT
public:
    explicit YGZKCEZZSReader(QObject *parent = nullptr) : YGZKCEReader(parent) {}

    double scalarAmount(const QString &statement);
    KTBRecord currentRow() const { return m_currentRow; }
    double laborAmountFbfx() const;
    double materialAmountFbfx() const;
    double machineAmountFbfx() const;
    int csxmMode() const { return m_csxmMode; }

protected:
    void prepareRow() override;
    void readFbfx() override;
    void readCsxm() override;
    void readQtxm() override;
    void readLevyFee() override;
    void readBeforeTax() override {}
    void readTax() override {}
    void readTotal() override {}
    void readAfterTotal() override {}
    virtual void readFbfxLabor();
    virtual void readFbfxMaterial();
    virtual void readFbfxMachine();
    virtual void readFbfxOther() {}
    virtual void readSpare() {}

    // The mode chosen by the last readCsxm, 1 for bills and 0 for norms; the same number goes into
    // the "CSFSF" field.
    int m_csxmMode = 0;
};

// Calculates three sums straight from the detail tables in place of the general steps.
class YGZKCEZZSReaderCQ : public YGZKCEZZSReader {
    Q_OBJECT
public:
    explicit YGZKCEZZSReaderCQ(QObject *parent = nullptr) : YGZKCEZZSReader(parent) {}
    void read() override;
    int dbidOf(const KTBRecord &row) const;
    static int dbItemIDOf(const KTBRecord &row);

private:
    double taxExcludedOf(const KTBRecord &row);
    void readCsrcj();
    void readCcsrcj();
    void readCljxhz();

    // The DBID of the unit's node, refreshed by each read() and used for rows that have none. It
    // is 0 when the node is not found.
    int m_nodeDBID = 0;
};

// Prepares the row with its rates and reads no amounts.
class YGZKCEZZSReaderYN : public YGZKCEZZSReader {
    Q_OBJECT
public:
    explicit YGZKCEZZSReaderYN(QObject *parent = nullptr) : YGZKCEZZSReader(parent) {}
    void read() override;
};

} // namespace YGZ
