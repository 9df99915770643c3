/*
 * Throws the model layer's exceptions, one class per kind of object. The plain functions throw the
 * message as it stands; the Fmt and FmtInt ones first pass it through fillText or fillInt, then
 * throw the same class. Control never returns to the caller.
 */
#include "ktbmessages.h"
#include "kconvert.h"

namespace {
// Names the placeholder that format is to replace with the text.
const QString kTextToken = QStringLiteral("%s");

// All Fmt functions share this helper, so a change here alters every message filled with a text.
// "File [%s] is read-only" with "a.dat" becomes "File [a.dat] is read-only".
QString fillText(const QString &message, const QString &text) { return format(message, text, kTextToken); }
QString fillInt(const QString &message, int value) { return format(message, value); }
} // namespace

void ktbError(const QString &message, int code) { throw KTBException(message, code); }

void ktbErrorFmt(const QString &message, const QString &text, int code)
{
    throw KTBException(fillText(message, text), code);
}

void ktbErrorFmtInt(const QString &message, int value, int code) { throw KTBException(fillInt(message, value), code); }

// The object pointer goes to the exception as given; neither this function nor its siblings test
// it for null.
void ktbModelError(const QString &message, IKTBModel *model, int code) { throw KTBModelException(message, model, code); }

void ktbModelErrorFmt(const QString &message, const QString &text, IKTBModel *model, int code)
{
    throw KTBModelException(fillText(message, text), model, code);
}

void ktbModelErrorFmtInt(const QString &message, int value, IKTBModel *model, int code)
{
    throw KTBModelException(fillInt(message, value), model, code);
}

void ktbDatabaseError(const QString &message, IKTBDatabase *database, int code)
{
    throw KTBDatabaseException(message, database, code);
}

void ktbDatabaseErrorFmt(const QString &message, const QString &text, IKTBDatabase *database, int code)
{
    throw KTBDatabaseException(fillText(message, text), database, code);
}

void ktbTablesError(const QString &message, IKTBTables *tables, int code)
{
    throw KTBTablesException(message, tables, code);
}

void ktbTablesErrorFmt(const QString &message, const QString &text, IKTBTables *tables, int code)
{
    throw KTBTablesException(fillText(message, text), tables, code);
}

void ktbTableError(const QString &message, IKTBTable *table, int code) { throw KTBTableException(message, table, code); }

void ktbTableErrorFmt(const QString &message, const QString &text, IKTBTable *table, int code)
{
    throw KTBTableException(fillText(message, text), table, code);
}

// For texts with a number in them: "Record number[%d] invalid" with 12 reads "Record number[12]
// invalid".
void ktbTableErrorFmtInt(const QString &message, int value, IKTBTable *table, int code)
{
    throw KTBTableException(fillInt(message, value), table, code);
}

void ktbRecordError(const QString &message, IKTBRecord *record, int code)
{
    throw KTBRecordException(message, record, code);
}

void ktbFieldError(const QString &message, IKTBField *field, int code) { throw KTBFieldException(message, field, code); }

void ktbFieldErrorFmt(const QString &message, const QString &text, IKTBField *field, int code)
{
    throw KTBFieldException(fillText(message, text), field, code);
}

void ktbTableSchemaError(const QString &message, IKTBTableSchema *schema, int code)
{
    throw KTBTableSchemaException(message, schema, code);
}

// checkCustomMacroCycles passes a null schema here when the macro has no list, so a handler must
// allow for an exception without an object.
void ktbTableSchemaErrorFmt(const QString &message, const QString &text, IKTBTableSchema *schema, int code)
{
    throw KTBTableSchemaException(fillText(message, text), schema, code);
}

void ktbTableSchemaErrorFmtInt(const QString &message, int value, IKTBTableSchema *schema, int code)
{
    throw KTBTableSchemaException(fillInt(message, value), schema, code);
}

void ktbFieldSchemaError(const QString &message, IKTBFieldSchema *schema, int code)
{
    throw KTBFieldSchemaException(message, schema, code);
}

// The record is left unnamed because it is not used; null goes where the other object-bound
// functions pass their object.
void ktbRuleError(IKTBRecord *, const QString &message, int code) { throw KTBRuleException(message, nullptr, code); }
