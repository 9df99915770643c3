/*
 * Edits how one measure is displayed, working on the measure that KUVMgr::curConfigMeasure returns
 * for the classify code. The constructor builds and connects the widgets, then loadData fills
 * them, so filling the unit list already runs unitChanged, which fills roundings, symbols and
 * switches for that unit. Most choices stay in the widgets until done() accepts them; a symbol
 * choice goes into the model at once through unitSystemChanged. On acceptance done() checks the
 * increment, writes the unit and its settings, formats the measure's example value again and tells
 * KUVMgr that the settings changed.
 */
#include "kuvunitconfigdlg.h"

#include "kuvdigitgroup.h"
#include "kuvfuncmgr.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kvncommon/kvncommonfuncs.h"
#include "uiextends/korvanbasicwidgets.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace KUV {

namespace {

QString kuvText(const char *text) { return QCoreApplication::translate("KUV", text); }

// The model's own names serve as translation keys, hence the UTF-8 round trip. A name without a
// translation comes back unchanged and is shown as it is.
QString itemText(const QString &text)
{
    return QCoreApplication::translate("KUVUnitConfigDlg", text.toUtf8().constData());
}

bool isDecimalDigit(QChar c)
{
    if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    // ASCII digits were answered above, so this covers other scripts, such as the Arabic-Indic
    // three (U+0663).
    return c.unicode() > 127 && c.category() == QChar::Number_DecimalDigit;
}

// The six switches of a unit, in the model's order.
KCheckBoxSetting *switchOf(const KUnit *unit, int which)
{
    // This order must match the boxes[] arrays in refreshCheckBoxState and done(), which pair box
    // i with switch i. The result is non-const although the unit is const, because done() writes
    // through it.
    switch (which) {
    case 0: return unit->getUseProjectSetting();
    case 1: return unit->getSuppressTrail0();
    case 2: return unit->getSuppress0Feet();
    case 3: return unit->getShowPlusForPosValue();
    case 4: return unit->getUseDigitGroup();
    default: return unit->getSuppressSpace();
    }
}

bool hasDigit(const QString &text)
{
    for (const QChar c : text) {
        if (isDecimalDigit(c))
            return true;
    }
    return false;
}

// Digits of any script as ASCII, so that the number reads.
QString asciiDigits(const QString &text)
{
    QString ascii;
    // U+0663 has digit value 3 and becomes '3'; signs, points and other characters pass through
    // untouched.
    for (const QChar c : text)
        ascii += isDecimalDigit(c) ? QChar(QLatin1Char(char('0' + c.digitValue()))) : c;
    return ascii;
}

} // namespace

KUVUnitConfigDlg::KUVUnitConfigDlg(int unitSystemIndex, int classifyCode, QString title, QWidget *parent)
    : KorvanFrame(parent, QString())
    , m_unitSystemIndex(unitSystemIndex)
    , m_classifyCode(classifyCode)
{
    setWindowTitle(title + QLatin1Char(' ') + QCoreApplication::translate("UnitMgrDlg", "Format"));
    setMinimumSize(300, 300);
    // The widgets must exist and be connected before loadData, which relies on the combo signals
    // to fill the dependent lists.
    createWidgets();
    loadData();
}

KUVUnitConfigDlg::~KUVUnitConfigDlg() = default;

void KUVUnitConfigDlg::createWidgets()
{
    setMoveResizeEnabled(false);
    setWindowFlags(Qt::WindowFlags(0x08000000));

    auto *grid = new QGridLayout(this);
    m_useProjectSettingChk = new KorvanCheckBox(kuvText("Use Project Setting"), this);
    grid->addWidget(m_useProjectSettingChk, 0, 0, 1, 5);

    m_unitsLabel = new QLabel(kuvText("Units:"), this);
    m_unitsCmb = new KorvanComboBox(this);
    grid->addWidget(m_unitsLabel, 1, 0);
    grid->addWidget(m_unitsCmb, 1, 1, 1, 9);

    auto *rounding = new QWidget(this);
    auto *roundingGrid = new QGridLayout(rounding);
    roundingGrid->setContentsMargins(0, 0, 0, 0);
    m_roundingLabel = new QLabel(kuvText("Rounding:"), rounding);
    m_incrementLabel = new QLabel(kuvText("Rounding Increment:"), rounding);
    m_roundingCmb = new KorvanComboBox(rounding);
    // Created without a parent; adding it to the layout below makes the rounding widget its parent
    // and owner.
    m_incrementEdit = new KorvanLineEdit;
    roundingGrid->addWidget(m_roundingLabel, 0, 0, 1, 5);
    roundingGrid->addWidget(m_incrementLabel, 0, 5, 1, 5);
    roundingGrid->addWidget(m_roundingCmb, 1, 0, 1, 5);
    roundingGrid->addWidget(m_incrementEdit, 1, 5, 1, 5);
    grid->addWidget(rounding, 2, 0, 1, 10);

    auto *symbol = new QWidget(this);
    auto *symbolGrid = new QGridLayout(symbol);
    symbolGrid->setContentsMargins(0, 0, 0, 0);
    m_unitSymbolLabel = new QLabel(kuvText("Unit Symbol:"), symbol);
    m_unitSymbolCmb = new KorvanComboBox(symbol);
    symbolGrid->addWidget(m_unitSymbolLabel, 0, 0, 1, 5);
    symbolGrid->addWidget(m_unitSymbolCmb, 1, 0, 1, 10);
    grid->addWidget(symbol, 3, 0, 1, 10);

    m_suppressTrail0Chk = new KorvanCheckBox(kuvText("Suppress trailling 0`s"), this);
    m_suppress0FeetChk = new KorvanCheckBox(kuvText("Suppress 0 feet"), this);
    m_showPlusChk = new KorvanCheckBox(kuvText("Show \"+\" for positive values"), this);
    m_useDigitGroupChk = new KorvanCheckBox(kuvText("Use Digit Grouping"), this);
    m_suppressSpaceChk = new KorvanCheckBox(kuvText("Suppress, spaces"), this);
    grid->addWidget(m_suppressTrail0Chk, 4, 0, 1, 6);
    grid->addWidget(m_suppress0FeetChk, 5, 0, 1, 6);
    grid->addWidget(m_showPlusChk, 6, 0, 1, 6);
    grid->addWidget(m_useDigitGroupChk, 7, 0, 1, 6);
    grid->addWidget(m_suppressSpaceChk, 8, 0, 1, 6);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    auto *buttons = new KorvanDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    buttonRow->addWidget(buttons);
    grid->addLayout(buttonRow, 11, 0, 1, 10);
    // QDialog's accept and reject go through the virtual done(), so the checks and writes belong
    // there and not in a button slot.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(m_unitsCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &KUVUnitConfigDlg::unitChanged);
    connect(m_roundingCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitConfigDlg::roundingChanged);
    connect(m_unitSymbolCmb, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KUVUnitConfigDlg::unitSystemChanged);
}

void KUVUnitConfigDlg::loadData()
{
    // m_measure has to be set before the lists are filled, because the slots triggered by the
    // filling read it.
    m_measure = KUVMgr::curConfigMeasure(m_classifyCode);
    refreshUnitsChkData();
    refreshRoundingchkData(-1);
    if (!m_measure)
        return;
    refreshUnitSystemchkData(m_measure->getCurUnitIndex());
    const KUnit *unit = m_measure->getCurUnit();
    const KRound *round = unit ? unit->getCurRound() : nullptr;
    // The initial text has to be set here: roundingChanged writes the field just for a read-only
    // rounding, so an editable increment would otherwise start empty.
    m_incrementEdit->setReadOnly(!(round && round->incrementCanEdit));
    m_incrementEdit->setText(round && round->incrementCanVisible ? FormatData(round->increment) : QString());
    refreshCheckBoxState();
}

void KUVUnitConfigDlg::refreshUnitsChkData()
{
    m_unitsCmb->clear();
    if (!m_measure)
        return;
    // The caller owns the returned list, which is why it is deleted after the loop.
    QStringList *names = m_measure->getUnitDescriptionArray();
    for (const QString &name : *names)
        m_unitsCmb->addItem(itemText(name));
    delete names;
    m_unitsCmb->setCurrentIndex(m_measure->getCurUnitIndex());
}

void KUVUnitConfigDlg::refreshRoundingchkData(int index)
{
    // A negative index leaves the list as it is. loadData can pass -1 because unitChanged has
    // already filled the roundings.
    if (index < 0 || !m_measure)
        return;
    // Clearing a filled combo reports index -1, which roundingChanged ignores.
    m_roundingCmb->clear();
    const KUnit *unit = m_measure->getUnit(index);
    if (!unit)
        return;
    for (const QString &name : unit->getRoundDescriptionArray())
        m_roundingCmb->addItem(itemText(name));
    m_roundingCmb->setCurrentIndex(unit->getCurRoundIndex());
}

void KUVUnitConfigDlg::refreshUnitSystemchkData(int AUnitIndex)
{
    // Without the block, clearing and refilling would send -1 and then 0 to unitSystemChanged,
    // which would overwrite the unit's stored symbol before it is selected below.
    const bool blocked = m_unitSymbolCmb->blockSignals(true);
    m_unitSymbolCmb->clear();
    const KUnit *unit = m_measure ? m_measure->getUnit(AUnitIndex) : nullptr;
    const QStringList symbols = unit ? unit->getUnitSymbolDescriptionArray() : QStringList();
    if (symbols.isEmpty()) {
        // With no symbols the combo stays empty and disabled, and done() stores -1 as the symbol
        // index.
        m_unitSymbolCmb->setEnabled(false);
    } else {
        for (const QString &name : symbols)
            m_unitSymbolCmb->addItem(itemText(name));
        m_unitSymbolCmb->setEnabled(true);
        m_unitSymbolCmb->setCurrentIndex(unit->getCurUnitSymbolIndex());
    }
    m_unitSymbolCmb->blockSignals(blocked);
}

void KUVUnitConfigDlg::refreshCheckBoxState()
{
    // The unit comes from the combo, not from the measure's current unit, which does not change
    // until done().
    const KUnit *unit = m_measure ? m_measure->getUnit(m_unitsCmb->currentIndex()) : nullptr;
    if (!unit)
        return;
    KorvanCheckBox *boxes[] = {m_useProjectSettingChk, m_suppressTrail0Chk, m_suppress0FeetChk,
                               m_showPlusChk,          m_useDigitGroupChk,  m_suppressSpaceChk};
    for (int i = 0; i < 6; ++i) {
        const KCheckBoxSetting *s = switchOf(unit, i);
        // A switch the unit does not have is shown disabled and unchecked.
        boxes[i]->setEnabled(s && s->enable);
        boxes[i]->setChecked(s && s->checked);
    }
}

void KUVUnitConfigDlg::unitChanged(int index)
{
    if (index == -1)
        return;
    refreshRoundingchkData(index);
    refreshUnitSystemchkData(index);
    refreshCheckBoxState();
}

void KUVUnitConfigDlg::roundingChanged(int index)
{
    if (index == -1 || !m_measure)
        return;
    const KUnit *unit = m_measure->getUnit(m_unitsCmb->currentIndex());
    const KRound *round = unit ? unit->getRound(index) : nullptr;
    m_incrementEdit->setReadOnly(!(round && round->incrementCanEdit));
    // An editable rounding keeps the text already in the field; a read-only one replaces it with
    // its own increment, or with nothing when the increment is hidden.
    if (m_incrementEdit->isReadOnly()) {
        const KRound *selected = unit ? unit->getRound(m_roundingCmb->currentIndex()) : nullptr;
        m_incrementEdit->setText(selected && selected->incrementCanVisible ? FormatData(selected->increment)
                                                                           : QString());
    }
}

void KUVUnitConfigDlg::unitSystemChanged(int index)
{
    if (!m_measure)
        return;
    if (KUnit *unit = m_measure->getUnit(m_unitsCmb->currentIndex()))
        unit->setCurUnitSymbolIndex(index);
}

// The check runs on the text after ReverseFormatData. For "+12.50" the scan skips the sign, counts
// two whole digits and two decimals, and 12.5 passes. "-1" fails because a minus is not a digit.
// Empty text is valid and means no increment.
bool KUVUnitConfigDlg::isValidIncrement(const QString &typed)
{
    if (typed.isEmpty())
        return true;
    const QString text = ReverseFormatData(typed);
    if (text.isEmpty())
        return true;
    int i = text.startsWith(QLatin1Char('+')) ? 1 : 0;
    int whole = 0;
    for (; i < text.size() && text.at(i) != QLatin1Char('.'); ++i) {
        // The count is raised before the comparison, so the sixteenth whole digit is the one
        // refused.
        if (!isDecimalDigit(text.at(i)) || ++whole > 15)
            return false;
    }
    if (i < text.size()) {
        int decimals = 0;
        for (++i; i < text.size(); ++i) {
            if (!isDecimalDigit(text.at(i)) || ++decimals > 12)
                return false;
        }
    }
    // "0.00" holds digits and reads as zero, so it is refused; "." holds none and passes.
    return !hasDigit(text) || asciiDigits(text).toDouble() != 0.0;
}

bool KUVUnitConfigDlg::incrementValid() const
{
    return m_incrementEdit->isReadOnly() || isValidIncrement(m_incrementEdit->text());
}

void KUVUnitConfigDlg::done(int rsltCode)
{
    if (rsltCode != QDialog::Accepted) {
        KorvanFrame::done(rsltCode);
        return;
    }
    // Returning without calling the base keeps the dialog open with the entries intact.
    if (!incrementValid()) {
        showPrompt(kuvText("Invalid input, please input again."), true, nullptr);
        m_incrementEdit->setFocus();
        return;
    }
    if (!m_measure)
        return;
    // The chosen unit is made current first, because the writes below go to the unit that
    // getCurUnit returns.
    m_measure->setCurUnitIndex(m_unitsCmb->currentIndex());
    KUnit *unit = m_measure->getCurUnit();
    if (unit) {
        KorvanCheckBox *boxes[] = {m_useProjectSettingChk, m_suppressTrail0Chk, m_suppress0FeetChk,
                                   m_showPlusChk,          m_useDigitGroupChk,  m_suppressSpaceChk};
        for (int i = 0; i < 6; ++i) {
            if (KCheckBoxSetting *s = switchOf(unit, i)) {
                s->enable = boxes[i]->isEnabled();
                s->checked = boxes[i]->isChecked();
            }
        }
        // The rounding index is set before getCurRound is asked, so that the increment lands in
        // the chosen rounding.
        unit->setCurRoundIndex(m_roundingCmb->currentIndex());
        unit->setCurUnitSymbolIndex(m_unitSymbolCmb->count() ? m_unitSymbolCmb->currentIndex() : -1);
        const QString text = ReverseFormatData(m_incrementEdit->text());
        // A text without a digit ("+", ".") passes the check but holds no step to keep.
        const bool holdsValue = hasDigit(text);
        KRound *round = unit->getCurRound();
        // Empty text clears the stored increment, while "+" or "." leaves the previous one in
        // place.
        if (round && round->incrementCanVisible && (holdsValue || text.isEmpty()))
            round->increment = asciiDigits(text);
        // Text without a digit leaves the precision as it was.
        if (holdsValue)
            unit->setPrecision(asciiDigits(text).toDouble());
    }
    bool ok = false;
    // The example value is text; if it does not read as a number, the display value becomes empty.
    const double example = m_measure->getExampleValue().toDouble(&ok);
    m_measure->setExampleDisplayValue(
        ok ? getKUVFuncMgr()->storeToDisplay(m_classifyCode, example, -1, false, false, false, false, false)
           : QString());
    // Comes after the last write, so the notice goes out with the new settings complete.
    KUVMgr::settingsChanged();
    KorvanFrame::done(QDialog::Accepted);
}

} // namespace KUV
