/*
 * Replaces record parameters by printing a parsed expression again. transferParams takes the
 * engine from the record's table, parses the text and calls print, during which the parser hands
 * nodes to onTransToken; that method rewrites the tokens of variables holding a "?". The record is
 * known only while print runs, so parse has to come first and tokens are replaced from print
 * alone.
 */
#include "ktbparamtransfer.h"
#include "kconvert.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktextfuncs.h"
#include "kxpoperatornodeinterfaces.h"

void CKTBParamTransfer::parse(const QString &text)
{
    if (IKXPParser *parser = engineParser())
        parser->setExpression(text, nullptr, nullptr, nullptr, nullptr, nullptr);
}

QString CKTBParamTransfer::print(CKTBRecord *record)
{
    IKXPParser *parser = engineParser();
    if (!parser)
        return QString();
    m_record = record;
    // Clears m_record on every way out, an exception included, so no pointer to the record
    // outlives the call.
    struct Reset {
        CKTBRecord *&record;
        ~Reset() { record = nullptr; }
    } reset{m_record};
    return parser->expression(static_cast<IKXPTransTokenEvent *>(this), 0);
}

QString paramLiteral(CKTBRecord *record, const QString &path)
{
    int32_t index = -1;
    CKTBRecord *owner = record ? record->resolveFieldPath(path.trimmed(), index) : nullptr;
    CKTBFieldSchema *fs = owner && index >= 0 ? owner->schemaAt(index) : nullptr;
    // A path that leads nowhere gives the same literal as an invalid or null field, so the
    // expression keeps an operand in that place.
    if (!fs || owner->isInvalid(fs) || owner->isFieldNull(fs))
        return QStringLiteral("Null");
    if (fs->fieldKind() == fkEnum)
        return intToStr(owner->fieldAsInteger(fs));
    // Only numbers and truth values are spliced bare; every other value goes in quoted, so
    // stored data cannot change the expression it lands in.
    switch (fs->valueCategory()) {
    case dcInteger: return intToStr(owner->fieldAsInteger(fs));
    // Unsigned values are read and printed as unsigned; through the signed type
    // 18446744073709551615 would come out as -1.
    case dcInt64:
        return fs->dataType() == dtUInt64 ? QString::number(qulonglong(owner->fieldAsUInt64(fs)))
                                          : QString::number(qlonglong(owner->fieldAsInt64(fs)));
    case dcFloat:
    case dcDateTime: return floatToStr(owner->fieldAsFloat(fs));
    case dcBoolean: return owner->fieldAsBoolean(fs) ? QStringLiteral("True") : QStringLiteral("False");
    default: return quotedStr(owner->fieldAsString(fs), '\'');
    }
}

void CKTBParamTransfer::onTransToken(IKXPNode *node, QString &token, int32_t)
{
    if (!node || node->nodeType() != ntVariable)
        return;
    IKXPVarNode *variable = nullptr;
    if (node->QueryInterface(IID_IKXPVarNode, reinterpret_cast<void **>(&variable)) != S_OK || !variable)
        return;
    const QString name = variable->name();
    variable->Release();
    if (!name.contains(QLatin1Char('?')))
        return;
    if (name.startsWith(QLatin1Char('?'))) {
        token = paramLiteral(m_record, name.mid(1));
        return;
    }
    // A "?" further inside the name can only matter in a condition macro. Its condition is an
    // expression of its own, so it goes through transferParams again with the same record, and the
    // macro is put together around the result.
    QString tablePart, condition;
    int32_t aggregate = 0;
    if (!splitConditionMacroCode(name, tablePart, condition, aggregate))
        return;
    token = formatConditionMacroCode(tablePart, transferParams(m_record, condition), aggregate);
}

QString transferParams(CKTBRecord *record, const QString &text)
{
    CKTBTable *table = record ? record->ownerTable() : nullptr;
    IKXPEngine *engine = table ? table->expressionEngine() : nullptr;
    if (!engine)
        return text;
    CKTBParamTransfer transfer(engine);
    transfer.parse(text);
    return transfer.print(record);
}
