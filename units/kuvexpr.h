#pragma once
// Elevation expressions: numbers, feet-inch literals, at most one name and + - * / with
// parentheses, parsed into a tree, normalised so the name's term moves to the top and the
// constants fold, and printed in store, edit or display form.
#include "kuvexport.h"
#include <QObject>
#include <QString>

namespace KUV {

class KUV_EXPORT KUVNode : public QObject {
public:
    KUVNode();
    // Frees the whole subtree.
    ~KUVNode() override;

    void setText(const QString &value) { text = value.trimmed(); }
    // A deep copy; a node that is still new (kind 0) gives null.
    KUVNode *clone() const;
    bool bindsTighterThan(const KUVNode *other) const;
    bool isOperand() const { return kind == 1; }
    bool isOperator() const { return kind == 2; }

    KUVNode *left = nullptr;
    KUVNode *right = nullptr;
    int kind = 0;  // 0 new, 1 operand, 2 operator
    bool parenthesised = false;
    bool negated = false;
    QString text;
    QString valueText;
    double value = 0;
    bool isVar = false;
    bool isAddend = false;
    bool isImperial = false;
};

class KUV_EXPORT KUVParser : public QObject {
public:
    explicit KUVParser(const QString &text);
    ~KUVParser() override;

    // The tree (the caller owns it), or null: with no error, the text holds no operand.
    KUVNode *parse();
    KUVNode *nextToken();
    void normalize(KUVNode *&root);
    void markAddends(KUVNode *&root);
    double evaluate(KUVNode *node);
    void classifyOperand(KUVNode *node);

    QString toStoreText(KUVNode *node);
    QString toEditText(KUVNode *node);
    QString toDisplayText(KUVNode *node);
    // The edit-box text of a store number: read back with classify code 3 and store code 3 it
    // gives the same store text; empty when no such text is found.
    QString editFormOfNumber(const QString &valueText);
    // The store number of a plain operand; sets the error when the unit cannot read it.
    QString storeNumber(KUVNode *node);
    // The store text of an operand that is no name; fails when no edit text brings the number
    // back, as with numbers too long for the units' conversions to keep.
    QString storeAddend(KUVNode *node);

    bool hasError() const { return m_hasError; }
    QString errorMessage() const { return m_errorMessage; }

    // Groups nest at most this deep, and a text holds at most this many operators.
    static const int maxDepth = 256;
    static const int maxOperators = 4096;

private:
    KUVParser(const QString &text, int depth, int *operators);
    void fail(const QString &message);
    QString readGroup();
    KUVNode *makeOperand(const QString &text);
    void negateOperand(KUVNode *node);
    bool holdsName(const KUVNode *node) const;
    bool isPlain(const KUVNode *node) const;
    KUVNode *op(const QString &symbol, KUVNode *l, KUVNode *r);
    KUVNode *rewriteLeft(KUVNode *n, const QString &symbol, KUVNode *x);
    KUVNode *rewriteRight(KUVNode *x, const QString &symbol, KUVNode *n);
    int countNames(const KUVNode *node) const;
    void renormalize(KUVNode *&node);
    QString printOperator(KUVNode *node, QString (KUVParser::*print)(KUVNode *));

    QString m_expression;
    int m_length = 0;
    int m_position = 0;
    bool m_hasError = false;
    QString m_errorMessage;
    int m_unitCode = 0;
    int m_depth = 0;
    // Shared by a parser and its group parsers.
    int m_ownOperators = 0;
    int *m_operators = nullptr;
    bool m_limitHit = false;
    int m_rewrites = 0;
    static const int maxRewrites = 64;
};

KUV_EXPORT QString getElevStoreValue(QString text);
KUV_EXPORT QString getElevEditValue(QString text);
KUV_EXPORT QString getElevDisplayValue(QString text);
KUV_EXPORT bool checkElevEditValue(QString text);

} // namespace KUV
