/*
 * Exposes the editable macro definitions of a table schema, not their evaluated results. Custom
 * macros form an ordered list that can be searched by name or addressed by position, and each one
 * carries its texts with a getter and a setter. The key-value macro is a single object that refers
 * to its fields by name only.
 */
#pragma once
// The macro definitions of a table schema as clients see them: the custom macros (code and
// expression) and the key-value macro's field names.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

// {4161626D-7DCE-B2AA-6BFD-9CF7B82AB04E}
constexpr GUID IID_IKTBCustomMacroDef = {0x4161626D, 0x7DCE, 0xB2AA, {0x6B, 0xFD, 0x9C, 0xF7, 0xB8, 0x2A, 0xB0, 0x4E}};
// {2A0BAB23-6340-B39F-7F68-D5CDEBF309E6}
constexpr GUID IID_IKTBCustomMacroDefs = {0x2A0BAB23, 0x6340, 0xB39F, {0x7F, 0x68, 0xD5, 0xCD, 0xEB, 0xF3, 0x09, 0xE6}};
// {03E38090-4500-BD22-79ED-ACC3CE5CA9C1}
constexpr GUID IID_IKTBKeyValueMacroDef = {0x03E38090, 0x4500, 0xBD22, {0x79, 0xED, 0xAC, 0xC3, 0xCE, 0x5C, 0xA9, 0xC1}};

struct IKTBCustomMacroDef : IUnknown {
    // Separate from setCode, although both take one text; the two are different slots and need not
    // act alike. recordLevel below has no setter, so a client can only read it.
    virtual void rename(const QString &text) = 0;
    virtual int32_t recordLevel() = 0;
    virtual QString code() = 0;
    virtual void setCode(const QString &value) = 0;
    virtual QString alias() = 0;
    virtual void setAlias(const QString &value) = 0;
    virtual QString description() = 0;
    virtual void setDescription(const QString &value) = 0;
    virtual QString expression() = 0;
    virtual void setExpression(const QString &value) = 0;
    virtual QString extData() = 0;
    virtual void setExtData(const QString &value) = 0;
    virtual QString remark() = 0;
    virtual void setRemark(const QString &value) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;
};

struct IKTBCustomMacroDefs : IUnknown {
    // Takes a position and no content: the list creates the definition and returns it, and the
    // caller then fills in code and expression through the setters.
    virtual IKTBCustomMacroDef *insert(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void remove(const QString &name) = 0;
    virtual void clear() = 0;
    virtual IKTBCustomMacroDef *find(const QString &name) = 0;
    virtual int32_t indexOf(const QString &name) = 0;
    virtual int32_t count() = 0;
    virtual IKTBCustomMacroDef *items(int32_t index) = 0;
    virtual int32_t userValue() = 0;
    // The value is 32 bits wide, so a 64-bit pointer stored here would lose its upper half.
    virtual void setUserValue(int32_t value) = 0;
};

struct IKTBKeyValueMacroDef : IUnknown {
    virtual QString codeFieldName() = 0;
    virtual void setCodeFieldName(const QString &value) = 0;
    virtual QString descriptionFieldName() = 0;
    virtual void setDescriptionFieldName(const QString &value) = 0;
    virtual QString valueFieldName() = 0;
    virtual void setValueFieldName(const QString &value) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;
};
