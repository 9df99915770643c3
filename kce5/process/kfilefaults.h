#pragma once
// Why the pricing roads (the index flow, both comparisons, the model viewer) refuse a file, told
// apart so that a user reads the true reason: the file is no pricing file (a text, empty, cut
// short, a quantity project of the other products), one of its units cannot be read (damaged), or
// the file is whole but lacks a table or field the road reads. The codes join the job's error
// codes; their texts are getErrorCode2String's, the detail names the unit and the data.
#include "kdokce5file_global.h"

#include <QString>
#include <QStringList>

#include <exception>

class KTBTable;

namespace kce5 {

enum KFaultCode : int {
    kFaultNotPricing = 14,   // no zip container: a text or another format
    kFaultEmpty = 15,        // no byte at all
    kFaultCut = 16,          // a container cut short, or one whose entries are damaged
    kFaultRebarFile = 18,    // a rebar quantity project
    kFaultCivilFile = 19,    // a civil-works quantity project
    kFaultUnitDamaged = 20,  // a model of the file (a unit's, the project's) cannot be read
    kFaultLacksData = 21,    // whole, but without a table or field the road reads
    kFaultNoTemplate = 22,   // the service has no index template for any of its units
};

// True for the codes above and the older file codes (1, 2, 3, 17): the user's next step is to
// choose another file.
KDOKCE5FILE_EXPORT bool isFileFault(int code);

// A code with what exactly: the unit and the data it names ("" when the code says it all).
struct KFault {
    int code = 0;
    QString detail;
};

// A file that could not be opened as a zip container, judged by its bytes: 1 (no file that can be
// read), 15, 14 or 16.
KDOKCE5FILE_EXPORT KFault containerFault(const QString &path);
// Why the conversion tool could not convert a bid document, judged by the document itself: 1
// (missing, or cut short), 15, 14 (no XML at all) or 21 (whole XML without a bid to convert).
KDOKCE5FILE_EXPORT KFault bidDocumentFault(const QString &path);
// A container of another product by its entry names: 18 or 19; 0 for anything else.
KDOKCE5FILE_EXPORT KFault otherKindFault(const QStringList &entryNames);
// Either of the two for a path: what keeps it from being read as a pricing-file container at all
// (code 0 when it opens as a zip of no other product).
KDOKCE5FILE_EXPORT KFault pricingContainerFault(const QString &path);

// The unit as its user knows it: its name ("建筑工程A"), or without one its number in the
// project as its model file carries it ("（编号 1003）" for KCE_1003.KTB).
KDOKCE5FILE_EXPORT QString unitLabel(const QString &unitName, const QString &modelPath);
// "费用汇总表": a table in the user's words, never its name in the model.
KDOKCE5FILE_EXPORT QString tableLabel(const QString &table);
// "计价方式（清单计价或定额计价）" for Option's EstiType: what a field holds, in the user's words.
KDOKCE5FILE_EXPORT QString fieldLabel(const QString &table, const QString &field);

// A table, or a field of one, that a road reads and a whole model lacks. `field` is empty for a
// missing table.
class KDOKCE5FILE_EXPORT KMissingData : public std::exception {
public:
    explicit KMissingData(const QString &table, const QString &field = QString()) : m_table(table), m_field(field) {}
    const char *what() const noexcept override { return "missing data"; }
    QString table() const { return m_table; }
    QString field() const { return m_field; }
    // "缺少费用汇总表" / "人材机表中没有所属定额库"
    QString text() const;

private:
    QString m_table, m_field;
};

// Raises KMissingData for a field the records of a table are read for, when the table has records
// and lacks the field (`column` < 0).
KDOKCE5FILE_EXPORT void needField(const KTBTable &t, const char *table, int column, const char *field);

// The details of a unit's faults: "单位工程 建筑工程A 的数据已损坏，无法读取", "... 缺少 ...",
// "... 的数据文件不在计价文件中", "... 的 <table> 中有读取不了的数据".
KDOKCE5FILE_EXPORT QString unitDamagedDetail(const QString &unit);
KDOKCE5FILE_EXPORT QString unitAbsentDetail(const QString &unit);
KDOKCE5FILE_EXPORT QString unitLacksDetail(const QString &unit, const KMissingData &missing);
KDOKCE5FILE_EXPORT QString unitUnreadableDetail(const QString &unit, const QString &table);
// Called in a catch block: the detail of the exception being handled, a unit's reading that threw
// while at `table`; other than KMissingData and std::exception goes on up.
KDOKCE5FILE_EXPORT QString unitReadFaultDetail(const QString &unit, const QString &table);

// The same of a project's own model (Bid.KTB, KCE.KTB), which is the project to the user:
// "工程的总体数据已损坏，无法读取", "工程的工程选项表中没有计价方式（清单计价或定额计价）", ...
KDOKCE5FILE_EXPORT QString modelDamagedDetail(const QString &modelPath);
KDOKCE5FILE_EXPORT QString modelLacksDetail(const QString &modelPath, const KMissingData &missing);
KDOKCE5FILE_EXPORT QString modelUnreadableDetail(const QString &modelPath, const QString &table);

// "单位工程 X 的定额库（编号 N）和专业（编号 M）没有对应的指标模板": the ids as the
// file holds them, the keys the service's templates are chosen by.
KDOKCE5FILE_EXPORT QString unitWithoutTemplateDetail(const QString &unit, int normDbId, int tradeId);

// A container whose entries hold no pricing project (no model folder, no model file), for code 2.
KDOKCE5FILE_EXPORT QString noProjectDataDetail();
// A project read whole whose pricing is not by bills (code 2 without a detail on the comparison
// roads): the comparisons take bill-priced projects only.
KDOKCE5FILE_EXPORT QString notBillPricedSentence();
// An entry of the container that does not inflate whole, named as what it holds: the project's
// own data (Bid.KTB, KCE.KTB), a unit's ("KCE_1003.KTB": 单位工程（编号 1003）), or data at all.
KDOKCE5FILE_EXPORT QString entryDamagedDetail(const QString &entryName);

// The fault in one sentence, for a row of a list: a unit's detail alone, else the code's first
// line with what exactly where that adds to it.
KDOKCE5FILE_EXPORT QString faultSentence(int code, const QString &detail);

// The message of a fault for a box: the code's first line, then the file's name with the detail
// and the code's advice. Codes without a file to name (the service's) keep their own two lines.
KDOKCE5FILE_EXPORT QStringList faultLines(int code, const QString &fileName, const QString &detail);

} // namespace kce5
