#pragma once
// The select statement: a group of members joined by union, each with its clauses kept as
// texts for the executor to compile.
#include "ktbliststrings.h"
#include "ktbqlstatement.h"
#include <QString>
#include <QVector>
#include <memory>

class CSQLSelectInfos;

// One clause keyword found in a select text: its kind is the keyword's index in
// kSQLSelectKeywords, its position that of the keyword in the statement text.
struct SQLClause {
    int kind;
    int position;
};
typedef QVector<SQLClause> SQLClauseList;

// Clause kinds, the indexes of kSQLSelectKeywords.
namespace SQLClauseKind {
enum : int {
    Select = 0,
    Distinct = 1,
    Top = 2,
    From = 3,
    Into = 4,
    Name = 5,
    Where = 6,
    Group = 7,
    Order = 8,
    By = 9,
    Having = 10,
    Union = 11,
    All = 12,
};
}

class CSQLSelectInfo : public CSQLTableInfo {
public:
    CSQLSelectInfo();
    ~CSQLSelectInfo() override;
    CSQLSelectInfo(const CSQLSelectInfo &) = delete;
    CSQLSelectInfo &operator=(const CSQLSelectInfo &) = delete;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;

    CSQLSelectInfos *owner = nullptr; // not owned
    bool unionAll = false;            // joined to the previous member by "union all"
    bool distinct = false;
    QString top;
    QString name;
    QString into;
    CSQLFieldInfoList fields;
    std::unique_ptr<CSQLSelectInfos> fromSelect; // a from clause written as "(select ...)"
    KDelimitedList groupBy;
    KDelimitedList orderBy; // items may end in " ASC" or " DESC"
    QString having;
    QString where;
};

class CSQLSelectInfos : public KObjectList<CSQLSelectInfo *>, public CSQLInfo {
public:
    CSQLSelectInfos();
    ~CSQLSelectInfos() override;

    int kind() const override;
    QString toString(int indent) const override;
    void check(IKTBQLModelSource *model, KInterfaceObjectList<IKTBQLVariable *> &variables) override;
};

// Fills an empty group from a select text; raises KTBException (code -1) on the first fault.
void buildSelectGroup(CSQLSelectInfos *group, const QString &text);
SQLClauseList cutSelectClauses(const QString &text);
QString selectClauseText(const QString &text, const SQLClauseList &clauses, int index);
void parseSelectFields(const QString &text, CSQLSelectInfo *member);
