/*
 * Turns a design cell into one line of text and back, and translates constant format and option
 * expressions into the cell's concrete settings. Writing walks the cell's attributes and appends a
 * part for each; reading splits the text again, checks each part by its field count and content,
 * and applies it through the cell's setters. A restored format or option expression is evaluated
 * at once, so the stored expression and the concrete value change together. The number and text
 * helpers at the top define how loosely an expression is read, while the strict ones guard the
 * record format.
 */
#include "krtdesigncellrecord.h"
#include "krterrors.h"
#include "krtfunctions.h"
#include <QStringList>
#include <algorithm>
#include <limits>

namespace {

// Neither separator occurs in Base64 or in a decimal number, so values need no escaping. A new
// part that stores raw text would break the split.
const QChar kPartEnd(u'^');
const QChar kFieldSep(u'|');
// These counts bound the loops and the range checks on numbers read from a record. They must match
// the enums, whose values are used as item numbers from 0 upwards.
constexpr int kFormatItems = 28;
constexpr int kOptionItems = 8;

// Accepts "true" in any case or a number above zero. "2" is true; "0", "-1" and "yes" are false,
// and so is "1=1", since expressions are not calculated here.
bool textFlag(const QString &text)
{
    return text.toLower() == QLatin1String("true") || krt::designTextNumber(text) > 0;
}

// Byte-wide widths and margins: a number outside 0..255 is held at the nearer end.
uint8_t textByte(const QString &text)
{
    // Clamping comes before the narrowing cast: "300" gives 255 and "-5" gives 0, where a bare
    // cast would give 44 and 251.
    return uint8_t(std::clamp<qint64>(krt::designTextNumber(text), 0, 255));
}

int32_t textInt(const QString &text)
{
    return int32_t(std::clamp<qint64>(krt::designTextNumber(text), std::numeric_limits<int32_t>::min(),
                                      std::numeric_limits<int32_t>::max()));
}

// Keeps the low 32 bits instead of clamping, so a colour written as a signed number survives: "-1"
// and "4294967295" both give 0xFFFFFFFF.
uint32_t textColour(const QString &text) { return uint32_t(quint64(krt::designTextNumber(text))); }

// A quoted constant names its text without the quotes.
QString textValue(const QString &text)
{
    // The size check matters for a lone quote, which both starts and ends the text: it is returned
    // unchanged. Quotes further inside are left as they are.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('\'')) && text.endsWith(QLatin1Char('\'')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString toBase64(const QString &text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// Only well-formed Base64 is taken; anything else leaves its attribute alone.
bool fromBase64(const QString &field, QString &out)
{
    // toLatin1 cannot represent every character, so anything beyond ASCII is refused before the
    // conversion could replace it. An empty field passes and decodes to an empty text, which is
    // how an empty valueExpr is restored.
    for (const QChar c : field)
        if (c.unicode() > 127)
            return false;
    auto decoded = QByteArray::fromBase64Encoding(field.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return false;
    out = QString::fromUtf8(*decoded);
    return true;
}

// Unlike designTextNumber this tells a failed parse from a real 0, so a damaged part can be
// skipped instead of writing 0 into the cell.
bool strictNumber(const QString &field, qint64 &out)
{
    bool ok = false;
    out = field.toLongLong(&ok);
    return ok;
}

// The key may itself contain the field separator. "Option|2" with the text 1=1 becomes
// "Option|2|MT0x^", which the reader sees as three fields; plain attributes give two.
void addPart(QString &record, const QString &key, const QString &value)
{
    record += key;
    record += kFieldSep;
    record += value;
    record += kPartEnd;
}

// Gives an empty wrapper when the cell is null or does not offer the interface, so callers need
// just one isNull check.
KRTCellEditStyleInfo editStyleInfo(KRTDesignCell &cell)
{
    IKRTCellEditStyleInfo *info = nullptr;
    if (cell.isNull() || FAILED(cell->QueryInterface(IID_IKRTCellEditStyleInfo, reinterpret_cast<void **>(&info))) || !info)
        return KRTCellEditStyleInfo();
    KRTCellEditStyleInfo result(info);
    // QueryInterface handed out a reference and the wrapper has taken its own; without this
    // Release the object would leak.
    info->Release();
    return result;
}

} // namespace

// The whole text must be a number: "12" gives 12, while "12abc", "1.5", an empty text and a value
// beyond 64 bits give 0.
qint64 krt::designTextNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? value : 0;
}

QString krt::designColumnTitle(int column)
{
    if (column <= 0)
        return QString(QChar(char16_t(64 + column)));
    QString text;
    // There is no zero digit in this numbering, hence the n - 1 in both places. Column 28: 27 % 26
    // = 1 gives B, then n = 27 / 26 = 1 gives A, so "AB". Column 26: 25 gives Z and n becomes 0,
    // so the loop ends with "Z".
    for (long long n = column; n > 0; n = (n - 1) / 26)
        text.prepend(QChar(char16_t(u'A' + (n - 1) % 26)));
    return text;
}

// Empty and unreadable texts part ways here: for a bottom margin "" gives 2 but "abc" gives 0. An
// item without a case leaves the format untouched.
void evaluateFormatItem(KRTCellFormat format, KRTFormatType item, const QString &text)
{
    if (format.isNull())
        return;
    const bool empty = text.isEmpty();
    switch (item) {
    case ftAllowRePrint: format.setAllowRePrint(empty ? false : textFlag(text)); break;
    case ftAllowSplitValue: format.setAllowSplitValue(empty ? true : textFlag(text)); break;
    case ftAntiDiagonalWidth: format.setAntiDiagonalWidth(empty ? 0 : textByte(text)); break;
    case ftBackColor: format.setBackColor(empty ? 0xFFFFFFFFu : textColour(text)); break;
    // Only the concrete value is left alone: applyCellRecordText still stores the expression of
    // this item.
    case ftBackImageOpacity: break;
    case ftBackImageStyle: format.setBackImageStyle(KRTPictureStyle(empty ? 0 : textInt(text))); break;
    case ftBottomLineWidth: format.setBottomLineWidth(empty ? 1 : textByte(text)); break;
    case ftBottomMargin: format.setBottomMargin(empty ? 2 : textByte(text)); break;
    case ftCellStyle: format.setCellStyle(KRTCellStyle(empty ? 0 : textInt(text))); break;
    case ftDiagonalWidth: format.setDiagonalWidth(empty ? 0 : textByte(text)); break;
    case ftFontColor: format.setFontColor(empty ? 0xFF000000u : textColour(text)); break;
    case ftFontIsBold: format.setFontIsBold(!empty && textFlag(text)); break;
    case ftFontIsItalic: format.setFontIsItalic(!empty && textFlag(text)); break;
    case ftFontIsStrikeOut: format.setFontIsStrikeOut(!empty && textFlag(text)); break;
    case ftFontIsUnderLine: format.setFontIsUnderLine(!empty && textFlag(text)); break;
    case ftFontName: format.setFontName(empty ? QStringLiteral("宋体") : textValue(text)); break;
    case ftFontSize: format.setFontSize(empty ? 9 : textInt(text)); break;
    // Needs no separate default, as an empty text passes through textValue unchanged.
    case ftFormatString: format.setFormatString(textValue(text)); break;
    case ftHandleSymbol: format.setHandleSymbol(!empty && textFlag(text)); break;
    case ftHorzAlignment: format.setHorzAlignment(KRTHorzAlignment(empty ? 0 : textInt(text))); break;
    case ftImageStyle: format.setImageStyle(KRTPictureStyle(empty ? 0 : textInt(text))); break;
    case ftLeftLineWidth: format.setLeftLineWidth(empty ? 1 : textByte(text)); break;
    case ftLeftMargin: format.setLeftMargin(empty ? 2 : textByte(text)); break;
    case ftRightLineWidth: format.setRightLineWidth(empty ? 1 : textByte(text)); break;
    case ftRightMargin: format.setRightMargin(empty ? 2 : textByte(text)); break;
    case ftTopLineWidth: format.setTopLineWidth(empty ? 1 : textByte(text)); break;
    case ftTopMargin: format.setTopMargin(empty ? 2 : textByte(text)); break;
    case ftVertAlignment: format.setVertAlignment(KRTVertAlignment(empty ? 0 : textInt(text))); break;
    }
}

// Items without an expression are evaluated too, so this overwrites the format: whatever had been
// set directly falls back to the item's default.
void evaluateFormatItems(KRTCellFormat format, KRTCellExprFormat exprFormat)
{
    if (format.isNull() || exprFormat.isNull())
        return;
    for (int item = 0; item < kFormatItems; ++item)
        evaluateFormatItem(format, KRTFormatType(item), exprFormat.expr(KRTFormatType(item)));
}

void evaluateOptionItem(KRTCellOption option, KRTCellOptionType item, const QString &text)
{
    if (option.isNull())
        return;
    const bool empty = text.isEmpty();
    switch (item) {
    case cotBreakAfterRow: option.setBreakAfterRow(!empty && textFlag(text)); break;
    case cotBreakAfterCol: option.setBreakAfterCol(!empty && textFlag(text)); break;
    // The three visibility items default to true, so the test is "empty or", where the other flags
    // use "not empty and". Swapping the two would hide cells that have no expression.
    case cotVisible: option.setCellVisible(empty || textFlag(text)); break;
    case cotRowVisible: option.setRowVisible(empty || textFlag(text)); break;
    case cotColVisible: option.setColVisible(empty || textFlag(text)); break;
    case cotLeastExtendCount:
        // This option is stored as text, so the number is normalised on the way: "007" becomes
        // "7", "abc" becomes "0" and an empty text "1".
        option.setLeastExtendCount(empty ? QStringLiteral("1") : QString::number(krt::designTextNumber(text)));
        break;
    case cotCanSort: option.setCanSort(!empty && textFlag(text)); break;
    case cotContentMergeDirection:
        option.setContentMergeDirection(KRTContentMergeDirection(empty ? 0 : textInt(text)));
        break;
    }
}

// As with the formats, an option without an expression is reset to its default, not skipped.
void evaluateOptionItems(KRTCellOption option, KRTCellExprOption exprOption)
{
    if (option.isNull() || exprOption.isNull())
        return;
    for (int item = 0; item < kOptionItems; ++item)
        evaluateOptionItem(option, KRTCellOptionType(item), exprOption.expr(KRTCellOptionType(item)));
}

// The parts are applied later in the order they are written here. A null cell gives an empty text,
// which the line records of the delete commands rely on to keep their positions.
QString cellRecordText(KRTDesignCell cell)
{
    if (cell.isNull())
        return QString();
    QString record;
    // Written even when empty, unlike the optional texts further down, so restoring also clears a
    // value the target cell may have.
    addPart(record, QStringLiteral("valueExpr"), toBase64(cell.valueExpr()));
    addPart(record, QStringLiteral("displayValueExpr"), toBase64(cell.displayValueExpr()));
    addPart(record, QStringLiteral("backImage"), toBase64(cell.backImage()));
    addPart(record, QStringLiteral("designDataType"), QString::number(cell.designDataType()));
    addPart(record, QStringLiteral("extendType"), QString::number(cell.extendType()));
    addPart(record, QStringLiteral("designExtendType"), QString::number(cell.designExtendType()));
    addPart(record, QStringLiteral("editStyle"), QString::number(cell.editStyle()));
    addPart(record, QStringLiteral("Merged"), cell.isMerged() ? QStringLiteral("1") : QStringLiteral("0"));
    addPart(record, QStringLiteral("dataType"), QString::number(cell.dataType()));
    addPart(record, QStringLiteral("colSpan"), QString::number(cell.colSpan()));
    addPart(record, QStringLiteral("rowSpan"), QString::number(cell.rowSpan()));
    if (KRTCellExprOption options = cell.exprOption(); !options.isNull())
        for (int item = 0; item < kOptionItems; ++item) {
            const QString expr = options.expr(KRTCellOptionType(item));
            // Empty expressions are left out, so restoring does not reset them: the target keeps
            // what it has for those items. Deleted lines are restored into newly inserted ones.
            if (!expr.isEmpty())
                addPart(record, QStringLiteral("Option|") + QString::number(item), toBase64(expr));
        }
    if (KRTCellExprFormat formats = cell.exprFormat(); !formats.isNull())
        for (int item = 0; item < kFormatItems; ++item) {
            const QString expr = formats.expr(KRTFormatType(item));
            if (!expr.isEmpty())
                addPart(record, QStringLiteral("Format|") + QString::number(item), toBase64(expr));
        }
    // What a restored cell would otherwise lose: masters, edit-style details and extended
    // properties, each written only when set.
    const auto optionalText = [&](const char *key, const QString &value) {
        // The same holds for these texts: a missing part means "leave as is", not "clear".
        if (!value.isEmpty())
            addPart(record, QLatin1String(key), toBase64(value));
    };
    optionalText("designLeftMasterCell", cell.designLeftMasterCell());
    optionalText("designTopMasterCell", cell.designTopMasterCell());
    optionalText("dropDownValueExpr", cell.dropDownValueExpr());
    optionalText("dropDownDisplayExpr", cell.dropDownDisplayExpr());
    if (KRTCellEditStyleInfo info = editStyleInfo(cell); !info.isNull()) {
        optionalText("savedTable", info.savedTable());
        optionalText("savedField", info.savedField());
    }
    if (KRTExtPropDefs props = cell.extPropDefs(); !props.isNull())
        for (int i = 0, n = props.count(); i < n; ++i) {
            KRTExtPropDef prop = props.items(i);
            // The code is encoded as well as the value, since a property code containing a
            // separator would otherwise split the part wrongly.
            if (!prop.isNull())
                addPart(record, QStringLiteral("extProp|") + toBase64(prop.code()), toBase64(prop.value()));
        }
    return record;
}

// Works part by part, so damage in one does not cost the rest. The wrapper is a copy that shares
// the object, so the setters act on the caller's cell.
void applyCellRecordText(KRTDesignCell cell, const QString &text)
{
    if (cell.isNull() || text.isEmpty())
        return;
    const QStringList parts = text.split(kPartEnd, Qt::KeepEmptyParts);
    // Any of these four may be null. The expression wrappers are tested before use below, and the
    // concrete ones inside the evaluate functions.
    KRTCellExprOption exprOption = cell.exprOption();
    KRTCellExprFormat exprFormat = cell.exprFormat();
    KRTCellOption option = cell.option();
    KRTCellFormat format = cell.format();
    bool propsCleared = false;
    for (const QString &part : parts) {
        // The text ends with a separator, so the split yields one empty last part even for a
        // well-formed record.
        if (part.isEmpty())
            continue;
        // A non-empty part yields at least one field, so at(0) is valid. The reference key points
        // into f and must not outlive it.
        const QStringList f = part.split(kFieldSep, Qt::KeepEmptyParts);
        const QString &key = f.at(0);
        const QString second = f.size() > 1 ? f.at(1) : QString();
        const QString third = f.size() > 2 ? f.at(2) : QString();
        qint64 number = 0;
        QString decoded;
        // The engine refuses some values (a master that would make a cycle, an address that is
        // none); such a part is skipped and the others still apply.
        try {
            if (key == QLatin1String("Format") || key == QLatin1String("Option")) {
                if (f.size() != 3 || !strictNumber(second, number) || !fromBase64(third, decoded))
                    continue;
                // The range is checked before the number is cast to the enum: "Format|28|..." is
                // well formed but skipped.
                if (key == QLatin1String("Format") && number >= 0 && number < kFormatItems && !exprFormat.isNull()) {
                    // The expression is stored first. If that raises, the concrete item is not
                    // evaluated and keeps its old value.
                    exprFormat.setExpr(KRTFormatType(number), decoded);
                    evaluateFormatItem(format, KRTFormatType(number), decoded);
                } else if (key == QLatin1String("Option") && number >= 0 && number < kOptionItems && !exprOption.isNull()) {
                    exprOption.setExpr(KRTCellOptionType(number), decoded);
                    evaluateOptionItem(option, KRTCellOptionType(number), decoded);
                }
            } else if (key == QLatin1String("extProp")) {
                QString value;
                // Code and value are both decoded before the list is touched, so a malformed entry
                // cannot clear the existing properties. A record with no such entry leaves them in
                // place.
                if (f.size() != 3 || !fromBase64(second, decoded) || !fromBase64(third, value))
                    continue;
                KRTExtPropDefs props = cell.extPropDefs();
                if (props.isNull())
                    continue;
                // The record holds the whole list: the first entry replaces what the cell had.
                if (!propsCleared) {
                    props.clear();
                    propsCleared = true;
                }
                KRTExtPropDef prop = props.insert(-1);
                if (!prop.isNull()) {
                    prop.setCode(decoded);
                    prop.setValue(value);
                }
            } else if (f.size() != 2) {
                continue;
            } else if (key == QLatin1String("valueExpr") || key == QLatin1String("displayValueExpr") ||
                       key == QLatin1String("backImage") || key == QLatin1String("designLeftMasterCell") ||
                       key == QLatin1String("designTopMasterCell") || key == QLatin1String("dropDownValueExpr") ||
                       key == QLatin1String("dropDownDisplayExpr") || key == QLatin1String("savedTable") ||
                       key == QLatin1String("savedField")) {
                // Decoding once for all text keys keeps a bad value away from every setter below.
                // The keys that reach the last branch are savedTable and savedField, which need
                // the edit-style interface and are dropped without it.
                if (!fromBase64(second, decoded))
                    continue;
                if (key == QLatin1String("valueExpr"))
                    cell.setValueExpr(decoded);
                else if (key == QLatin1String("displayValueExpr"))
                    cell.setDisplayValueExpr(decoded);
                else if (key == QLatin1String("backImage"))
                    cell.setBackImage(decoded);
                else if (key == QLatin1String("designLeftMasterCell"))
                    cell.setDesignLeftMasterCell(decoded);
                else if (key == QLatin1String("designTopMasterCell"))
                    cell.setDesignTopMasterCell(decoded);
                else if (key == QLatin1String("dropDownValueExpr"))
                    cell.setDropDownValueExpr(decoded);
                else if (key == QLatin1String("dropDownDisplayExpr"))
                    cell.setDropDownDisplayExpr(decoded);
                else if (KRTCellEditStyleInfo info = editStyleInfo(cell); !info.isNull()) {
                    if (key == QLatin1String("savedTable"))
                        info.setSavedTable(decoded);
                    else
                        info.setSavedField(decoded);
                }
            } else {
                // A number outside 32 bits is skipped here, whereas textInt would clamp it: a
                // record should restore the exact value or nothing.
                if (!strictNumber(second, number) || number < std::numeric_limits<int32_t>::min() ||
                    number > std::numeric_limits<int32_t>::max())
                    continue;
                const int32_t n = int32_t(number);
                if (key == QLatin1String("rowSpan")) {
                    // A span counts the cell itself, so 0 and negative values are ignored.
                    if (n >= 1)
                        cell.setRowSpan(n);
                } else if (key == QLatin1String("colSpan")) {
                    if (n >= 1)
                        cell.setColSpan(n);
                } else if (key == QLatin1String("dataType"))
                    cell.setDataType(KRTDataType(n));
                else if (key == QLatin1String("designDataType"))
                    cell.setDesignDataType(KRTDataType(n));
                else if (key == QLatin1String("designExtendType"))
                    cell.setDesignExtendType(KRTExtendType(n));
                else if (key == QLatin1String("extendType"))
                    cell.setExtendType(KRTExtendType(n));
                else if (key == QLatin1String("editStyle"))
                    cell.setEditStyle(KRTCellEditStyle(n));
                else if (key == QLatin1String("Merged"))
                    cell.setIsMerged(n != 0);
            }
        } catch (const KVNException &) {
        }
    }
}
