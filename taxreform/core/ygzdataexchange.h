#pragma once
// From the business-tax fee lines to the VAT fee lines of one bid node, by the mapping tables of
// the regional special model whose rows name the bid node's pair of fee files: the exchange copies
// amounts to VAT lines; the update records the business-tax amount on its row and, where the row
// says so, empties the VAT line.
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QList>
#include <QString>

namespace YGZ {

class YGZDataExchange : public YGZProjectManagerBase {
public:
    ~YGZDataExchange() override;
    YGZProject *project() const override { return YGZProjectManagerBase::project(); }
    void setProject(YGZProject *project) override;
    void setBidNodeID(int bidNodeID);
    // The conversion model and the bid node's fee-file names.
    void reload();
    void exec();
    // Every VAT line of the code gets the amount of the first business-tax line of its code.
    void copyAmount(const QString &yysCostCode, const QString &zzsCostCode);

    QString yysFYFileName() const { return m_yysFYFileName; }
    QString zzsFYFileName() const { return m_zzsFYFileName; }

private:
    KTBModel m_model;
    int m_bidNodeID = -1;
    QString m_yysFYFileName;
    QString m_zzsFYFileName;
};

class ZZSUpdate : public YGZProjectManagerBase {
public:
    ~ZZSUpdate() override;
    YGZProject *project() const override { return YGZProjectManagerBase::project(); }
    void setProject(YGZProject *project) override;
    void setBidNodeID(int bidNodeID) { m_bidNodeID = bidNodeID; }
    void reload();
    void exec();
    // The ids of the rows of the bid node's fee-file pair, in table order.
    QList<int> updateIDs() const;
    // The fee line's SummaryID, or -1.
    int summaryID(int bidNodeID, const QString &costCode, int rateType) const;

private:
    KTBModel m_model;
    int m_bidNodeID = -1;
    QString m_yysFYFileName;
    QString m_zzsFYFileName;
};

} // namespace YGZ
