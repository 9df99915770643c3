/*
 * Declares expression functions that pass key-value data along as strings, so that the result of
 * one can serve as the text argument of another. All of them override Execute itself and state the
 * argument types they accept in CheckParams.
 */
#pragma once
// Key-value arrays: integer keys with a double each, carried as the raw image text of a cost
// item array. Four functions build, scale, sum and read them.
#include "framework/kce4basecustomfunctions.h"

// Takes either a key list with a value list, or keys and values in turn.
class TKCE4KCE4KeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4KCE4KeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4KeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Takes exactly three arguments: text, factor and digits. The result is a new text with the same
// encoding.
class TKCE4MultiKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4MultiKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4MultiKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// Takes either one list of texts or at least two separate arguments, the first of them a text.
class TKCE4SumKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4SumKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SUMKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The key comes first and the text second. The result is a number, 0 when the key is not found.
class TKCE4ValueByKeyFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ValueByKeyFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ValueByKey"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
