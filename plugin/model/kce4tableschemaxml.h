#pragma once
// Writers of a model table's schema into an XML element, in the element vocabulary of the data
// engine's XML form: "a:" a single value, "c:" a collection, "o:" one object of a collection.
// Values equal to their defaults are left out. Each writer is a class used through its class
// object (Class()); a descendant replaces one step by overriding that operation. Field schemas
// are written by the writer registered for their kind.
#include "shared/vastoxmlconvert.h"

struct IKTBTableSchema;
struct IKTBFieldSchema;
struct IKTBCustomMacroDef;
struct IKTBKeyValueMacroDef;
struct IKTBConstDefs;
struct IKTBExtPropDefs;
struct IKTBRuleDefs;
struct IKTBReadonlyRuleDefs;

class TKCE4WriteTableSchemaToXMLAdapter {
public:
    virtual ~TKCE4WriteTableSchemaToXMLAdapter();
    static const TKCE4WriteTableSchemaToXMLAdapter *Class();

    virtual void WriteTableProperties(IXMLNode *element, IKTBTableSchema *schema) const;
    virtual void WriteCustomMacroDefs(IXMLNode *element, IKTBTableSchema *schema) const;
    virtual void WriteKeyValueMacroDef(IXMLNode *element, IKTBKeyValueMacroDef *def) const;
    virtual void WriteFieldSchemas(IXMLNode *element, IKTBTableSchema *schema) const;
    virtual void WriteFieldSchema(IXMLNode *element, IKTBFieldSchema *field) const;
    virtual void WriteCustomMacroDef(IXMLNode *element, IKTBCustomMacroDef *def) const;
    // The entry: the whole schema below the element.
    virtual void WriteTableSchema(IXMLNode *element, IKTBTableSchema *schema) const;

    static void WriteRuleDefs(IXMLNode *collection, IKTBRuleDefs *rules);
    static void WriteReadonlyRuleDefs(IXMLNode *collection, IKTBReadonlyRuleDefs *rules);
};

class TKCE4WriteConstDefsToXMLAdapter {
public:
    static void Write(IXMLNode *element, IKTBConstDefs *defs);
};

class TKCE4WriteExtPropDefsToXMLAdapter {
public:
    static void Write(IXMLNode *element, IKTBExtPropDefs *defs);
};

class TKCE4WriteFieldSchemaToXMLAdapter {
public:
    virtual ~TKCE4WriteFieldSchemaToXMLAdapter();
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    virtual void Write(IXMLNode *element, IKTBFieldSchema *field) const;
};

class TKCE4WritePrimaryKeyFieldSchemaToXMLAdapter : public TKCE4WriteFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteDataFieldSchemaToXMLAdapter : public TKCE4WriteFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

// The name is the original one, letters and all.
class TKCE4WriteForeignKeyFieldSchemaToXMLAdatper : public TKCE4WriteDataFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteNormalDataFieldSchemaToXMLAdapter : public TKCE4WriteDataFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteEnumFieldSchemaToXMLAdapter : public TKCE4WriteNormalDataFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteNullExprDataFieldSchemaToXMLAdapter : public TKCE4WriteDataFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteCalcFieldSchemaToXMLAdapter : public TKCE4WriteFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

class TKCE4WriteNestedTableFieldSchemaToXMLAdapter : public TKCE4WriteFieldSchemaToXMLAdapter {
public:
    static const TKCE4WriteFieldSchemaToXMLAdapter *Class();
    void Write(IXMLNode *element, IKTBFieldSchema *field) const override;
};

// The field-writer registry by field kind (the low seven bits of a field schema's kind).
namespace KCE4FieldSchemaWriters {
// A kind that has a writer raises EKTBException (code -1).
void Register(int kind, const TKCE4WriteFieldSchemaToXMLAdapter *writer);
// Null for a kind without writer.
const TKCE4WriteFieldSchemaToXMLAdapter *Find(int kind);
int Count();
// The unit's start (kinds 0 to 7) and end.
void Startup();
void Finish();
// Nested tables deeper than this are refused with EKTBException (code -1).
constexpr int MaxNestingDepth = 32;
} // namespace KCE4FieldSchemaWriters
