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
