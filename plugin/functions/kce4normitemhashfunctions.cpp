/*
 * Turns the composition of a norm item into a hash text for use in formulas. The evaluation finds
 * the record through the field given as first argument, answers with an empty text for a missing
 * record or a resource row, and otherwise goes through the overridable text step to the shared
 * routine. That routine chooses a rate field by the VAT model, fills an entity and hashes it.
 */
#include "functions/kce4normitemhashfunctions.h"

#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "shared/kwrz1normitemhashutils.h"

#include <QCoreApplication>

QString TKCE4CalcNormItemHashCodeFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算子目的HashCode");
}

uint8_t TKCE4CalcNormItemHashCodeFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // A plain integer is refused here, because the record can only be reached through a field.
    return count >= 1 && ParamType(params, 0) == edtIntegerProvider ? 1 : 0;
}

void TKCE4CalcNormItemHashCodeFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, 0).get());
    TIntf<IKTBRecord> record = field ? TIntf<IKTBRecord>::Adopt(field->record()) : TIntf<IKTBRecord>();
    if (!record) {
        result->setAsString(QString());
        return;
    }
    // A resource row of the table has no composition of its own.
    const QString resource = QStringLiteral("ResID");
    // The existence test has to come first, as isNull may only be asked of a field the table has.
    if (FindRecordField(record.get(), resource) && !record->isNull(resource)) {
        result->setAsString(QString());
        return;
    }
    QString text;
    CalcHashText(record.get(), text);
    result->setAsString(text);
}

void TKCE4CalcNormItemHashCodeFunc::CalcHashText(IKTBRecord *normItem, QString &text)
{
    CalcNormItemHash(normItem, text, nullptr, nullptr);
}

int GetVATModel(IKTBRecord *record)
{
    if (!record)
        return 0;
    TIntf<IKTBTable> table = TIntf<IKTBTable>::Adopt(ModelOf(record)->findTable(QStringLiteral("BusinessDB"), QStringLiteral("Option")));
    void *p = nullptr;
    // QueryInterface hands over a counted reference, which is adopted below so that it is released
    // on each later return.
    if (!table || table->QueryInterface(IID_IKTBPropTable, &p) != S_OK || !p)
        return 0;
    TIntf<IKTBPropTable> options = TIntf<IKTBPropTable>::Adopt(static_cast<IKTBPropTable *>(p));
    // The engine's findField raises for a name the table lacks.
    if (!TableHasField(table.get(), QStringLiteral("VATModel")))
        return 0;
    TIntf<IKTBField> property = TIntf<IKTBField>::Adopt(options->findField(QStringLiteral("VATModel")));
    return property ? property->asInteger() : 0;
}

void CalcNormItemHash(IKTBRecord *normItem, QString &text, const std::function<void(IKTBRecord *, double &)> &usage,
                      const std::function<void(const QByteArray &, QByteArray &)> &code)
{
    TNormItemEntity entity;
    const int vat = GetVATModel(normItem);
    // Models 1 and 2 hash the "_BudgetRate" figures. Other values, including the 0 returned when
    // the option is absent, use "BudgetRate".
    const QString rateField = vat == 1 || vat == 2 ? QStringLiteral("_BudgetRate") : QStringLiteral("BudgetRate");
    TKCE4NormHashUtils::BuildNormItemEntity(entity, normItem, usage, code, rateField, true);
    text = TKWRZ1NormItemHashHandler::CalcHashCode(entity);
}
