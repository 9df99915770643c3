#pragma once
// What the result pages share: statements on the window's model, the values of MatchResult read
// once per load, the cell looks and the forms' common parts.
#include "ktb/ktbhandles.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QVector>
#include <QString>
#include <QVariant>

#include <vector>

class QLabel;
class QTableView;
class QWidget;

namespace kdiffresult {

// Registers the result pages' images; safe to call many times.
void initResources();

// A statement the model refuses gives a null table (an empty result) rather than ending the page.
KTBTable run(const KTBModel &model, const QString &statement);

// The first record of MatchResult (in table order) per project id and element code, and per
// project id, code and name, for one model type, and the distinct (name, code) pairs of those
// records: what the pages' per-cell and child-list statements would find, read in one pass over
// the table.
class MatchValues {
public:
    struct Values {
        double unitIndex = 0.0;
        double percent = 0.0;
        double measureValue = 0.0;
        // Neither measure code nor unit: how the calculation writes a group of quantities.
        bool unmeasured = false;
    };
    // Only codes starting with prefix, when one is given. Records whose remark is skipMark are
    // left out (and counted).
    void load(const KTBModel &model, int modelType, const QString &prefix = QString(), const QString &skipMark = QString());
    void clear();
    // (0, 0) when there is no record.
    Values find(const QString &project, const QString &code) const { return m_values.value(qMakePair(project, code)); }
    bool has(const QString &project, const QString &code) const { return m_values.contains(qMakePair(project, code)); }
    // The first record of the project with the code and the name.
    Values find(const QString &project, const QString &code, const QString &name) const
    {
        return m_named.value(qMakePair(project, qMakePair(code, name)));
    }
    bool has(const QString &project, const QString &code, const QString &name) const
    {
        return m_named.contains(qMakePair(project, qMakePair(code, name)));
    }
    void insert(const QString &project, const QString &code, const Values &values);
    void addPair(const QString &name, const QString &code);
    // As the data source's child list: rows of (name, code) whose code starts with the given one
    // and is three characters longer, ordered by code.
    std::vector<std::vector<QString>> children(const QString &code) const;
    int skipped() const { return m_skipped; }

private:
    QHash<QPair<QString, QString>, Values> m_values;
    QHash<QPair<QString, QPair<QString, QString>>, Values> m_named;
    QVector<QPair<QString, QString>> m_pairs; // (code, name), first seen first
    QSet<QPair<QString, QString>> m_seen;
    int m_skipped = 0;
};

// Three decimals, as every value cell shows it; a value that is not finite stays readable text.
QString valueText(double value);
// A cell's text as a histogram value: 0, an unreadable or a non-finite number is a bar without
// value (-1).
double barValue(const QVariant &displayText);

QFont cellFont();
QColor cellBackground();
QColor cellForeground();
QColor headerBackground();
QColor headerForeground();

// The style sheets of the two tables: the data table's scroll bars with arrows, and the header
// table's, which only reserve the same width (white when whiteBar).
QString dataTableStyle();
QString headerTableStyle(bool whiteBar);
// The header's band beside the table's bar: blank, one bar shows.
QString blankBarStyle();

// Fits the data table's columns into the width of its container: the rows' 30 pixels against the
// container's height less the header table's decide whether the header table reserves a scroll
// bar; the lead and trail columns get 20 pixels more, and the value columns between them share
// what is left, but never less than the widest of them + 20.
void fitColumns(QTableView *table, QTableView *header, const QWidget *container, int headerHeight, int lead, int trail);

// The white strip of one-character labels reading 指标项对比柱状分析图 from top to bottom.
QWidget *captionStrip(QWidget *parent, const char *const names[10], int spacerTop, int spacerBottom);
// The line "计算基数：各单项工程建筑面积" with, when unitText is given, a unit label at its right.
QWidget *infoBar(QWidget *parent, const char *objectName, const char *unitObjectName, const QString &unitText, int top, int bottom);

} // namespace kdiffresult
