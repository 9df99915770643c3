// Table classes: tables made by kind.
#include "ktbtableclasses.h"
#include "ktbtable.h"

CKTBTable *CKTBTableClass::createTable(CKTBTables *owner, IKXPEngine *, CKTBTableSchema *)
{
    // The table takes its engine from its collection's model and makes its own schema.
    CKTBTable *table = new CKTBTable(owner);
    table->doAddRef();
    try {
        table->createSchema();
    } catch (...) {
        table->Release();
        throw;
    }
    table->doRelease();
    return table;
}
