#pragma once
// Pieces of the civil index calculation that build query texts and round values. Every value
// from outside reaches a statement only through KVQQuote; column names come only from the
// dimension map.
#include "vasto/vastohashutils.h"

#include <QByteArray>
#include <QList>

// The value in single quotes, every inner single quote doubled.
QByteArray KVQQuote(const QByteArray &value);

// The values of a list text: empty gives none; without "," the whole text quoted; otherwise
// the items split at ",", trimmed and quoted, joined by ", ".
QByteArray KVQValueList(const QByteArray &text);

// The six captions of the index definitions and the columns of tb_elementqty they select.
void KVQFillDimensionMap(TStrKeyStrHash &map);

// " where ..." for one index row, or empty: the main term from dimname and dimoptionvalue (or
// qtyelementname), then the terms of otherdim ("caption:values;...").
QByteArray KVQWhereClause(const TStrKeyStrHash &dimensions, const QByteArray &qtyElementName,
                          const QByteArray &dimName, const QByteArray &dimOptionValue, const QByteArray &otherDim);

// Four decimals: the value moved 512 units in the last place away from zero, then the fifth
// decimal rounded half away from zero.
double KVQRound4(double x);

// The "0.0000" text of a number: four decimals, the fifth rounded half away from zero as the
// engine rounds every figure.
QByteArray KVQFixed4(double value);

// The where clause as terms over the six dimension columns (index into KVQDimensionColumns):
// a row matches when, for every term, its column holds one of the values.
struct TKVQTerm {
    int Column;
    QList<QByteArray> Values;
};
using TKVQTerms = QList<TKVQTerm>;
// The columns of tb_elementqty the dimension map names, in the map's order.
const QList<QByteArray> &KVQDimensionColumns();
// The same terms KVQWhereClause writes; empty when it writes no clause.
TKVQTerms KVQWhereTerms(const TStrKeyStrHash &dimensions, const QByteArray &qtyElementName,
                        const QByteArray &dimName, const QByteArray &dimOptionValue, const QByteArray &otherDim);
