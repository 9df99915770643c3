#pragma once
// Table statements: create table (and property table), create view, remove table and remove
// database.
#include "ktbqlcontrol.h"
#include "ktbqlstatement.h"
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

class CSQLSelectInfos;

// One member of a create table group; the table reference names the new table.
class CSQLCreateTableInfo : public CSQLTableInfo {
public:
    CSQLCreateTableInfo();
    ~CSQLCreateTableInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    CSQLAttributeList attributes; // those that are not properties below
    CSQLFieldInfoList fields;     // names with attributes, empty expressions
    std::unique_ptr<CSQLSelectInfos> select; // the select giving the table, or null
    int tableKind = 0;            // 0 normal, 1 property, 2 nested, 3 temporary
    QString displayName;
    QString aliasName;
    QString catalog;
    QVariant primaryKeyMinVal = 1;
    QString extData;
    bool commandDisable = false;
    bool rowRefEnable = false;
    QString keyValueMacroFriendTableNames; // set by callers only
};

// Members joined by "Union", all in one database.
class CSQLCreateTableInfos : public KObjectList<CSQLCreateTableInfo *>, public CSQLInfo {
public:
    CSQLCreateTableInfos();
    ~CSQLCreateTableInfos() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;
};

// "Create View From T Where ..."; the table reference is the table the view is made on.
class CSQLCreateViewInfo : public CSQLTableInfo {
public:
    CSQLCreateViewInfo();
    ~CSQLCreateViewInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    std::unique_ptr<CSQLExprInfo> where; // null without a where clause
};

class CSQLRemoveTableInfo : public CSQLInfo {
public:
    int kind() const override;
    QString toString(int indent) const override;

    QStringList tableNames;
};

class CSQLRemoveDatabaseInfo : public CSQLInfo {
public:
    int kind() const override;
    QString toString(int indent) const override;

    QStringList databaseNames;
};

// Moves the property attributes (TableKind, DisplayName, ...) of a member into its fields,
// leaving the others in its attribute list.
void applyTableAttributes(CSQLCreateTableInfo *table);

// Each returns a new statement owned by the caller; faults raise KTBException (code -1).
CSQLCreateTableInfos *parseCreateTableStatement(const QString &text);
CSQLCreateViewInfo *parseCreateViewStatement(const QString &text);
CSQLRemoveTableInfo *parseRemoveTableStatement(const QString &text);
CSQLRemoveDatabaseInfo *parseRemoveDatabaseStatement(const QString &text);
