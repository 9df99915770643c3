#include "krtpropertierows.h"

#include "krtdesigncellrecord.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include "krtreportdesignselectdata.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvntableview/keditstyle.h"

#include <QColor>
#include <QCoreApplication>
#include <QStringList>

#include <exception>
#include <iterator>

namespace {

struct TableEntry {
    int value;
    const char *text;
};

const TableEntry kDataTypes[] = {{1, "Default"},       {2, "Integer"},       {14, "Int64"},      {15, "UInt64"},
                                 {13, "GUID"},         {3, "Float"},         {4, "String"},      {5, "Boolean"},
                                 {6, "DateTime"},      {7, "Integer list"},  {8, "Float list"},  {9, "String list"},
                                 {11, "DateTime list"}, {12, "Blob"}};
const TableEntry kExtendTypes[] = {{0, "Default"}, {1, "nonexpansion"}, {2, "Vertical expansion"}, {3, "Horizontal expansion"}};
const TableEntry kEditModes[] = {{1, "ReadOnly"},       {2, "Simple"},     {3, "Drop down list"},
                                 {4, "Month calendar"}, {5, "Color list"}, {6, "Up down"}};
const TableEntry kHorzAlignments[] = {{0, "Default"}, {1, "Left justify"}, {2, "Right justify"}, {3, "Center"}};
const TableEntry kVertAlignments[] = {{0, "Default"}, {1, "top justify"}, {2, "Bottom justify"}, {3, "Center"}};
const TableEntry kCellStyles[] = {{0, "Fixed"}, {1, "Auto wrap"}, {2, "Auto stretch"}};
const TableEntry kPictureStyles[] = {{0, "None"}, {1, "Stretch"}, {2, "Tile"}};
const TableEntry kRowCategories[] = {{0, "Data Section"}, {1, "Page Total"}, {2, "Table Total"}};
const TableEntry kMergeDirections[] = {{0, "Do not merge"}, {1, "Towards the left"}, {2, "Upward"}};

struct Table {
    const TableEntry *begin;
    const TableEntry *end;
};

Table tableOf(krt::PropertyTable table)
{
#define KRT_TABLE(t) Table{std::begin(t), std::end(t)}
    switch (table) {
    case krt::ptDataType: return KRT_TABLE(kDataTypes);
    case krt::ptExtendType: return KRT_TABLE(kExtendTypes);
    case krt::ptEditMode: return KRT_TABLE(kEditModes);
    case krt::ptHorzAlignment: return KRT_TABLE(kHorzAlignments);
    case krt::ptVertAlignment: return KRT_TABLE(kVertAlignments);
    case krt::ptCellStyle: return KRT_TABLE(kCellStyles);
    case krt::ptPictureStyle: return KRT_TABLE(kPictureStyles);
    case krt::ptRowCategory: return KRT_TABLE(kRowCategories);
    case krt::ptMergeDirection: return KRT_TABLE(kMergeDirections);
    }
#undef KRT_TABLE
    return Table{std::begin(kDataTypes), std::end(kDataTypes)};
}

QString entryText(const TableEntry &entry)
{
    return QCoreApplication::translate("KRTPropertieDataType", entry.text);
}

// A stored flag expression reads true only when it says so.
bool exprIsTrue(const QString &text) { return text.toLower() == QLatin1String("true"); }

// A colour from the stored decimal number: red in the low byte, then green, then blue.
QColor colourFromNumber(qint64 number)
{
    return QColor(int(number & 0xff), int((number >> 8) & 0xff), int((number >> 16) & 0xff), 255);
}

QColor colourOf(const QVariant &value)
{
    if (value.canConvert<QColor>() && value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    const QString text = value.toString();
    if (text.startsWith(QLatin1Char('#')))
        return QColor(text);
    return colourFromNumber(krt::designTextNumber(text));
}

} // namespace

QStringList krt::propertyTableTexts(PropertyTable table)
{
    QStringList texts;
    const Table t = tableOf(table);
    for (const TableEntry *e = t.begin; e != t.end; ++e)
        texts << entryText(*e);
    return texts;
}

QString krt::propertyTableText(PropertyTable table, int value)
{
    const Table t = tableOf(table);
    for (const TableEntry *e = t.begin; e != t.end; ++e)
        if (e->value == value)
            return entryText(*e);
    return entryText(*t.begin);
}

int krt::propertyTableValue(PropertyTable table, const QVariant &text)
{
    const Table t = tableOf(table);
    const QString wanted = text.toString();
    for (const TableEntry *e = t.begin; e != t.end; ++e)
        if (entryText(*e) == wanted)
            return e->value;
    return 0;
}

QString krt::propertyTableKeyText(PropertyTable table, const QString &key)
{
    const Table t = tableOf(table);
    if (!key.isEmpty())
        for (const TableEntry *e = t.begin; e != t.end; ++e)
            if (QString::number(e->value) == key)
                return entryText(*e);
    return entryText(*t.begin);
}

void krt::runGuarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const KVNException &error) {
        showError(error.message());
    } catch (const std::exception &error) {
        showError(QString::fromLocal8Bit(error.what()));
    }
}

QString krt::defaultPropertyFontName() { return QStringLiteral("宋体"); }

QString krt::propertyColourText(const QVariant &value)
{
    const QColor colour = colourOf(value);
    return QString::number(qint64(colour.red()) + 256 * qint64(colour.green()) + 65536 * qint64(colour.blue()));
}

// ---- the base row

KRTPropertieDataType::KRTPropertieDataType(const QString &caption) : m_caption(caption) {}

KRTPropertieDataType::KRTPropertieDataType(const QString &caption, int exprEditStyle)
    : m_caption(caption), m_exprEditStyle(exprEditStyle)
{
}

KRTPropertieDataType::~KRTPropertieDataType()
{
    qDeleteAll(m_children);
    qDeleteAll(m_extraChildren);
}

void KRTPropertieDataType::applyValue(const QVariant &, KRTReportDesignSelectData *) {}
void KRTPropertieDataType::applyCellValue(const QVariant &, KRTDesignCell) {}
bool KRTPropertieDataType::applyExpr(const QVariant &, KRTReportDesignSelectData *) { return true; }
bool KRTPropertieDataType::applyCellExpr(const QVariant &, KRTDesignCell) { return true; }

void KRTPropertieDataType::load(KRTReportDesignSelectData *selection)
{
    for (KRTPropertieDataType *child : qAsConst(m_children))
        child->load(selection);
}

void KRTPropertieDataType::loadCell(KRTDesignCell cell)
{
    for (KRTPropertieDataType *child : qAsConst(m_children))
        child->loadCell(cell);
}

void KRTPropertieDataType::childRows(QList<KRTPropertieDataType *> &, KRTPropertieDataType *) {}
int KRTPropertieDataType::formatKey() const { return 0; }
QVariant KRTPropertieDataType::convertValue(const QVariant &value) const { return value; }

QList<KRTPropertieDataType *> KRTPropertieDataType::currentChildren()
{
    QList<KRTPropertieDataType *> rows;
    for (KRTPropertieDataType *child : qAsConst(m_children)) {
        child->childRows(rows, this);
        if (!rows.isEmpty())
            break;
    }
    return rows;
}

void KRTPropertieDataType::addOption(const QVariant &item)
{
    if (!m_options.contains(item))
        m_options << item;
}

// ---- cell rows

KRTPropDataValueItem::KRTPropDataValueItem(const QString &caption) : KRTPropertieDataType(caption) { m_propertyId = 1; }

bool KRTPropDataValueItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull())
        return false;
    cell.setValueExpr(value.toString());
    return true;
}

void KRTPropDataValueItem::loadCell(KRTDesignCell cell)
{
    if (!cell.isNull())
        m_exprText = cell.valueExpr();
}

KRTPropDisplayValueItem::KRTPropDisplayValueItem(const QString &caption) : KRTPropertieDataType(caption)
{
    m_propertyId = 2;
}

bool KRTPropDisplayValueItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull())
        return false;
    cell.setDisplayValueExpr(value.toString());
    return true;
}

void KRTPropDisplayValueItem::loadCell(KRTDesignCell cell)
{
    if (!cell.isNull())
        m_exprText = cell.displayValueExpr();
}

KRTExtPropItem::KRTExtPropItem(const QString &caption) : KRTPropertieDataType(caption) { m_propertyId = 3; }

bool KRTExtPropItem::applyCellExpr(const QVariant &, KRTDesignCell) { return true; }

void KRTExtPropItem::loadCell(KRTDesignCell) { m_exprText = QStringLiteral("(extended attribute)"); }

KRTDisplayCellFormatItem::KRTDisplayCellFormatItem(const QString &caption) : KRTPropertieDataType(caption, 0)
{
    m_propertyId = 4;
}

void KRTDisplayCellFormatItem::applyCellValue(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull())
        return;
    KRTCellExprFormat exprFormat = cell.exprFormat();
    if (!exprFormat.isNull())
        exprFormat.setExpr(ftFormatString, value.toString());
}

void KRTDisplayCellFormatItem::loadCell(KRTDesignCell cell)
{
    m_valueEditStyle = esNormal;
    m_exprEditStyle = esNone;
    if (cell.isNull())
        return;
    KRTCellFormat format = cell.format();
    if (!format.isNull())
        m_value = format.formatString();
}

KRTDataTypeItem::KRTDataTypeItem(const QString &caption) : KRTPropertieDataType(caption, 0) { m_propertyId = 5; }

void KRTDataTypeItem::applyCellValue(const QVariant &value, KRTDesignCell cell)
{
    if (!cell.isNull())
        cell.setDesignDataType(KRTDataType(krt::propertyTableValue(krt::ptDataType, value)));
}

void KRTDataTypeItem::loadCell(KRTDesignCell cell)
{
    m_valueEditStyle = esDropDownList;
    m_exprEditStyle = esNone;
    for (const QString &text : krt::propertyTableTexts(krt::ptDataType))
        addOption(text);
    if (!cell.isNull())
        m_value = krt::propertyTableText(krt::ptDataType, cell.designDataType());
}

KRTExtendItem::KRTExtendItem(const QString &caption) : KRTPropKindedItem(caption) { m_propertyId = 3; }

void KRTExtendItem::applyCellValue(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull())
        return;
    // The engine refuses masters that name no cell or make a cycle; the user sees why.
    try {
        switch (m_kind) {
        case 0: cell.setDesignLeftMasterCell(value.toString()); break;
        case 1: cell.setDesignTopMasterCell(value.toString()); break;
        case 2: cell.setDesignExtendType(KRTExtendType(krt::propertyTableValue(krt::ptExtendType, value))); break;
        default: break;
        }
    } catch (const KVNException &error) {
        showError(error.message());
    }
}

void KRTExtendItem::loadCell(KRTDesignCell cell)
{
    m_exprEditStyle = esNone;
    if (cell.isNull())
        return;
    switch (m_kind) {
    case 0:
        m_valueEditStyle = esNormal;
        m_value = cell.designLeftMasterCell();
        break;
    case 1:
        m_valueEditStyle = esNormal;
        m_value = cell.designTopMasterCell();
        break;
    case 2:
        m_valueEditStyle = esDropDownList;
        for (const QString &text : krt::propertyTableTexts(krt::ptExtendType))
            addOption(text);
        m_value = krt::propertyTableText(krt::ptExtendType, cell.designExtendType());
        break;
    default: break;
    }
}

KRTPropOptionDataItem::KRTPropOptionDataItem(const QString &caption) : KRTPropKindedItem(caption) { m_propertyId = 7; }

bool KRTPropOptionDataItem::write(const QString &text, KRTDesignCell cell)
{
    if (cell.isNull())
        return false;
    KRTCellExprOption exprOption = cell.exprOption();
    if (exprOption.isNull())
        return false;
    KRTCellOption option = cell.option();
    if (m_kind == cotLeastExtendCount) {
        // The report's extension reads the count between quotes; the shown count is the number.
        exprOption.setExpr(cotLeastExtendCount, krt::quoteString(text, '\''));
        if (!option.isNull())
            option.setLeastExtendCount(QString::number(krt::designTextNumber(text)));
    } else {
        exprOption.setExpr(KRTCellOptionType(m_kind), text);
        if (!option.isNull())
            evaluateOptionItem(option, KRTCellOptionType(m_kind), text);
    }
    loadCell(cell);
    return true;
}

void KRTPropOptionDataItem::applyCellValue(const QVariant &value, KRTDesignCell cell) { write(value.toString(), cell); }

bool KRTPropOptionDataItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    return write(value.toString(), cell);
}

void KRTPropOptionDataItem::loadCell(KRTDesignCell cell)
{
    if (cell.isNull())
        return;
    KRTCellOption option = cell.option();
    KRTCellExprOption exprOption = cell.exprOption();
    if (option.isNull() || m_kind < cotBreakAfterRow || m_kind > cotContentMergeDirection)
        return;
    m_exprText = exprOption.isNull() ? QString() : exprOption.expr(KRTCellOptionType(m_kind));
    const bool exprEmpty = m_exprText.isEmpty();
    m_exprEditStyle = esEllipsisButton;
    m_valueEditStyle = esBoolean;
    switch (m_kind) {
    case cotBreakAfterRow: m_value = exprEmpty ? option.breakAfterRow() : exprIsTrue(m_exprText); break;
    case cotBreakAfterCol: m_value = exprEmpty ? option.breakAfterCol() : exprIsTrue(m_exprText); break;
    case cotLeastExtendCount:
        m_valueEditStyle = esNormal;
        m_exprEditStyle = esNone;
        m_value = exprEmpty ? QVariant(1) : QVariant(option.leastExtendCount());
        break;
    case cotContentMergeDirection:
        m_valueEditStyle = esDropDownList;
        m_exprEditStyle = esNone;
        for (const QString &text : krt::propertyTableTexts(krt::ptMergeDirection))
            addOption(text);
        m_value = exprEmpty ? krt::propertyTableText(krt::ptMergeDirection, option.contentMergeDirection())
                            : QVariant(m_exprText);
        m_exprText.clear();
        break;
    default: m_value = exprEmpty ? true : exprIsTrue(m_exprText); break;
    }
}

void KRTSpecialPropOptionDataItem::applyCellValue(const QVariant &value, KRTDesignCell cell)
{
    write(QString::number(krt::propertyTableValue(krt::ptMergeDirection, value)), cell);
}

bool KRTSpecialPropOptionDataItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    return write(QString::number(krt::propertyTableValue(krt::ptMergeDirection, value)), cell);
}

KRTBordeLineWdithItem::KRTBordeLineWdithItem(const QString &caption) : KRTPropKindedItem(caption) { m_propertyId = 8; }

bool KRTBordeLineWdithItem::write(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull())
        return false;
    KRTCellExprFormat exprFormat = cell.exprFormat();
    if (exprFormat.isNull() || m_kind < ftAllowRePrint || m_kind > ftVertAlignment)
        return false;
    exprFormat.setExpr(KRTFormatType(m_kind), value.toString());
    if (KRTCellFormat format = cell.format(); !format.isNull())
        evaluateFormatItem(format, KRTFormatType(m_kind), value.toString());
    loadCell(cell);
    return true;
}

void KRTBordeLineWdithItem::applyCellValue(const QVariant &value, KRTDesignCell cell) { write(value, cell); }
bool KRTBordeLineWdithItem::applyCellExpr(const QVariant &value, KRTDesignCell cell) { return write(value, cell); }

void KRTBordeLineWdithItem::loadCell(KRTDesignCell cell)
{
    if (cell.isNull())
        return;
    KRTCellFormat format = cell.format();
    KRTCellExprFormat exprFormat = cell.exprFormat();
    if (format.isNull() || m_kind < ftAllowRePrint || m_kind > ftVertAlignment)
        return;
    m_valueEditStyle = esNormal;
    m_exprText = exprFormat.isNull() ? QString() : exprFormat.expr(KRTFormatType(m_kind));
    if (!m_exprText.isEmpty()) {
        m_value = m_exprText;
        return;
    }
    m_valueEditStyle = esDropDownList;
    int width = 0;
    switch (m_kind) {
    case ftLeftLineWidth: width = format.leftLineWidth(); break;
    case ftRightLineWidth: width = format.rightLineWidth(); break;
    case ftTopLineWidth: width = format.topLineWidth(); break;
    case ftBottomLineWidth: width = format.bottomLineWidth(); break;
    default: break;
    }
    m_value = width;
    for (int w = 0; w <= 3; ++w)
        addOption(w);
}

KRTCellEditStyleItem::KRTCellEditStyleItem(const QString &caption, int *currentEditMode)
    : KRTPropKindedItem(caption), m_mode(currentEditMode)
{
    m_propertyId = 9;
}

void KRTCellEditStyleItem::applyCellValue(const QVariant &value, KRTDesignCell cell)
{
    if (m_kind != 1 || cell.isNull())
        return;
    const int mode = krt::propertyTableValue(krt::ptEditMode, value);
    cell.setEditStyle(KRTCellEditStyle(mode));
    if (m_mode)
        *m_mode = mode;
}

bool KRTCellEditStyleItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    if (currentEditMode() == cesReadOnly) {
        m_exprText.clear();
        return false;
    }
    if (cell.isNull())
        return false;
    if (m_kind == 4 || m_kind == 5) {
        IKRTCellEditStyleInfo *raw = nullptr;
        if (FAILED(cell->QueryInterface(IID_IKRTCellEditStyleInfo, reinterpret_cast<void **>(&raw))) || !raw)
            return true;
        KRTCellEditStyleInfo info(raw);
        raw->Release();
        if (m_kind == 4)
            info.setSavedTable(value.toString());
        else
            info.setSavedField(value.toString());
    }
    return true;
}

void KRTCellEditStyleItem::loadCell(KRTDesignCell cell)
{
    if (m_kind == 1) {
        m_valueEditStyle = esDropDownList;
        m_exprEditStyle = esNone;
        for (const QString &text : krt::propertyTableTexts(krt::ptEditMode))
            addOption(text);
        if (cell.isNull())
            return;
        const int mode = cell.editStyle();
        if (m_mode)
            *m_mode = mode;
        m_value = krt::propertyTableText(krt::ptEditMode, mode);
    } else {
        m_valueEditStyle = esNone;
        m_exprEditStyle = esEllipsisButton;
    }
}

void KRTCellEditStyleItem::childRows(QList<KRTPropertieDataType *> &rows, KRTPropertieDataType *group)
{
    rows.clear();
    if (!group || group->children().isEmpty())
        return;
    const QList<KRTPropertieDataType *> &children = group->children();
    rows << children.first();
    if (currentEditMode() == cesDropDownList)
        rows << group->extraChildren();
    rows << children.mid(1);
}

int KRTCellEditStyleItem::formatKey() const { return currentEditMode(); }

KRTFormatCellsItem::KRTFormatCellsItem(const QString &caption) : KRTPropKindedItem(caption) { m_propertyId = 10; }

int KRTFormatCellsItem::formatKey() const { return m_kind; }

QVariant KRTFormatCellsItem::convertValue(const QVariant &value) const
{
    switch (m_kind) {
    case ftHorzAlignment: return krt::propertyTableValue(krt::ptHorzAlignment, value);
    case ftVertAlignment: return krt::propertyTableValue(krt::ptVertAlignment, value);
    case ftCellStyle: return krt::propertyTableValue(krt::ptCellStyle, value);
    case ftImageStyle:
    case ftBackImageStyle: return krt::propertyTableValue(krt::ptPictureStyle, value);
    // The font name stays bare here: the expression edit quotes it once.
    default: return value;
    }
}

void KRTFormatCellsItem::applyCellValue(const QVariant &value, KRTDesignCell cell) { applyCellExpr(convertValue(value), cell); }

bool KRTFormatCellsItem::applyCellExpr(const QVariant &value, KRTDesignCell cell)
{
    if (cell.isNull() || m_kind < ftAllowRePrint || m_kind > ftVertAlignment)
        return false;
    KRTCellExprFormat exprFormat = cell.exprFormat();
    if (exprFormat.isNull())
        return false;
    QString text;
    if (m_kind == ftBackColor || m_kind == ftFontColor) {
        text = krt::propertyColourText(value);
    } else if (m_kind == ftFontName) {
        text = value.toString();
        if (text.isEmpty())
            text = krt::defaultPropertyFontName();
        text = krt::quoteString(text, '\'');
    } else {
        text = value.toString();
    }
    exprFormat.setExpr(KRTFormatType(m_kind), text);
    // The concrete format follows at once, so the value column shows what the expression gives.
    if (KRTCellFormat format = cell.format(); !format.isNull())
        evaluateFormatItem(format, KRTFormatType(m_kind), text);
    loadCell(cell);
    return true;
}

void KRTFormatCellsItem::loadCell(KRTDesignCell cell)
{
    if (cell.isNull() || m_kind < ftAllowRePrint || m_kind > ftVertAlignment)
        return;
    KRTCellFormat format = cell.format();
    KRTCellExprFormat exprFormat = cell.exprFormat();
    if (format.isNull() || exprFormat.isNull())
        return;
    m_exprText = exprFormat.expr(KRTFormatType(m_kind));
    m_exprEditStyle = esEllipsisButton;
    const bool exprEmpty = m_exprText.isEmpty();
    const auto flag = [&](bool stored) { m_value = exprEmpty ? stored : exprIsTrue(m_exprText); };
    const auto number = [&](int stored) { m_value = exprEmpty ? QVariant(stored) : QVariant(m_exprText); };
    const auto colour = [&](quint32 stored) {
        m_value = exprEmpty ? colourFromNumber(stored) : colourFromNumber(krt::designTextNumber(m_exprText));
    };
    const auto table = [&](krt::PropertyTable t) {
        for (const QString &text : krt::propertyTableTexts(t))
            addOption(text);
        m_value = krt::propertyTableKeyText(t, m_exprText);
    };
    switch (m_kind) {
    case ftFontName: {
        m_valueEditStyle = esFontName;
        const QString name = krt::dequotedString(format.fontName(), '\'');
        m_value = name.isEmpty() ? krt::defaultPropertyFontName() : name;
        break;
    }
    case ftFontSize:
        m_valueEditStyle = esDropDownList;
        number(format.fontSize());
        for (int size : {6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
            addOption(size);
        break;
    case ftFontColor:
        m_valueEditStyle = esColor;
        colour(format.fontColor());
        break;
    case ftBackColor:
        m_valueEditStyle = esColor;
        colour(format.backColor());
        break;
    case ftFontIsBold: m_valueEditStyle = esBoolean; flag(format.fontIsBold()); break;
    case ftFontIsItalic: m_valueEditStyle = esBoolean; flag(format.fontIsItalic()); break;
    case ftFontIsStrikeOut: m_valueEditStyle = esBoolean; flag(format.fontIsStrikeOut()); break;
    case ftFontIsUnderLine: m_valueEditStyle = esBoolean; flag(format.fontIsUnderLine()); break;
    case ftAntiDiagonalWidth:
    case ftDiagonalWidth:
        m_valueEditStyle = esDropDownList;
        number(m_kind == ftDiagonalWidth ? format.diagonalWidth() : format.antiDiagonalWidth());
        for (int w = 0; w <= 3; ++w)
            addOption(w);
        break;
    case ftHorzAlignment: m_valueEditStyle = esDropDownList; table(krt::ptHorzAlignment); break;
    case ftVertAlignment: m_valueEditStyle = esDropDownList; table(krt::ptVertAlignment); break;
    case ftCellStyle: m_valueEditStyle = esDropDownList; table(krt::ptCellStyle); break;
    case ftImageStyle:
    case ftBackImageStyle: m_valueEditStyle = esDropDownList; table(krt::ptPictureStyle); break;
    case ftTopMargin: m_valueEditStyle = esNormal; m_value = int(format.topMargin()); break;
    case ftBottomMargin: m_valueEditStyle = esNormal; m_value = int(format.bottomMargin()); break;
    case ftLeftMargin: m_valueEditStyle = esNormal; m_value = int(format.leftMargin()); break;
    case ftRightMargin: m_valueEditStyle = esNormal; m_value = int(format.rightMargin()); break;
    case ftHandleSymbol: m_valueEditStyle = esBoolean; m_value = format.handleSymbol(); break;
    default: break;
    }
}

// ---- row, column and report rows

void KRTRowHighItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setRowHeight(int(krt::designTextNumber(value.toString())));
}

void KRTRowHighItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esNormal;
    m_exprEditStyle = esNone;
    if (selection)
        m_value = selection->rowHeight();
}

void KRTRowLevelItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setRowLevel(int(krt::designTextNumber(value.toString())));
}

bool KRTRowLevelItem::applyExpr(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setRowLevelExpr(value.toString());
    return true;
}

void KRTRowLevelItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esNormal;
    m_exprEditStyle = esEllipsisButton;
    if (!selection)
        return;
    m_value = selection->rowLevel();
    m_exprText = selection->rowLevelExpr();
}

void KRTExpandItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (!selection)
        return;
    selection->setRowExpand(value.toString());
    load(selection);
}

bool KRTExpandItem::applyExpr(const QVariant &value, KRTReportDesignSelectData *selection)
{
    applyValue(value, selection);
    return true;
}

void KRTExpandItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esBoolean;
    m_exprEditStyle = esEllipsisButton;
    if (!selection)
        return;
    m_exprText = selection->rowExpand();
    m_value = exprIsTrue(m_exprText);
}

void KRTRowCategoryItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setRowType(KRTRowType(krt::propertyTableValue(krt::ptRowCategory, value)));
}

void KRTRowCategoryItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esDropDownList;
    m_exprEditStyle = esNone;
    for (const QString &text : krt::propertyTableTexts(krt::ptRowCategory))
        addOption(text);
    if (selection)
        m_value = krt::propertyTableText(krt::ptRowCategory, selection->rowType());
}

void KRTColumnWidthItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setColumnWidth(int(krt::designTextNumber(value.toString())));
}

void KRTColumnWidthItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esNormal;
    m_exprEditStyle = esNone;
    if (selection)
        m_value = selection->columnWidth();
}

void KRTPageCountItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (!selection)
        return;
    // A check box hands a boolean, a typed value a number.
    const bool on = value.userType() == QMetaType::Bool ? value.toBool() : krt::designTextNumber(value.toString()) != 0;
    selection->setColIsPageTotal(on);
}

void KRTPageCountItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esBoolean;
    m_exprEditStyle = esNone;
    if (selection)
        m_value = selection->colIsPageTotal();
}

void KRTReportNameItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setReportName(value.toString());
}

void KRTReportNameItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esNormal;
    m_exprEditStyle = esNone;
    if (selection)
        m_value = selection->reportName();
}

void KRTCanSortItem::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setCanSort(value.toBool());
}

void KRTCanSortItem::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esBoolean;
    m_exprEditStyle = esNone;
    if (selection)
        m_value = selection->canSort();
}

void KRTHorizontalAlignment::applyValue(const QVariant &value, KRTReportDesignSelectData *selection)
{
    if (selection)
        selection->setHorzAlignment(KRTHorzAlignment(krt::propertyTableValue(krt::ptHorzAlignment, value)));
}

void KRTHorizontalAlignment::load(KRTReportDesignSelectData *selection)
{
    m_valueEditStyle = esDropDownList;
    m_exprEditStyle = esNone;
    for (const QString &text : krt::propertyTableTexts(krt::ptHorzAlignment))
        addOption(text);
    if (selection)
        m_value = krt::propertyTableText(krt::ptHorzAlignment, selection->horzAlignment());
}

// ---- the model's item

KRTPropertieStandardItem::KRTPropertieStandardItem(const QString &text, int editStyle, KRTPropertieDataType *row)
    : QStandardItem(text), m_editStyle(editStyle), m_row(row)
{
}

KRTPropertieStandardItem::~KRTPropertieStandardItem() = default;
