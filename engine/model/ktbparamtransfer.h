#pragma once
// Record parameters in expression texts: every "?Field" (or "?path.Field") is replaced by a
// literal of that field's value in a record, also inside the conditions of condition macros.
#include "ktbmodelparser.h"

class CKTBRecord;

class CKTBParamTransfer : public CKTBExprParser, public IKXPTransTokenEvent {
public:
    explicit CKTBParamTransfer(IKXPEngine *engine) : CKTBExprParser(engine) {}
    CKTBParamTransfer() = default;
    K_FORWARD_IUNKNOWN(CKTBExprParser)

    void parse(const QString &text);
    CKTBParamTransfer *newInstance() { return new CKTBParamTransfer; }
    // The parsed text printed again with the parameters replaced from record.
    QString print(CKTBRecord *record);

    // IKXPTransTokenEvent
    void onTransToken(IKXPNode *node, QString &token, int32_t argument) override;

private:
    CKTBRecord *m_record = nullptr; // the record while printing
};

// text with every record parameter replaced by a literal from record.
QString transferParams(CKTBRecord *record, const QString &text);
// The literal that stands for the field a parameter name (without its "?") reaches from record.
QString paramLiteral(CKTBRecord *record, const QString &path);
