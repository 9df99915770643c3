#pragma once
// The data-change statements: insert, update and delete.
#include "ktbqlselect.h"
#include "ktbqlstatement.h"
#include <QString>
#include <memory>

class CSQLExprInfo;

class CSQLInsertInfo : public CSQLTableInfo {
public:
    CSQLInsertInfo();
    ~CSQLInsertInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    bool noFieldNames = false; // values are given in field order
    // Exactly one of the two is set.
    std::unique_ptr<CSQLFieldInfoList> fields; // name = field (empty with noFieldNames), expression = value
    std::unique_ptr<CSQLSelectInfos> select;
};

class CSQLDeleteInfo : public CSQLTableInfo {
public:
    CSQLDeleteInfo();
    ~CSQLDeleteInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    std::unique_ptr<CSQLExprInfo> where; // null without a where clause
};

class CSQLUpdateInfo : public CSQLTableInfo {
public:
    CSQLUpdateInfo();
    ~CSQLUpdateInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    std::unique_ptr<CSQLFieldInfoList> setList; // null when the set part is empty
    std::unique_ptr<CSQLExprInfo> where;
};

// Each returns a new statement owned by the caller; faults raise KTBException (code -1).
CSQLInsertInfo *parseInsertStatement(const QString &text);
CSQLUpdateInfo *parseUpdateStatement(const QString &text);
CSQLDeleteInfo *parseDeleteStatement(const QString &text);
