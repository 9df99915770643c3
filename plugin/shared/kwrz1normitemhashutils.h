#pragma once
// The composition of a norm item as a tree of plain entities (its resources with usages, rates
// and cost types, and its child items), and the hash code of that tree: sorted, written as XML,
// digested with SHA-1. Record IDs and row order never enter the code.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct IKTBRecord;

struct TLMMDetailEntity {
    QByteArray RootCode;
    int32_t CostType = 0;
    double Usage = 0;
    double BudgetRate = 0;
};

struct TNormItemEntity {
    std::vector<std::unique_ptr<TNormItemEntity>> Children;
    std::vector<std::unique_ptr<TLMMDetailEntity>> LMMDetails;
    int32_t DBItemID = 0;
    double Usage = 0;
};

// May change a line's usage (LMM detail record, usage).
using TKCE4UsageCallback = std::function<void(IKTBRecord *, double &)>;
// May map a resource's root code (code, mapped code).
using TKCE4CodeCallback = std::function<void(const QByteArray &, QByteArray &)>;

class TKCE4NormHashUtils {
public:
    virtual ~TKCE4NormHashUtils() = default;
    // Fills the entity from the norm item, its LMM details and its children through "PID"; a PID
    // cycle raises an error instead of recursing without end.
    template <class Utils = TKCE4NormHashUtils>
    static void BuildNormItemEntity(TNormItemEntity &entity, IKTBRecord *normItem, const TKCE4UsageCallback &usage,
                                    const TKCE4CodeCallback &code, const QString &rateFieldName, bool root)
    {
        Utils utils;
        utils.Build(entity, normItem, usage, code, rateFieldName, root);
    }
    // Called after each LMM detail entity is added.
    virtual void OnLMMDetailEntity(IKTBRecord *, TLMMDetailEntity *) {}

    static QByteArray StripAtSuffix(const QByteArray &text);
    // The usage of one line: wastage, factor and original usage, replaced by the locked
    // quantity when that differs.
    double CalcUsage(IKTBRecord *line, IKTBRecord *locked);

    void Build(TNormItemEntity &entity, IKTBRecord *normItem, const TKCE4UsageCallback &usage,
               const TKCE4CodeCallback &code, const QString &rateFieldName, bool root);

private:
    void BuildItem(TNormItemEntity &entity, IKTBRecord *normItem, bool root, std::vector<int32_t> &path);

    TKCE4UsageCallback m_usage;
    TKCE4CodeCallback m_code;
    QString m_rateField;
};

class TKWRZ1NormItemHashHandler {
public:
    // "_B1_B2..._B20" of the SHA-1 of the sorted tree's XML; "" for an entity without resources
    // and children.
    static QString CalcHashCode(TNormItemEntity &entity);
    // The XML the digest is taken of (the tree sorted first).
    static QByteArray HashXML(TNormItemEntity &entity);
    // Orders every level: resources by root code, cost type, usage and rate; children by item,
    // usage and then their own content, so that equal keys never leave the order to the rows.
    static void SortEntity(TNormItemEntity &entity);
};
