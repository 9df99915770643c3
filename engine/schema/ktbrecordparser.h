#pragma once
// The public compiled expression of a table, the field-name constraint of read-only rules, and
// the exception views raise.
#include "kinterfaceobject.h"
#include "ktbmodelparser.h"
#include "kvnexception.h"

struct IKTBRecord;
struct IKXPData;
class CKTBTable;

// {9F0F12C1-3311-B372-7AD3-E8F7B6F50E6D}
constexpr GUID IID_IKTBRecordParser = {0x9F0F12C1, 0x3311, 0xB372, {0x7A, 0xD3, 0xE8, 0xF7, 0xB6, 0xF5, 0x0E, 0x6D}};

struct IKTBRecordParser : IUnknown {
    // One reference for the caller; null without a result.
    virtual IKXPData *evaluate(IKTBRecord *record) = 0;
};

class CKTBRecordParser : public KInterfaceObject, public IKTBRecordParser {
public:
    // Null for a blank text; compile and reference errors propagate.
    static CKTBRecordParser *create(CKTBTable *table, const QString &text);
    ~CKTBRecordParser() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKXPData *evaluate(IKTBRecord *record) override;
    CKTBParser *parser() const { return m_parser; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKTBRecordParser(CKTBParser *parser, CKTBTable *table);
    CKTBParser *m_parser;
    CKTBTable *m_table; // one reference
};

// A Boolean expression over the single variable "FieldName", evaluated with a field schema as
// the sender.
class CKTBFieldConstraintParser : public CKTBExprParser,
                                  public IKXPQueryVarValueEvent,
                                  public IKXPQueryVarDataTypeEvent {
public:
    using CKTBExprParser::CKTBExprParser;
    ~CKTBFieldConstraintParser() override;
    K_FORWARD_IUNKNOWN(CKTBExprParser)

    virtual void parse(const QString &text);
    virtual CKTBFieldConstraintParser *newInstance();
    // Evaluates for a field schema (IKTBFieldSchema); no reference added to the result.
    IKXPData *evaluate(IUnknown *fieldSchema);

    void onQueryVarValue(IKXPVarNode *node, void *context) override;
    void onQueryVarDataType(IKXPVarNode *node, uint8_t &dataType, void *context) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

// Lets read-only rules compile and evaluate their field constraints with this parser.
void ktbInstallFieldConstraintParser();

class KTBViewException : public KVNException {
public:
    KTBViewException(const QString &message, IUnknown *view, int code);
    IUnknown *view() const { return m_view; }

private:
    IUnknown *m_view; // not owned
};

[[noreturn]] void ktbViewError(const QString &message, IUnknown *view, int code);
