#include "ktbexception.h"

// Out-of-line destructors anchor each class's type information in one place, so the types
// are caught across library boundaries.
KTBException::~KTBException() = default;
KTBModelException::~KTBModelException() = default;
KTBDatabaseException::~KTBDatabaseException() = default;
KTBTablesException::~KTBTablesException() = default;
KTBTableException::~KTBTableException() = default;
KTBRecordException::~KTBRecordException() = default;
KTBFieldException::~KTBFieldException() = default;
KTBTableSchemaException::~KTBTableSchemaException() = default;
KTBFieldSchemaException::~KTBFieldSchemaException() = default;
KTBRuleException::~KTBRuleException() = default;
