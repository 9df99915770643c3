#pragma once
// Table classes: one object per table kind that creates tables of that kind, so the engine can
// make a table by its kind code.
#include <cstdint>

class CKTBTable;
class CKTBTables;
class CKTBTableSchema;
struct IKXPEngine;

// Plain objects without a reference count; the engine's registry owns them.
class CKTBTableClass {
public:
    virtual ~CKTBTableClass() = default;
    // A new table of the class's kind with its schema, without a reference added.
    virtual CKTBTable *createTable(CKTBTables *owner, IKXPEngine *engine, CKTBTableSchema *schemaSource);
    virtual int32_t tableKind() { return 0; }
};

// Nested tables made by class are plain tables; a nested table proper is made by its record.
class CKTBNestedTableClass : public CKTBTableClass {
public:
    int32_t tableKind() override { return 2; }
};
