#pragma once
#include "kvncommon/kvnfiguretext.h"
// Stateless readers of the conversion model (every table in database "DB"): the project facts,
// the summaries, the bid nodes and rates; the row catalogues of the analysis tables; and the
// identifier functions of calculation bases. A table the model lacks reads as one without records.
#include "ktb/ktb.h"
#include <QString>
#include <QStringList>
#include <QVector>

// ---- Project facts ----
// Floor area, name and province of the first ProjectInfo record; nothing for a null model or an
// empty table (the outputs keep what they held).
void readProjectInfo(KTBModel &model, double &floorArea, QString &projectName, QString &province);
double readFloorArea(KTBModel &model);
// The province configuration folder, "Beijing" when none is stored.
QString readProvinceConfigFolder(KTBModel &model);
// The business-tax and VAT amounts per square metre; the plain sums when the floor area is 0.
void readUnitAmounts(KTBModel &model, double &yysAmount, double &zzsAmount);

// ---- Bid nodes (kind: 0 business tax, 1 VAT; any other selects nothing) ----
QString readTradeSummaryDesc(KTBModel &model, int bidNodeId);
QString readTradeSummaryId(KTBModel &model, int bidNodeId);
// FYFileName_YYS or FYFileName_ZZS.
QString readFeeFileName(KTBModel &model, int bidNodeId, int kind);
// YysFYFileName or ZzsFYFileName.
QString readBidNodeFeeFileName(KTBModel &model, int bidNodeId, int kind);
// Writes FYFileName_YYS or FYFileName_ZZS: 0, or -1 when the bid node has no record.
int writeFeeFileName(KTBModel &model, int bidNodeId, int kind, const QString &fileName);

// ---- Rates ----
// RateZZS of the first ProjectRate row of the bid node and rate code, a single-precision rate by
// its own digits; 0 when there is none.
double readProjectRate(KTBModel &model, int bidNodeId, const QString &rateCode);

// ---- Row catalogues: labels, titles, and one value per row (-1 where the side has no field);
// an empty list for a null record ----
QStringList zjzcRowNumbers();
QStringList zjzcRowTitles();
QVector<double> zjzcValuesYys(KTBRecord record);
QVector<double> zjzcValuesZzs(KTBRecord record);
QStringList zjbfRowNumbers();
QStringList zjbfRowTitles();
QVector<double> zjbfValuesYys(KTBRecord record);
QVector<double> zjbfValuesZzs(KTBRecord record);
QStringList zjbfRowNumbersCQ();
QStringList zjbfRowTitlesCQ();
QVector<double> zjbfValuesYysCQ(KTBRecord record);
QVector<double> zjbfValuesZzsCQ(KTBRecord record);
// Adds the values to the sums position by position; nothing when the lengths differ.
void addValueList(const QVector<double> &values, QVector<double> &sums);
// Lists of figures added position by position over any number of units, each position one total
// (a FigureTotal), so a sum past 15 digits keeps its digits to the last unit: the first list sets
// the length, a list of another length adds nothing.
class FigureListTotal {
public:
    void add(const QVector<double> &values);
    QVector<double> values() const;

private:
    bool m_started = false;
    QVector<FigureTotal> m_totals;
};

// ---- Identifiers of calculation bases: runs of letters, numbers and "_", by code point ----
QStringList splitIdentifiers(const QString &text);
// Replaces every run equal to the name (letter case counts); parts of longer runs stay.
QString replaceIdentifier(const QString &text, const QString &name, const QString &replacement);
