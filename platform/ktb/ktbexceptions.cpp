// The key functions of the engine's exception classes, so their type information is exported
// from here and callers catch the engine's exceptions by type. KVNException's, with the raising
// functions kvnError and kvnErrorFmt, come from the engine's own source, compiled in below.
#include "ktbexceptions.h"

KTBException::~KTBException() = default;
KXPException::~KXPException() = default;
KTBModelException::~KTBModelException() = default;
KTBDatabaseException::~KTBDatabaseException() = default;
KTBTablesException::~KTBTablesException() = default;
KTBTableException::~KTBTableException() = default;
KTBRecordException::~KTBRecordException() = default;
KTBFieldException::~KTBFieldException() = default;
KTBTableSchemaException::~KTBTableSchemaException() = default;
KTBFieldSchemaException::~KTBFieldSchemaException() = default;
KTBRuleException::~KTBRuleException() = default;

void ktbErrorFmt(const QString &message, const QString &text, int code)
{
    const int at = message.indexOf(QLatin1String("%s"));
    if (at >= 0)
        throw KTBException(QString(message).replace(at, 2, text), code);
    for (int i = message.indexOf(QLatin1Char('%')); i >= 0 && i + 1 < message.size();
         i = message.indexOf(QLatin1Char('%'), i + 1))
        if (message.at(i + 1).isDigit())
            throw KTBException(message.arg(text), code);
    throw KTBException(message, code);
}
