#pragma once
// Rewrites of expression texts that older model files store in forms the current language reads
// differently: parenthesised in-lists, old row-reference macros and references to the parent
// record written as ~Field.
#include "ktbexprrewrite.h"
#include "ktbmodelparser.h"
#include "kxpnodeinterfaces.h"
#include <QString>

struct IKXPEngine;


// "Amt[1,3].Sum" -> "sum(Amt1,Amt3)" and the like; the whole text comes back as the parser
// renders it. Without an engine the text is returned unchanged.
QString convertRowRefMacroText(IKXPEngine *engine, const QString &text);
bool isOldRowRefParams(const QString &text);
bool isRowNumberOrRange(const QString &item);
QString makeRowRefText(const QString &prefix, const QString &field, const QString &item);

// "~Qty" -> "~PID.Qty" with PID the parent field. A text without "~", or no engine, comes back
// unchanged.
QString convertRefParentFieldText(IKXPEngine *engine, const QString &text, const QString &parentFieldName);

class CKTBRowRefMacroTransfer : public CKTBExprParser, public IKXPTransTokenEvent {
public:
    explicit CKTBRowRefMacroTransfer(IKXPEngine *engine) : CKTBExprParser(engine) {}
    CKTBRowRefMacroTransfer() = default;
    HRESULT QueryInterface(REFIID iid, void **out) override { return CKTBExprParser::QueryInterface(iid, out); }
    ULONG AddRef() override { return CKTBExprParser::AddRef(); }
    ULONG Release() override { return CKTBExprParser::Release(); }
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;

    // Parses without binding names and renders the text through this object's rewrites.
    QString transfer(const QString &text);
};

class CKTBRefParentFieldTransfer : public CKTBExprParser, public IKXPTransTokenEvent {
public:
    explicit CKTBRefParentFieldTransfer(IKXPEngine *engine) : CKTBExprParser(engine) {}
    CKTBRefParentFieldTransfer() = default;
    HRESULT QueryInterface(REFIID iid, void **out) override { return CKTBExprParser::QueryInterface(iid, out); }
    ULONG AddRef() override { return CKTBExprParser::AddRef(); }
    ULONG Release() override { return CKTBExprParser::Release(); }
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;

    QString parentFieldName() const { return m_parentFieldName; }
    void setParentFieldName(const QString &name) { m_parentFieldName = name; }
    QString transfer(const QString &text);

private:
    QString m_parentFieldName;
};
