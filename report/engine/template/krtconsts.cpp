/*
 * Defines the shared texts of the krtconst namespace: element names, keys, name tables and message
 * texts, with a few helpers to look them up or build messages. Message texts are stored
 * untranslated and only marked for translation; message() translates them when called, and the two
 * cell helpers put a prefix in front. Placeholders are left in the returned text for the caller to
 * fill.
 */
#include "krtconsts.h"
#include <QCoreApplication>

namespace krtconst {

const QString xmlReport = QStringLiteral("Report");
const QString xmlBackImage = QStringLiteral("BackImage");
const QString xmlBackText = QStringLiteral("BackText");
const QString xmlDataSources = QStringLiteral("DataSources");
const QString xmlDataSource = QStringLiteral("DataSource");
const QString xmlField = QStringLiteral("Field");
const QString xmlParameters = QStringLiteral("Parameters");
const QString xmlParameter = QStringLiteral("Parameter");
const QString xmlCellFormats = QStringLiteral("CellFormats");
const QString xmlCellFormat = QStringLiteral("CellFormat");
const QString xmlPages = QStringLiteral("Pages");
const QString xmlPageHeader = QStringLiteral("PageHeader");
const QString xmlPageFooter = QStringLiteral("PageFooter");
const QString xmlDetail = QStringLiteral("Detail");
const QString xmlOption = QStringLiteral("Option");
const QString xmlPageSetting = QStringLiteral("PageSetting");
const QString xmlRimSetting = QStringLiteral("RimSetting");
// Unlike its neighbours, this value is not simply the constant's name without the xml prefix.
const QString xmlRimOption = QStringLiteral("TKRTRimOption");

const QString keyOrderPageNum = QStringLiteral("OrderPageNum");
const QString keyLargePageNum = QStringLiteral("LargePageNum");
const QString keySmallPageNum = QStringLiteral("SmallPageNum");
const QString keyStepPageNum = QStringLiteral("StepPageNum");
const QString keyPrePageIndex = QStringLiteral("PrePageIndex");
const QString keyPrePageCount = QStringLiteral("PrePageCount");
const QString keyAllowRePrint = QStringLiteral("AllowRePrint");
const QString keyDefEmptyRowHeight = QStringLiteral("DefEmptyRowHeight");
const QString keyUseDefEmptyRowHeight = QStringLiteral("UseDefEmptyRowHeight");

// Runs parallel to pageBandTypeAltNames: a position means the same band type in both, so entries
// must be added or reordered in both. Position 2, for instance, is "EvenPage" here and "偶数页"
// there.
const QStringList pageBandTypeNames = {QStringLiteral("SamePage"), QStringLiteral("OddPage"),
                                       QStringLiteral("EvenPage"), QStringLiteral("FirstPage"),
                                       QStringLiteral("OthersPage")};
const QStringList pageBandTypeAltNames = {QString::fromUtf8("每页"), QString::fromUtf8("奇数页"),
                                          QString::fromUtf8("偶数页"), QString::fromUtf8("首页"),
                                          QString::fromUtf8("非首页")};
const QStringList reportItemTypeNames = {QStringLiteral("Grid"), QStringLiteral("Table")};

// Matches the whole name, letter case included, and gives -1 when it is absent: "Table" in
// reportItemTypeNames gives 1, "table" gives -1.
int nameIndex(const QStringList &names, const QString &name) { return names.indexOf(name); }

// The macro leaves the literal as it is and only marks it for the translation tools. Its context
// "KRTEngine" must equal the one used in message(), or the translation is not found.
const char *const msgOperationNotAllowed = QT_TRANSLATE_NOOP("KRTEngine", "当前数据类型不允许该操作");
const char *const msgDataTypeMismatch = QT_TRANSLATE_NOOP("KRTEngine", "数据类型不匹配");
const char *const msgBadBoolean = QT_TRANSLATE_NOOP("KRTEngine", "非法布尔值");
// Texts with %s need printf-style filling; QString::arg only replaces numbered places such as %1.
const char *const msgBadDateTime = QT_TRANSLATE_NOOP("KRTEngine", "非法日期时间：%s");
const char *const msgNotAnInteger = QT_TRANSLATE_NOOP("KRTEngine", "不能转换成整数的字符串");
const char *const msgIndexOutOfRange = QT_TRANSLATE_NOOP("KRTEngine", "获取元素信息时发生访问越界！");
const char *const msgRowOutOfRange = QT_TRANSLATE_NOOP("KRTEngine", "获取行信息时发生存取访问越界！");
const char *const msgColOutOfRange = QT_TRANSLATE_NOOP("KRTEngine", "获取列信息时发生访问越界！");
const char *const msgNegativeRowCount = QT_TRANSLATE_NOOP("KRTEngine", "行大小必须非负数");
const char *const msgNegativeColCount = QT_TRANSLATE_NOOP("KRTEngine", "列大小必须非负数");
// %1 rows, %2 columns; %3, %4 and %5 the largest row, column and cell counts.
const char *const msgGridTooLarge =
    QT_TRANSLATE_NOOP("KRTEngine", "表格过大：%1 行 %2 列，最多允许 %3 行、%4 列、共 %5 个单元格");
// %1 the attribute, %2 its text.
const char *const msgBadXMLInteger = QT_TRANSLATE_NOOP("KRTEngine", "属性 %1 的值不是整数：%2");
const char *const msgBadCellNotation = QT_TRANSLATE_NOOP("KRTEngine", "非法单元格表达式");
const char *const msgBadVersion = QT_TRANSLATE_NOOP("KRTEngine", "不合法的版本号: %s");

const QString cellPrefix = QStringLiteral("Cell %s:");
// The extended cell fills the first place and the design cell the second.
const QString extendCellPrefix = QStringLiteral("Extend Cell %s, Design Cell %s:");

// Looks the text up at each call, so it follows the translators installed at that moment; without
// a translation the source text comes back.
QString message(const char *text) { return QCoreApplication::translate("KRTEngine", text); }
// Only the text is translated, not the prefix. With msgBadDateTime the result has two %s places,
// the cell first and the bad value second.
QString cellMessage(const char *text) { return cellPrefix + message(text); }
QString extendCellMessage(const char *text) { return extendCellPrefix + message(text); }

} // namespace krtconst
