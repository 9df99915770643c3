#pragma once
// Public interfaces of extended property definitions: code/value pairs that applications attach
// to models, databases, table schemas and field schemas (extPropDefs of each).
#include "com/kcombase.h"
#include <QString>
#include <cstdint>

// The same declarations as the engine's extended property classes implement; a client includes
// this header, the engine its own.
#ifndef KTB_IKTBEXTPROPDEFS_DECLARED
#define KTB_IKTBEXTPROPDEFS_DECLARED
struct IKTBExtPropDef : IUnknown {
    virtual QString code() = 0;
    virtual void setCode(const QString &text) = 0;
    virtual QString value() = 0;
    virtual void setValue(const QString &text) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBExtPropDef() = default;
};

// Definitions handed out through this interface carry one reference for the caller; find and
// findByCode answer null when no definition has the code.
struct IKTBExtPropDefs : IUnknown {
    virtual IKTBExtPropDef *add() = 0;
    virtual IKTBExtPropDef *insert(int32_t index) = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual void remove(const QString &code) = 0;
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void clear() = 0;
    virtual IKTBExtPropDef *find(const QString &code) = 0;
    virtual int32_t indexOf(const QString &code) = 0;
    virtual int32_t count() = 0;
    virtual IKTBExtPropDef *items(int32_t index) = 0;
    virtual QString text() = 0;
    virtual void setText(const QString &text) = 0;
    virtual IKTBExtPropDef *findByCode(const QString &code) = 0;
    virtual int32_t userValue() = 0;
    virtual void setUserValue(int32_t value) = 0;

protected:
    ~IKTBExtPropDefs() = default;
};
#endif
