#pragma once
// A gross-rate template evaluated outside the project: a scratch model with a "Summary" table
// whose base amounts are expressions over cost codes and a "VarDict" table of the codes those
// expressions use but the table does not define, filled from the caller's record. Also the
// rewriting of an expression's variables into value texts.
#include "vasto/vastointf.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;
struct IKTBFieldSchema;
struct IKXPEngine;
struct IKXPParser;

// Texts kept in the order of a case-insensitive comparison, each once.
class TKCE4SortedCodes {
public:
    // False when the text (ignoring case) is already there.
    bool Add(const QString &text);
    bool Contains(const QString &text) const;
    const QStringList &Items() const { return m_items; }

private:
    int Find(const QString &text, bool &found) const;
    QStringList m_items;
};

class TKCE4TableDepenceCodeParser {
public:
    // A missing table is an assertion failure; a null engine takes the data-model engine's.
    TKCE4TableDepenceCodeParser(IKTBTable *table, IKXPEngine *engine, const QString &exprFieldName,
                                const QString &codeFieldName);
    ~TKCE4TableDepenceCodeParser();
    TKCE4TableDepenceCodeParser(const TKCE4TableDepenceCodeParser &) = delete;
    TKCE4TableDepenceCodeParser &operator=(const TKCE4TableDepenceCodeParser &) = delete;

    void CollectOwnCodes();
    // A row's expression that does not parse raises the parser's error.
    void CollectDependenceCodes();
    // The codes the expressions use that no row defines, in sorted order.
    static QStringList GetDependenceCodes(IKTBTable *table, const QString &codeFieldName, IKXPEngine *engine,
                                          const QString &exprFieldName);

    TIntf<IKXPParser> Parser;
    TIntf<IKTBTable> Table;
    QString CodeFieldName;
    QString ExprFieldName;
    TKCE4SortedCodes DepCodes;
    TKCE4SortedCodes OwnCodes;
};

// Adds a field of that kind to the table being built; a calculated field (kind 5) gets the
// expression as its calculation.
void AddFieldSchema(IKTBTable *table, int32_t fieldKind, const QString &fieldName, TIntf<IKTBFieldSchema> *fieldSchema,
                    const QString &exprText, int32_t dataType);
// The scratch model, left in loading mode; "Rate" keeps that many decimals. The equipment form
// has a Boolean "IsAdded" after "CostRatio", which the fill copies where the template sets it.
TIntf<IKTBModel> CreateGrossRateModel(uint8_t ratePrecision, bool withIsAdded = false);
void FillGrossRateModel(IKTBModel *model, IKTBTable *source, bool copyIsAdded = false);
// Every VarDict code evaluated on the record; an evaluation error passes.
void EvaluateGrossRateVars(IKTBModel *model, IKTBRecord *source);
// The rows of a template table as one text: two tables with equal texts build equal models.
QString GrossRateTemplateContent(IKTBTable *source);

// The expression written again with every variable the function gives a text for replaced by
// it; a text that does not parse raises the parser's error.
QString RewriteVariables(const QString &expr, const std::function<QString(const QString &)> &replacement);
// The engine binds the key-value codes of a table's own macro only, not those of its macro
// friends: a friend's code is written as a condition macro over the friend instead.
QString FriendCodeReference(const QString &table, const QString &valueField, const QString &codeField,
                            const QString &code);

class TKCE4ExprReplacer {
public:
    explicit TKCE4ExprReplacer(const QString &expr) : Expr(expr) {}
    // Equal counts and a non-empty expression are asserted.
    void Replace(const QStringList &names, const QStringList &values, QString &result);
    static void ReplaceExprVars(const QString &expr, const QStringList &names, const QStringList &values,
                                QString &result);

    QString Expr;
};
