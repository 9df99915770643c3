#pragma once
// Cost details of bid nodes: a leaf's from its own cost list text, an inner node's as the merge
// of its children's stored details times the node's quantity; and single costs read out of a
// detail.
#include "framework/kce4basecustomfunctions.h"
#include "model/kce4modelutils.h"

#include <QByteArray>
#include <QString>

struct IKTBRecord;
struct IKTBRecordList;

// "ID=Value" pieces separated by ";" in their order; quantity -1 means no multiplier. An ID
// that is no integer raises the conversion error; a value that is no number counts as 0.
void ParseCostList(const QString &text, int quantity, TCostItemArr &items);

class TKCE4BidCostDetailFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4BidCostDetailFunc"); }
    QString GetName() override { return QStringLiteral("KCE4BidCostDetail"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;

    virtual QByteArray GetLeafCostDetail(IKTBRecord *node);
    virtual QByteArray GetNodeCostDetail(IKTBRecordList *children, IKTBRecord *node);

protected:
    QByteArray LeafDetailFrom(IKTBRecord *node, const QString &listField);
    QByteArray NodeDetailFrom(IKTBRecordList *children, IKTBRecord *node, const QString &detailField);
};

class TKCE4BidIndexCostDetail : public TKCE4BidCostDetailFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4BidIndexCostDetail"); }
    QString GetName() override { return QStringLiteral("KCE4IndexBidCostDetail"); }
    QString GetDescription() override;
    QByteArray GetLeafCostDetail(IKTBRecord *node) override;
    QByteArray GetNodeCostDetail(IKTBRecordList *children, IKTBRecord *node) override;
};

class TKCE4BidCostByIDFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4BidCostByIDFunc"); }
    QString GetName() override { return QStringLiteral("KCE4BidCostByID"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
