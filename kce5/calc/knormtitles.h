#pragma once
// The norm-title results (kind 5) shared by the norm calculator and the comparison norm
// calculation: roots numbered "001", "002", ... across the units, children under their parent,
// percents of a root over the sum of the roots and of a child over its parent.
#include <QHash>
#include <QString>

class KQueryKCEData;
class KMatchResult;
class KNormalItemTitleRecord;

namespace kce5 {

class KNormTitleSteps {
public:
    // unit: the result unit ("元/" and the denominator unit).
    KNormTitleSteps(KMatchResult *match, const QString &unit, const QString &denominator, const QString &projectId);
    void run(const KQueryKCEData *query);

private:
    void addTitleResult(KNormalItemTitleRecord *title, const QString &code);
    void numberChildTitles(const QString &parentId, const QString &bidNodeId, const QString &prefix, int depth);
    void computeTitlePercents(double total);

    KMatchResult *m_match;
    QString m_unit, m_denominator, m_projectId;
    QHash<QString, double> m_codes;
    QHash<QString, QList<KNormalItemTitleRecord *>> m_children;
};

} // namespace kce5
