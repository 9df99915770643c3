#pragma once
// Control statements: expressions, for loops, break and continue, if branches, variable
// declarations and assignments.
#include "ktbqlstatement.h"
#include <QString>
#include <memory>

// A whole statement that is an expression; also the holder of where and condition texts.
class CSQLExprInfo : public CSQLInfo {
public:
    explicit CSQLExprInfo(const QString &text = QString());
    ~CSQLExprInfo() override;

    int kind() const override;
    QString toString(int indent) const override;

    QString text;
};

// "For @r In <select, view or expression> Do <statements>"
class CSQLForInfo : public CSQLInfo {
public:
    CSQLForInfo();
    ~CSQLForInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    QString variableName;                  // without "@"
    std::unique_ptr<CSQLInfo> inStatement; // kind 0, 1 or 12
    std::unique_ptr<CSQLInfoList> body;    // never null
};

class CSQLBreakInfo : public CSQLInfo {
public:
    int kind() const override;
    QString toString(int indent) const override;
};

class CSQLContinueInfo : public CSQLInfo {
public:
    int kind() const override;
    QString toString(int indent) const override;
};

// One branch of an if statement.
class CSQLIfThenInfo {
public:
    CSQLIfThenInfo();
    virtual ~CSQLIfThenInfo();

    std::unique_ptr<CSQLExprInfo> condition;  // null for an else branch
    std::unique_ptr<CSQLInfoList> statements; // never null
};

// The if, else-if and else branches in text order.
class CSQLIfThenInfos : public KObjectList<CSQLIfThenInfo *>, public CSQLInfo {
public:
    CSQLIfThenInfos();
    ~CSQLIfThenInfos() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;
};

// "Declare @t : edtTable"; the check declares the variable in the model.
class CSQLDeclareVarInfo : public CSQLInfo {
public:
    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    QString variableName;  // without "@"
    quint8 dataType = 0;   // expression data type code, 0 for an unknown name
};

// "@t = <statement>" or "@r.Field = <statement>"
class CSQLAssignVarInfo : public CSQLInfo {
public:
    CSQLAssignVarInfo();
    ~CSQLAssignVarInfo() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    QString variableName; // without "@"
    QString fieldName;    // empty when the variable itself is assigned
    std::unique_ptr<CSQLInfo> value;
};

// Each returns a new statement owned by the caller; faults raise KTBException (code -1).
CSQLForInfo *parseForStatement(const QString &text);
CSQLBreakInfo *parseBreakStatement(const QString &text);
CSQLContinueInfo *parseContinueStatement(const QString &text);
CSQLIfThenInfos *parseIfStatement(const QString &text);
CSQLDeclareVarInfo *parseDeclareStatement(const QString &text);
CSQLAssignVarInfo *parseAssignStatement(const QString &text);
