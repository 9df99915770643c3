#pragma once
// The constant definitions of a table schema, a database or the model: a code, a description
// and a value text each. Libraries outside the engine read the model's list through
// IKTBModel::constDefs.
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

// {03164E3A-F7D5-B650-6403-49162085BD13}
constexpr GUID IID_IKTBConstDef = {0x03164E3A, 0xF7D5, 0xB650, {0x64, 0x03, 0x49, 0x16, 0x20, 0x85, 0xBD, 0x13}};
// {9D0F71DA-6673-B39E-5205-6B17DC01DB12}
constexpr GUID IID_IKTBConstDefs = {0x9D0F71DA, 0x6673, 0xB39E, {0x52, 0x05, 0x6B, 0x17, 0xDC, 0x01, 0xDB, 0x12}};

struct IKTBConstDef : IUnknown {
    virtual QString code() = 0;
    virtual void setCode(const QString &value) = 0;
    virtual QString description() = 0;
    virtual void setDescription(const QString &value) = 0;
    virtual QString value() = 0;
    virtual void setValue(const QString &value) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBConstDef() = default;
};

// Objects handed out carry one reference for the caller.
struct IKTBConstDefs : IUnknown {
    virtual IKTBConstDef *insert(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &code) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual IKTBConstDef *find(const QString &code) = 0;
    virtual int32_t indexOf(const QString &code) = 0;
    virtual void assign(IKTBConstDefs *source) = 0;
    virtual int32_t count() = 0;
    virtual IKTBConstDef *items(int32_t index) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBConstDefs() = default;
};
