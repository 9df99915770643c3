#pragma once
// Conditions evaluated many times in a row: the filter of a cell list, tested once per extended
// instance of the cell, and the condition on the records of one report table, which is analysed
// once at compile time for a value range on an indexed field so matching walks that field's
// group index instead of every record.
#include "krtcomptr.h"
#include "krtexprparser.h"
#include <memory>
#include <vector>

class CKRTFieldVar;
class CKRTGroup;
class CKRTTable;

class CKRTCellCondExprParser : public CKRTExprParser {
public:
    explicit CKRTCellCondExprParser(CKRTCustomExprParser *owner);

    void setNeedsRecordContext(bool value) override;
    KRTVarNameKind classifyVarName(QChar delimiter, const QString &name) override;
    CKRTVar *createVar(KRTVarNameKind kind, const QString &name) override;
    bool isCellCondParser() const override { return true; }

    CKRTCustomExprParser *owner() const { return m_owner; }
    // The cell the owner is computing while a candidate instance is tested.
    IKRTExtendCell *outerCell() const { return m_outerCell; }
    void setOuterCell(IKRTExtendCell *cell) { m_outerCell = cell; }

private:
    CKRTCustomExprParser *m_owner;
    IKRTExtendCell *m_outerCell = nullptr;
};

// Handed every record that satisfies a field condition.
class IKRTAfterMatchRecordEvent {
public:
    virtual ~IKRTAfterMatchRecordEvent() = default;
    virtual void afterMatchRecord(CKRTDataWithRecord *record) = 0;
};

// A value range on one field of the condition's table; a missing bound does not constrain.
struct KRTFieldRange {
    CKRTFieldVar *fieldVar = nullptr;
    IKXPNode *lowNode = nullptr;
    IKXPNode *highNode = nullptr;
    bool lowInclusive = false;
    bool highInclusive = false;
    // Fields of other tables the bound reads (a detail's link to its master's current record):
    // fixed while one match walks, but only once the record context is in place.
    std::vector<CKRTFieldVar *> otherTableFields;

    bool isEquality() const;
};

class CKRTFieldCondExprParser : public CKRTExprParser {
public:
    CKRTFieldCondExprParser(CKRTCustomExprParser *owner, CKRTTable *table);
    ~CKRTFieldCondExprParser() override;

    void setNeedsRecordContext(bool value) override;
    void beforeEvaluate() override;
    CKRTVar *createVarForNode(IKXPVarNode *node) override;
    void compile() override;

    void setCurrentRecord(CKRTDataWithRecord *record);
    CKRTDataWithRecord *currentRecord() const { return m_currentRecord; }
    // Whether the current record satisfies the condition; false without a current record.
    bool evaluateCurrent();

    CKRTTable *table() const { return m_table; }
    const KRTFieldRange *range() const { return m_range.get(); }
    int subParserCount() const { return int(m_subParsers.size()); }
    CKRTFieldCondExprParser *subParserAt(int index) const { return m_subParsers.at(size_t(index)); }
    // Whether the record lies inside the range; no range holds every record, and neither does
    // a range whose bound reads other tables, as the record context may not be in place yet.
    bool recordInRange(CKRTDataWithRecord *record) const;
    // Puts the record context the condition is evaluated in in place, leaving the table's own
    // current record as it was; whether every field of another table the range's bound reads
    // then has a current record to read (so the bound stays fixed while records are tested).
    bool prepareOtherTableBounds();

private:
    bool analyse();
    void setRange(CKRTFieldVar *field, int32_t code, IKXPNode *bound);
    CKRTFieldVar *ownFieldVarOf(IKXPNode *node) const;
    bool readsOnlyOtherTables(IKXPNode *node, std::vector<CKRTFieldVar *> &fields, int depth = 0) const;

    CKRTCustomExprParser *m_owner;
    CKRTTable *m_table;
    KComPtr<CKRTDataWithRecord> m_currentRecord;
    std::unique_ptr<KRTFieldRange> m_range;
    std::vector<KComPtr<CKRTFieldCondExprParser>> m_subParsers;
};

// Every record of the group that satisfies the condition goes to the event, walking the range's
// index file when the condition has a range; condParser and event may be null.
void krtMatchRecords(CKRTFieldVar *fieldVar, CKRTGroup *group, CKRTFieldCondExprParser *condParser,
                     IKRTAfterMatchRecordEvent *event);
void krtProcessRecord(CKRTFieldVar *fieldVar, CKRTFieldCondExprParser *condParser, IKRTAfterMatchRecordEvent *event,
                      CKRTRecord *record);
