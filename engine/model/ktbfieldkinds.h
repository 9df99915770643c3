#pragma once
// The plain field kinds and the factory that picks a kind by the field schema's kind.
#include "ktbfield.h"

class CKTBDataField : public CKTBField {
public:
    using CKTBField::CKTBField;
    int32_t fieldKind() override;
};

class CKTBEnumField : public CKTBField {
public:
    using CKTBField::CKTBField;
    int32_t fieldKind() override;
    using CKTBField::isReadOnly;
    bool validate(const QVariant &value, int mode, bool deferred, QString &message, int &code) override;
    IKTBPickItemList *pickList() override;

protected:
    void doSetAsString(const QString &text) override;
};

class CKTBPrimaryKeyField : public CKTBField {
public:
    using CKTBField::CKTBField;
    int32_t fieldKind() override;
    using CKTBField::isReadOnly;
    bool isReadOnly(QString &reason) override;
    bool validate(const QVariant &value, int mode, bool deferred, QString &message, int &code) override;
    // After an integer key is stored: the table's next ID moves past it when it is not below it.
    static void keyStored(CKTBTable *table, int32_t value);

protected:
    void doSetAsInteger(int32_t value) override;
    void doSetAsVariant(const QVariant &value) override;
};

class CKTBForeignKeyField : public CKTBField {
public:
    using CKTBField::CKTBField;
    int32_t fieldKind() override;
    // mode other than 0 checks that the master record exists.
    bool validate(const QVariant &value, int mode, bool deferred, QString &message, int &code) override;
    // The assignment compares plainly and checks the master key instead of normalising.
    void change(const QVariant &value) override;
    IKTBPickItemList *pickList() override;
};

class CKTBNestedTableField : public CKTBField {
public:
    using CKTBField::CKTBField;
    int32_t fieldKind() override;
    void clear() override;
};

// A field object of the kind's class for (record, position); unknown kinds get a plain field.
CKTBField *createField(int fieldKind, CKTBRecord *record, int index);
