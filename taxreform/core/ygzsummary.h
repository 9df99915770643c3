#pragma once
// The fee summaries of one unit project and one side (business tax 0, VAT 1): the lines of
// "Summary" of the conversion model are ordered so that each follows the lines its base names,
// evaluated in the script sandbox with the cost codes as names, passed through the regional
// replacement rule and stored; the template forms first copy their lines from a template fee file
// and afterwards write the amounts into the fields that "CostTypeDict" names.
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace YGZ {

class ScriptSandbox;

struct SummaryNode {
    int nId = 0;
    QString strCostCode;
    QString strBaseAmount;
    QVector<int> vecPreID;
    QString strPre;
    int nMark = 0;
};

class YGZSummary : public QObject {
    Q_OBJECT
public:
    explicit YGZSummary(QObject *parent = nullptr);
    ~YGZSummary() override;

    void setProject(YGZProject *project) { m_project = project; }
    YGZProject *project() const { return m_project; }
    void setBidNodeID(int bidNodeID) { m_bidNodeID = bidNodeID; }
    int bidNodeID() const { return m_bidNodeID; }
    int rateType() const { return m_rateType; }
    void setBusinessModel(const KTBModel &model);
    KTBModel businessModel() const { return m_businessModel; }
    KTBModel ygzModel() const;

    virtual void importTemplate() {}
    virtual void calculate() {}
    virtual void writeBack();
    virtual QString templateFile() { return QString(); }
    // Fills the evaluation order; false when a cycle leaves lines out.
    virtual bool sort();

    // Runs of letters, digits and "_", repeats kept ("1.5" gives "1" and "5").
    static QStringList splitTokens(const QString &text);
    // The node of the code, letter case ignored; -1 when there is none.
    int indexOf(const QString &code) const;
    bool isFinished() const { return m_order.size() >= m_nodes.size(); }
    void costTypeTarget(const QString &code, QString &tableName, QString &fieldName) const;
    double costTypeValue(const QString &code) const;
    double grossRateAmount(int grossRateType) const;
    // Evaluates (base) * ratio / 100 for the line, applies the replacement rule, stores Amount and
    // binds the code to the stored value. A code that is no identifier, a base that is no
    // expression, a script error or the time limit log the line and leave Amount as it was.
    void evaluateLine(ScriptSandbox &sandbox, const KTBRecord &record);

    const QVector<SummaryNode> &nodes() const { return m_nodes; }
    const QVector<int> &order() const { return m_order; }

public Q_SLOTS:
    void loadTemplate();

protected:
    KTBTable dbTable(const char *name) const;
    // The template file's path in a folder, or empty for a name that is no plain file name.
    static QString fileInFolder(const QString &folder, const QString &name);
    // A node for a line whose code and base are non-empty texts (trimmed first when asked).
    void appendNode(const KTBRecord &line, bool trimmedTest);
    // The lines of this bid node and side, in table order.
    QVector<KTBRecord> ownLines() const;
    // The path of the template for the Chongqing forms ("yys_" or "zzs_" + TemplateType + ".FY").
    QString tradeTemplateFile(const KTBModel &model, const QString &prefix) const;

    YGZProject *m_project = nullptr;
    int m_bidNodeID = -1;
    int m_rateType = 0;
    KTBModel m_businessModel;
    QVector<SummaryNode> m_nodes;
    QVector<int> m_order;
    QString m_applicationPath;
};

class ScriptReplace : public YGZProjectManagerBase {
public:
    // The value the regional rule gives for a line's code and fee file; the value itself when no
    // rule applies or its statement fails.
    double replaceValue(const QString &feeFile, const QString &costCode, double value);
};

// ---- The readers: lines from the fee-file loaders, names from the macro file ----

class YGZSummaryReader : public YGZSummary {
    Q_OBJECT
public:
    explicit YGZSummaryReader(QObject *parent = nullptr) : YGZSummary(parent) {}
    void setFeeFile(const QString &path) { m_feeFile = path; }
    QString feeFile() const { return m_feeFile; }
    void calculate() override;
    void buildNodes();
    void bindVariables(ScriptSandbox &sandbox);

private:
    QString m_feeFile;
};

class YGZSummaryYYSReader : public YGZSummaryReader {
    Q_OBJECT
public:
    explicit YGZSummaryYYSReader(QObject *parent = nullptr) : YGZSummaryReader(parent) { m_rateType = 0; }
};

class YGZSummaryZZSReader : public YGZSummaryReader {
    Q_OBJECT
public:
    explicit YGZSummaryZZSReader(QObject *parent = nullptr) : YGZSummaryReader(parent) { m_rateType = 1; }
};

// ---- Business tax from a template fee file ----

class YGZSummaryYYS : public YGZSummary {
    Q_OBJECT
public:
    explicit YGZSummaryYYS(QObject *parent = nullptr) : YGZSummary(parent) { m_rateType = 0; }
    void importTemplate() override;
    void calculate() override;
    QString templateFile() override;

protected:
    KTBModel m_ygzModel;
};

class YGZSummaryYYSCQ : public YGZSummaryYYS {
    Q_OBJECT
public:
    explicit YGZSummaryYYSCQ(QObject *parent = nullptr);
    void calculate() override;
    QString templateFile() override;
    double measureAmount(const QString &remark) const;

private:
    QStringList m_measureCodes;
};

// Built as the business-tax form; nothing creates it.
class YGZSummaryYYS_YN : public YGZSummaryYYS {
    Q_OBJECT
public:
    explicit YGZSummaryYYS_YN(QObject *parent = nullptr) : YGZSummaryYYS(parent) {}
};

// ---- VAT from a template fee file ----

class YGZSummaryZZS : public YGZSummary {
    Q_OBJECT
public:
    explicit YGZSummaryZZS(QObject *parent = nullptr) : YGZSummary(parent) { m_rateType = 1; }
    void importTemplate() override;
    void calculate() override;
    void writeBack() override;
    QString templateFile() override;
    double companyOverheadAmount() const;
    void bindVariables(ScriptSandbox &sandbox);
    void writeCostTypeValue(const QString &code, double value);
};

class YGZSummaryZZS_QC : public YGZSummaryZZS {
    Q_OBJECT
public:
    explicit YGZSummaryZZS_QC(QObject *parent = nullptr) : YGZSummaryZZS(parent) {}
    QString templateFile() override;
};

// Has no template, so it imports and evaluates nothing; nothing creates it.
class YGZSummaryZZS_YN : public YGZSummaryZZS {
    Q_OBJECT
public:
    explicit YGZSummaryZZS_YN(QObject *parent = nullptr) : YGZSummaryZZS(parent) {}
    QString templateFile() override { return QString(); }
};

} // namespace YGZ
