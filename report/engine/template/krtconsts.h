#pragma once
// The report engine's XML keys, enumeration names and message texts. They are made once when the
// library is loaded and never written afterwards, so any thread may read them. Messages are
// kept untranslated and translated when raised.
#include <QString>
#include <QStringList>

namespace krtconst {

// Template document elements below the root.
extern const QString xmlReport;
extern const QString xmlBackImage;
extern const QString xmlBackText;
extern const QString xmlDataSources;
extern const QString xmlDataSource;
extern const QString xmlField;
extern const QString xmlParameters;
extern const QString xmlParameter;
extern const QString xmlCellFormats;
extern const QString xmlCellFormat;
extern const QString xmlPages;
extern const QString xmlPageHeader;
extern const QString xmlPageFooter;
extern const QString xmlDetail;
extern const QString xmlOption;
extern const QString xmlPageSetting;
extern const QString xmlRimSetting;
extern const QString xmlRimOption;

// Attribute names of the predefined attribute sets.
extern const QString keyOrderPageNum;
extern const QString keyLargePageNum;
extern const QString keySmallPageNum;
extern const QString keyStepPageNum;
extern const QString keyPrePageIndex;
extern const QString keyPrePageCount;
extern const QString keyAllowRePrint;
extern const QString keyDefEmptyRowHeight;
extern const QString keyUseDefEmptyRowHeight;

// Names by enumeration value, used both ways: page band types, with their alternative names,
// and report item types.
extern const QStringList pageBandTypeNames;
extern const QStringList pageBandTypeAltNames;
extern const QStringList reportItemTypeNames;
// The position of a name in one of the lists, -1 when it is none of them.
int nameIndex(const QStringList &names, const QString &name);

// Message texts (untranslated source texts).
extern const char *const msgOperationNotAllowed;
extern const char *const msgDataTypeMismatch;
extern const char *const msgBadBoolean;
extern const char *const msgBadDateTime;
extern const char *const msgNotAnInteger;
extern const char *const msgIndexOutOfRange;
extern const char *const msgRowOutOfRange;
extern const char *const msgColOutOfRange;
extern const char *const msgNegativeRowCount;
extern const char *const msgNegativeColCount;
extern const char *const msgGridTooLarge;
extern const char *const msgBadXMLInteger;
extern const char *const msgBadCellNotation;
extern const char *const msgBadVersion;

// Prefixes of the messages about one cell: the design cell, or the generated and design cell.
extern const QString cellPrefix;
extern const QString extendCellPrefix;
// A cell message: the prefix joined to the text.
QString cellMessage(const char *text);
QString extendCellMessage(const char *text);

// The message in the language of the process.
QString message(const char *text);

} // namespace krtconst
