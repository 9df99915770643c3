#pragma once
#include "kvncommon/kvnfiguretext.h"
// What the result pages show of a project: its facts and its indices, named as a cost engineer
// knows them, read from the rows the flows uploaded. Names come from the reference data the
// stand-in serves (categories) and from the stand-in's own table of group names and reference
// ranges; an uploaded field without a name here is not shown.
#include "kwsbodydecoder.h"
#include "kwspages.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace kwsview {

// An index outside its reference range, with the rule it broke.
struct Problem {
    QString group;
    QString name;
    QString unit;
    kwspage::Cell value;
    QString range;
    QString rule;
};

struct Project {
    enum class Kind { None, Pricing, Civil, Rebar } kind = Kind::None;
    QString name;
    QString category;           // level 1 and level 2 names, as far as they are known
    QString areaLabel;          // "建筑面积" or the uploaded denominator
    QString area;               // with its unit
    QString date;
    QList<kwspage::Table> indices;      // grouped as the upload groups them
    QList<Problem> problems;
    QList<kwspage::Table> checkItems;   // the bill and measure items the check looked at
    // The unit-price check: the items it marked, and its score, the share of the checked
    // amount (each item once, a measure not again under its parent) that has no problem.
    int checkProblems = 0;
    FigureTotal checkedAmount;
    FigureTotal problemAmount;
    int checkScore() const;
    QStringList keyIndices;             // "工程造价 1250.00 元/m2"
    bool isEmpty() const { return kind == Kind::None; }
};

// Category code (level 1 or level 2) to its name.
using Categories = QHash<QString, QString>;
Categories categories(const QByteArray &categoryListReply);

// Summary: the head, the first table and the key indices alone, as a list of projects shows them.
enum class Reading { Whole, Summary };
Project project(const QList<kws::UploadedRow> &rows, const Categories &categories, const QDateTime &received,
                Reading reading = Reading::Whole);
// The work of the pages in all, so far: every read of an uploaded row's field and every step
// past a row's code. A page's share grows with its own project's rows alone.
qint64 rowReads();

// The head block: name, category, area and date.
kwspage::Table headTable(const Project &project);
// The project's name in the head block, marked for the program's own look-ups.
QString headHtml(const Project &project);
kwspage::Table problemTable(const Project &project);

} // namespace kwsview
