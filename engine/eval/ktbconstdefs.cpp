/*
 * Ties the constant lists of a model and of a database to their owners: whether a change is
 * allowed, where errors are raised and which engine is used. An error kind is first turned into
 * text and code by the shared owner class, then raised against the model or the database. A
 * database has no engine of its own here and borrows that of its owner model, whose constants its
 * own codes must not repeat.
 */
#include "ktbconstdefs.h"
#include "ki18n.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodel.h"

namespace {
constexpr const char *SuperiorConflictMsg = "Constant code[%s] is of same name with superior constant";
constexpr int SuperiorConflictCode = 5055;
} // namespace

// ---------------------------------------------------------------------------------------------
// CKTBOwnerConstDefs

bool CKTBOwnerConstDefs::ownerErrorText(int kind, CKTBSchemaDef *item, QString &message, int &code)
{
    // Kind 0 is settled here; the other kinds get their text from the table's list.
    if (kind == 0) {
        message = getKTBi18nStr(KTBMsg::IndexOutOfBound);
        code = KTBCode::IndexOutOfBound;
        return true;
    }
    return CKTBTableConstDefs::errorText(kind, item, message, code);
}

// ---------------------------------------------------------------------------------------------
// CKTBModelConstDefs

void CKTBModelConstDefs::checkChangeable() { m_model->checkDesignMode(); }

// A kind without a text raises nothing. Without a model the error is raised against a null
// interface.
void CKTBModelConstDefs::raiseError(int kind, CKTBSchemaDef *item)
{
    QString message;
    int code = 0;
    if (ownerErrorText(kind, item, message, code))
        ktbModelError(message, m_model ? m_model->modelIntf() : nullptr, code);
}

IKXPEngine *CKTBModelConstDefs::expressionEngine() { return m_model ? m_model->engineObj() : nullptr; }

// ---------------------------------------------------------------------------------------------
// CKTBDatabaseConstDefs

void CKTBDatabaseConstDefs::checkChangeable() { m_database->checkDesignPeriod(); }

// Runs after compiling, through afterCompile(). Without a database, a model or a model list there
// is nothing to compare with.
void CKTBDatabaseConstDefs::checkSuperiorConflicts()
{
    CKTBModel *model = m_database ? m_database->ownerModel() : nullptr;
    CKTBModelConstDefs *superior = model ? model->constDefsObj() : nullptr;
    if (!superior)
        return;
    // The qualified calls use the base list's own count() and indexOf(), whatever derived lists
    // declare under those names.
    for (int32_t i = 0; i < CKTBSchemaDefs::count(); ++i) {
        const QString code = constAt(i)->code();
        if (superior->CKTBSchemaDefs::indexOf(code) >= 0)
            ktbDatabaseErrorFmt(getKTBi18nStr(SuperiorConflictMsg), code, static_cast<IKTBDatabase *>(m_database),
                                SuperiorConflictCode);
    }
}

void CKTBDatabaseConstDefs::raiseError(int kind, CKTBSchemaDef *item)
{
    // An invalid code is refused here too: ignoring it would leave the old code in place
    // while the caller believes the change was made.
    QString message;
    int code = 0;
    if (ownerErrorText(kind, item, message, code))
        ktbDatabaseError(message, static_cast<IKTBDatabase *>(m_database), code);
}

IKXPEngine *CKTBDatabaseConstDefs::expressionEngine()
{
    // Null when the database has no owner model, so callers must expect to have no engine.
    CKTBModel *model = m_database ? m_database->ownerModel() : nullptr;
    return model ? model->engineObj() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// CKTBModelExtPropDefs

void CKTBModelExtPropDefs::beforeChange() { m_model->checkDesignMode(); }
