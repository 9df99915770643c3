#pragma once
// Binary records of table schemas and field schemas: the plain form and the tagged form.
#include "ktbdefrecords.h"

class CKTBTable;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBFieldSchemas;

class CKTBTableSchemaStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBTableSchema *schema);
    void loadFromDevice(QIODevice *device, CKTBTableSchema *schema, bool simpleDataIntf);
    void saveTableSchema(QIODevice *device, CKTBTable *table);
    void loadTableSchema(QIODevice *device, CKTBTable *table, bool simpleDataIntf);

    // The pieces that the schema copy moves one by one.
    void saveAttributes(QIODevice *device, CKTBTableSchema *schema);
    void loadAttributes(QIODevice *device, CKTBTableSchema *schema);
};

class CKTBTableSchemaStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBTableSchema *schema);
    void loadFromDevice(QIODevice *device, CKTBTableSchema *schema, bool simpleDataIntf);
};

class CKTBFieldSchemasStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBFieldSchemas *list);
    void loadFromDevice(QIODevice *device, CKTBFieldSchemas *list, bool simpleDataIntf);
};

class CKTBFieldSchemasStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBFieldSchemas *list);
    void loadFromDevice(QIODevice *device, CKTBFieldSchemas *list, bool simpleDataIntf);
};

// One field schema's record; the kind byte before it belongs to the list.
class CKTBFieldSchemaStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBFieldSchema *schema);
    void loadFromDevice(QIODevice *device, CKTBFieldSchema *schema, int32_t storedKind, bool simpleDataIntf);
};

class CKTBFieldSchemaStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBFieldSchema *schema);
    void loadFromDevice(QIODevice *device, CKTBFieldSchema *schema, int32_t storedKind, bool simpleDataIntf);
};

// Copies the schema of source into target through the plain records, merging field schemas.
void copyTableSchema(CKTBTable *source, CKTBTable *target);
