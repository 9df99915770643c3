#pragma once
// Binary records of a schema's named definitions (constants, extended properties, scripts,
// custom macros, the key-value macro, rules), in the plain form (items back to back) and the
// tagged form (sections of tag byte, 32-bit payload length and payload, closed by 255).
#include "kinterfaceobject.h"
#include <QString>
#include <QtGlobal>
#include <cstdint>

class QIODevice;
class CKTBTableConstDefs;
class CKTBConstDef;
class CKVNExtPropDefs;
class CKVNExtPropDef;
class CKTBScripts;
class CKTBScript;
class CKTBCustomMacroDefs;
class CKTBCustomMacroDef;
class CKTBKeyValueMacroSchema;

// ---- tagged-form framing shared by every tagged record ----

constexpr quint8 kKTBSectionEnd = 255;

// Opens a section: tag byte and a length placeholder; close() patches the payload length.
class KTBSectionWriter {
public:
    KTBSectionWriter(QIODevice *device, quint8 tag);
    void close();
    ~KTBSectionWriter();

private:
    QIODevice *m_device;
    qint64 m_start;
    bool m_open = true;
};

void ktbWriteSectionEnd(QIODevice *device);
// Next tag of a tagged record; a device that ends before the end byte is a damaged record.
quint8 ktbReadSectionTag(QIODevice *device);
// The payload length that follows a tag, checked against what the device still holds.
qint32 ktbReadSectionLength(QIODevice *device);
void ktbSkipSection(QIODevice *device, qint32 length);
// A count read from a record, checked to be plausible for the bytes left (each entry takes at
// least minEntryBytes).
qint32 ktbReadRecordCount(QIODevice *device, int minEntryBytes);
[[noreturn]] void ktbDamagedRecord();
// A byte and a 32-bit integer of a record; a device that ends first is a damaged record.
quint8 ktbReadRecordByte(QIODevice *device);
int32_t ktbReadRecordInt(QIODevice *device);

// ---- builders: the text flag and nothing else ----

class CKTBDefRecordBuilder : public KInterfaceObject {
public:
    explicit CKTBDefRecordBuilder(bool unicode) : m_unicode(unicode ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }

protected:
    quint8 m_unicode;
};

// Constants: Code S, Description L, Value L.
class CKTBConstDefStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBConstDef *def);
    void loadFromDevice(QIODevice *device, CKTBConstDef *def);
};
class CKTBConstDefStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBConstDef *def);
    void loadFromDevice(QIODevice *device, CKTBConstDef *def);
};
class CKTBConstDefsStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBTableConstDefs *list);
    void loadFromDevice(QIODevice *device, CKTBTableConstDefs *list);
};
class CKTBConstDefsStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBTableConstDefs *list);
    void loadFromDevice(QIODevice *device, CKTBTableConstDefs *list);
};

// Extended properties: Code S, Value L.
class CKTBExtPropDefStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKVNExtPropDef *def);
    void loadFromDevice(QIODevice *device, CKVNExtPropDef *def);
};
class CKTBExtPropDefStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKVNExtPropDef *def);
    void loadFromDevice(QIODevice *device, CKVNExtPropDef *def);
};
// The plain reader replaces the list; the tagged one appends.
class CKTBExtPropDefsStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKVNExtPropDefs *list);
    void loadFromDevice(QIODevice *device, CKVNExtPropDefs *list);
};
class CKTBExtPropDefsStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKVNExtPropDefs *list);
    void loadFromDevice(QIODevice *device, CKVNExtPropDefs *list);
};

// Scripts: Name S, text L. Both readers replace the list.
class CKTBScriptStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBScript *def);
    void loadFromDevice(QIODevice *device, CKTBScript *def);
};
class CKTBScriptStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBScript *def);
    void loadFromDevice(QIODevice *device, CKTBScript *def);
};
class CKTBScriptsStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBScripts *list);
    void loadFromDevice(QIODevice *device, CKTBScripts *list);
};
class CKTBScriptsStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBScripts *list);
    void loadFromDevice(QIODevice *device, CKTBScripts *list);
};

// Custom macros: Code S, AliasCode S, Description L, ValueExpr L, ExtData L, Remark L. A null
// definition (plain reader with the simple data option) reads the fields and drops them.
class CKTBCustomMacroDefStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBCustomMacroDef *def);
    void loadFromDevice(QIODevice *device, CKTBCustomMacroDef *def, bool simpleDataIntf);
};
class CKTBCustomMacroDefStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBCustomMacroDef *def);
    void loadFromDevice(QIODevice *device, CKTBCustomMacroDef *def);
};
// A null list writes an empty list and reads into nothing.
class CKTBCustomMacroDefsStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBCustomMacroDefs *list);
    void loadFromDevice(QIODevice *device, CKTBCustomMacroDefs *list, bool simpleDataIntf);
};
class CKTBCustomMacroDefsStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBCustomMacroDefs *list);
    void loadFromDevice(QIODevice *device, CKTBCustomMacroDefs *list, bool simpleDataIntf);
};

// The key-value macro: CodeFieldName S, DescriptionFieldName S, ValueFieldName S.
class CKTBKeyValueMacroDefStreamBuilder : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBKeyValueMacroSchema *def);
    void loadFromDevice(QIODevice *device, CKTBKeyValueMacroSchema *def);
};
class CKTBKeyValueMacroDefStreamBuilder2 : public CKTBDefRecordBuilder {
public:
    using CKTBDefRecordBuilder::CKTBDefRecordBuilder;
    void saveToDevice(QIODevice *device, CKTBKeyValueMacroSchema *def);
    void loadFromDevice(QIODevice *device, CKTBKeyValueMacroSchema *def);
};

// ---- rules ----
// A rule's stored texts, in stream order. The rule lists are reached through KTBRuleListAccess
// so that the records work with whatever list class a table schema carries.
struct KTBRuleTexts {
    QString name;
    QString constraint;       // the record constraint of a read-only rule
    QString fieldConstraint;  // read-only rules only
    QString constraintErrMsg;
    QString remark;
};

struct KTBRuleListAccess {
    virtual ~KTBRuleListAccess() = default;
    virtual int32_t count() = 0;
    virtual KTBRuleTexts item(int32_t index) = 0;
    virtual void clear() = 0;
    virtual void append(const KTBRuleTexts &rule) = 0;
};

// Rules (insert, delete, move, modify): Name S, Constraint L, ConstraintErrMsg L, Remark L.
// Read-only rules add FieldConstraint L after the record constraint.
class CKTBRuleDefStreamBuilder : public CKTBDefRecordBuilder {
public:
    explicit CKTBRuleDefStreamBuilder(bool unicode, bool readonlyRule = false)
        : CKTBDefRecordBuilder(unicode), m_readonly(readonlyRule) {}
    void saveToDevice(QIODevice *device, const KTBRuleTexts &rule);
    KTBRuleTexts loadFromDevice(QIODevice *device);

protected:
    bool m_readonly;
};
class CKTBRuleDefStreamBuilder2 : public CKTBRuleDefStreamBuilder {
public:
    using CKTBRuleDefStreamBuilder::CKTBRuleDefStreamBuilder;
    void saveToDevice(QIODevice *device, const KTBRuleTexts &rule);
    KTBRuleTexts loadFromDevice(QIODevice *device);
};
class CKTBRuleDefsStreamBuilder : public CKTBDefRecordBuilder {
public:
    explicit CKTBRuleDefsStreamBuilder(bool unicode, bool readonlyRules = false)
        : CKTBDefRecordBuilder(unicode), m_readonly(readonlyRules) {}
    // A null list writes an empty list and reads into nothing.
    void saveToDevice(QIODevice *device, KTBRuleListAccess *list);
    void loadFromDevice(QIODevice *device, KTBRuleListAccess *list, bool simpleDataIntf);

protected:
    bool m_readonly;
};
class CKTBRuleDefsStreamBuilder2 : public CKTBRuleDefsStreamBuilder {
public:
    using CKTBRuleDefsStreamBuilder::CKTBRuleDefsStreamBuilder;
    void saveToDevice(QIODevice *device, KTBRuleListAccess *list);
    void loadFromDevice(QIODevice *device, KTBRuleListAccess *list, bool simpleDataIntf);
};
// Read-only rules load whatever the simple data option says.
class CKTBReadonlyRuleDefStreamBuilder : public CKTBRuleDefStreamBuilder {
public:
    explicit CKTBReadonlyRuleDefStreamBuilder(bool unicode) : CKTBRuleDefStreamBuilder(unicode, true) {}
};
class CKTBReadonlyRuleDefStreamBuilder2 : public CKTBRuleDefStreamBuilder2 {
public:
    explicit CKTBReadonlyRuleDefStreamBuilder2(bool unicode) : CKTBRuleDefStreamBuilder2(unicode, true) {}
};
class CKTBReadonlyRuleDefsStreamBuilder : public CKTBRuleDefsStreamBuilder {
public:
    explicit CKTBReadonlyRuleDefsStreamBuilder(bool unicode) : CKTBRuleDefsStreamBuilder(unicode, true) {}
    void loadFromDevice(QIODevice *device, KTBRuleListAccess *list)
    {
        CKTBRuleDefsStreamBuilder::loadFromDevice(device, list, false);
    }
};
class CKTBReadonlyRuleDefsStreamBuilder2 : public CKTBRuleDefsStreamBuilder2 {
public:
    explicit CKTBReadonlyRuleDefsStreamBuilder2(bool unicode) : CKTBRuleDefsStreamBuilder2(unicode, true) {}
    void loadFromDevice(QIODevice *device, KTBRuleListAccess *list)
    {
        CKTBRuleDefsStreamBuilder2::loadFromDevice(device, list, false);
    }
};
