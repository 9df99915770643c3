// The key functions of the engine's exception classes, so their type information is exported
// from here and callers catch the engine's exceptions by type.
#include "ktbexceptions.h"

KVNException::~KVNException() = default;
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
