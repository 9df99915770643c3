#include "ktbconstdefs.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodel.h"

namespace {
namespace Msg {
constexpr const char *CodeNull = "Constant code cannot be null";
constexpr const char *CodeExists = "Constant code[%s] has existed";
constexpr const char *CodeInvalid = "exception(ExceptObject).message():20";
constexpr const char *ValueNull = "constant%s value cannot be null";
constexpr const char *ValueInvalid = "Constant%s value %s invalid";
constexpr const char *SuperiorConflict = "Constant code[%s] is of same name with superior constant";
constexpr const char *DefinitionsUnavailable = "Constant definitions are not available";
} // namespace Msg

enum Code : int {
    CodeExists = 5010,
    CodeNull = 5012,
    ValueNull = 5017,
    ValueInvalid = 5018,
    SuperiorConflict = 5055,
};

const QString kToken = QStringLiteral("%s");
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBOwnerConstDefs

CKTBSchemaDef *CKTBOwnerConstDefs::createItem()
{
    // The constant definition class comes with the schema layer's constants.
    ktbError(getKTBi18nStr(Msg::DefinitionsUnavailable), KTBCode::Unnumbered);
}

QString CKTBOwnerConstDefs::definitionValue(CKTBSchemaDef *) { return QString(); }

bool CKTBOwnerConstDefs::errorText(int kind, CKTBSchemaDef *item, QString &message, int &code)
{
    const QString itemCode = item ? item->name() : QString();
    switch (kind) {
    case 0:
        message = getKTBi18nStr(KTBMsg::IndexOutOfBound);
        code = KTBCode::IndexOutOfBound;
        return true;
    case 10:
        message = getKTBi18nStr(Msg::CodeNull);
        code = Code::CodeNull;
        return true;
    case 11:
    case 12:
        message = format(getKTBi18nStr(Msg::CodeExists), itemCode, kToken);
        code = Code::CodeExists;
        return true;
    case 20:
        message = getKTBi18nStr(Msg::CodeInvalid);
        code = KTBCode::Unnumbered;
        return true;
    case 21:
        message = format(getKTBi18nStr(Msg::ValueNull), itemCode, kToken);
        code = Code::ValueNull;
        return true;
    case 22:
        message = format(format(getKTBi18nStr(Msg::ValueInvalid), itemCode, kToken),
                         item ? definitionValue(item) : QString(), kToken);
        code = Code::ValueInvalid;
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// CKTBModelConstDefs

void CKTBModelConstDefs::checkChangeable() { m_model->checkDesignMode(); }

void CKTBModelConstDefs::raiseError(int kind, CKTBSchemaDef *item)
{
    QString message;
    int code = 0;
    if (errorText(kind, item, message, code))
        ktbModelError(message, m_model ? m_model->modelIntf() : nullptr, code);
}

IKXPEngine *CKTBModelConstDefs::expressionEngine() { return m_model ? m_model->engineObj() : nullptr; }

// ---------------------------------------------------------------------------------------------
// CKTBDatabaseConstDefs

void CKTBDatabaseConstDefs::checkChangeable() { m_database->checkDesignPeriod(); }

void CKTBDatabaseConstDefs::checkSuperiorConflicts()
{
    CKTBModel *model = m_database ? m_database->ownerModel() : nullptr;
    CKTBModelConstDefs *superior = model ? model->constDefsObj() : nullptr;
    if (!superior)
        return;
    for (int i = 0; i < count(); ++i) {
        const QString code = items(i)->name();
        if (superior->indexOf(code) >= 0)
            ktbDatabaseErrorFmt(getKTBi18nStr(Msg::SuperiorConflict), code, static_cast<IKTBDatabase *>(m_database),
                                Code::SuperiorConflict);
    }
}

void CKTBDatabaseConstDefs::raiseError(int kind, CKTBSchemaDef *item)
{
    // An invalid code is refused here too: ignoring it would leave the old code in place
    // while the caller believes the change was made.
    QString message;
    int code = 0;
    if (errorText(kind, item, message, code))
        ktbDatabaseError(message, static_cast<IKTBDatabase *>(m_database), code);
}

IKXPEngine *CKTBDatabaseConstDefs::expressionEngine()
{
    CKTBModel *model = m_database ? m_database->ownerModel() : nullptr;
    return model ? model->engineObj() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CKTBModelExtPropDefs

void CKTBModelExtPropDefs::beforeChange() { m_model->checkDesignMode(); }
