/*
 * Builds the report option window and moves values between an option list and the controls.
 * loadOptions() keeps the list and fills the controls; edits stay in the controls until submit()
 * writes them back, so cancel or Escape leaves the list unchanged. For combo and spin boxes,
 * m_loaded remembers what was shown and what was stored, which lets submit() return a number the
 * control could not show. Slots enable or disable dependent controls, and loading and defaults
 * also call them directly, because a check box signals only a real change.
 */
#include "krtoptionswidget.h"

#include "kvncommon/kvncommonfuncs.h"
#include "kvnwidget/kvnpickers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// An index into the line width boxes, not a width: writeCombo() stores the index itself, so the
// option becomes 2.
const int kDefaultLineWidthEntry = 2;

QColor colourOfStored(int stored)
{
    return QColor(QRgb(turnRgb(quint32(stored))));
}

// Applies the same turnRgb() as colourOfStored(), so a colour survives load and store only while
// that function undoes itself.
int storedOfColour(const QColor &colour)
{
    return int(turnRgb(quint32(colour.rgb())));
}

} // namespace

KRTOptionsWidget::KRTOptionsWidget(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    build();
}

KRTOptionsWidget::~KRTOptionsWidget() = default;

void KRTOptionsWidget::build()
{
    setWindowTitle(tr("report option"));
    setWindowFlags((windowFlags() | Qt::Dialog) & ~Qt::WindowContextHelpButtonHint);
    // The three columns take 248 + 210 + 245 = 703 of the 740 pixels, which leaves 37 for margins
    // and spacing.
    setFixedSize(740, 470);
    // The group widths are fixed; a compact font keeps their captions whole.
    QFont compact = font();
    compact.setPointSizeF(qMin(compact.pointSizeF(), 8.0));
    setFont(compact);

    auto *switchGroup = new QGroupBox(tr("option switch"), this);
    switchGroup->setFixedWidth(248);
    auto *switchLayout = new QVBoxLayout(switchGroup);
    // QT_TR_NOOP only marks a caption for translation; the lookup happens in tr(s.caption) below.
    // Load, submit and defaults walk m_switches, so a new switch needs just a row here.
    const struct {
        const char *caption;
        KRTOptionType item;
        bool byDefault;
    } shown[] = {
        {QT_TR_NOOP("fill remaining page with blank line"), otFullPaper, false},
        {QT_TR_NOOP("black and white print"), otPrintBlack, false},
        {QT_TR_NOOP("allow null formatting"), otAllowNullFormat, false},
        {QT_TR_NOOP("value zero output null"), otZeroAsEmptyText, false},
        {QT_TR_NOOP("auto calc primary table record"), otAutoCalcMasterRecord, false},
        {QT_TR_NOOP("print as tree structure"), otPrintTree, true},
        {QT_TR_NOOP("digital automatic line"), otNumericAutoWrap, false},
        {QT_TR_NOOP("rank can drag when preview"), otCanColRowSizing, false},
        {QT_TR_NOOP("monospaced font optimization"), otDrawTextOptimize, true},
    };
    for (const auto &s : shown) {
        auto *box = new QCheckBox(tr(s.caption), switchGroup);
        switchLayout->addWidget(box);
        m_switches.append({box, s.item, s.byDefault});
    }
    switchLayout->addStretch(1);

    auto *borderGroup = new QGroupBox(tr("border"), this);
    borderGroup->setFixedWidth(210);
    auto *borderLayout = new QVBoxLayout(borderGroup);
    auto *colourRow = new QHBoxLayout;
    colourRow->addWidget(new QLabel(tr("color:"), borderGroup));
    m_colour = new KColorList(borderGroup);
    m_colour->setFixedSize(100, 22);
    colourRow->addWidget(m_colour);
    colourRow->addStretch(1);
    borderLayout->addLayout(colourRow);
    m_sameWidth = new QCheckBox(tr("same border line width"), borderGroup);
    borderLayout->addWidget(m_sameWidth);
    // box refers to the member pointer, so the call itself sets m_left and the others. The left
    // row passes no label address because its caption is never disabled.
    auto widthRow = [&](const QString &caption, KVNLineWidthComboBox *&box, QLabel **label) {
        auto *row = new QHBoxLayout;
        auto *l = new QLabel(caption, borderGroup);
        box = new KVNLineWidthComboBox(borderGroup);
        box->setFixedSize(88, 22);
        row->addWidget(l);
        row->addStretch(1);
        row->addWidget(box);
        borderLayout->addLayout(row);
        if (label)
            *label = l;
    };
    widthRow(tr("left line width:"), m_left, nullptr);
    widthRow(tr("right line width:"), m_right, &m_rightLabel);
    widthRow(tr("top line width:"), m_top, &m_topLabel);
    widthRow(tr("bottom line width:"), m_bottom, &m_bottomLabel);
    borderLayout->addStretch(1);

    auto *pageEndGroup = new QGroupBox(tr("handle with page end space"), this);
    pageEndGroup->setFixedWidth(245);
    auto *pageEndLayout = new QVBoxLayout(pageEndGroup);
    m_pageEnd = new QComboBox(pageEndGroup);
    m_pageEnd->addItems({tr("no handle"), tr("merge to end"), tr("equal distribution"), tr("prorate distribution")});
    pageEndLayout->addWidget(m_pageEnd);

    auto *columnsGroup = new QGroupBox(tr("more columns print"), this);
    columnsGroup->setFixedWidth(245);
    auto *columnsLayout = new QVBoxLayout(columnsGroup);
    m_multiColumns = new QCheckBox(tr("use more columns print"), columnsGroup);
    columnsLayout->addWidget(m_multiColumns);
    auto *spaceRow = new QHBoxLayout;
    spaceRow->addWidget(new QLabel(tr("column distance(0.1mm):"), columnsGroup));
    m_columnSpace = new QSpinBox(columnsGroup);
    m_columnSpace->setEnabled(false);
    spaceRow->addWidget(m_columnSpace);
    columnsLayout->addLayout(spaceRow);

    auto *fitGroup = new QGroupBox(tr("col width self-adapt to page width"), this);
    fitGroup->setFixedWidth(245);
    auto *fitLayout = new QVBoxLayout(fitGroup);
    auto *fitRow = new QHBoxLayout;
    fitRow->addWidget(new QLabel(tr("self-adapt to"), fitGroup));
    // No range is set, so Qt's default of 0 to 99 applies here and to the column distance;
    // setSpinFromItem() works with these limits.
    m_pageCount = new QSpinBox(fitGroup);
    fitRow->addWidget(m_pageCount);
    fitRow->addWidget(new QLabel(tr("page"), fitGroup));
    fitLayout->addLayout(fitRow);
    m_lastPageOnly = new QCheckBox(tr("only last page width self-adaption"), fitGroup);
    fitLayout->addWidget(m_lastPageOnly);

    // Never shown: they carry options the form has no caption for.
    const struct {
        KRTOptionType item;
        bool byDefault;
    } hidden[] = {{otCellAutoFit, true}, {otHorzDivide, true}, {otEnableNullCellData, false}};
    // These boxes are in no layout, but through m_switches they still take part in load, submit
    // and defaults.
    for (const auto &h : hidden) {
        auto *box = new QCheckBox(this);
        box->hide();
        m_switches.append({box, h.item, h.byDefault});
    }

    auto *rightColumn = new QVBoxLayout;
    rightColumn->addWidget(pageEndGroup);
    rightColumn->addWidget(columnsGroup);
    rightColumn->addWidget(fitGroup);
    rightColumn->addStretch(1);
    auto *top = new QHBoxLayout;
    top->addWidget(switchGroup);
    top->addWidget(borderGroup);
    top->addLayout(rightColumn);

    auto *defaults = new QPushButton(tr("default(D)"), this);
    auto *ok = new QPushButton(tr("ok"), this);
    auto *cancel = new QPushButton(tr("cancel"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);

    connect(m_multiColumns, &QCheckBox::stateChanged, this, &KRTOptionsWidget::useMultiColumnPrint);
    connect(m_lastPageOnly, &QCheckBox::stateChanged, this, &KRTOptionsWidget::adjustToPageWidth);
    connect(m_sameWidth, &QCheckBox::stateChanged, this, &KRTOptionsWidget::doSameBorderLineWidth);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(defaults, &QPushButton::clicked, this, &KRTOptionsWidget::doDefault);
    connect(ok, &QPushButton::clicked, this, &KRTOptionsWidget::submit);
}

// Shows a stored number as the entry with that index. A number without an entry shows entry 0, and
// m_loaded keeps both: with four entries, 7 is recorded as {0, 7} for writeCombo().
void KRTOptionsWidget::setComboFromItem(QComboBox *box, KRTOptionType item)
{
    const int stored = m_options.items(item).asInteger();
    const int shown = stored >= 0 && stored < box->count() ? stored : 0;
    box->setCurrentIndex(shown);
    m_loaded.insert(box, {shown, stored});
}

// A number outside the range shows the minimum, not the nearest limit that setValue() alone would
// give: with 0 to 99, 250 shows 0 and is recorded as {0, 250}.
void KRTOptionsWidget::setSpinFromItem(QSpinBox *box, KRTOptionType item)
{
    const int stored = m_options.items(item).asInteger();
    const int shown = stored >= box->minimum() && stored <= box->maximum() ? stored : box->minimum();
    box->setValue(shown);
    m_loaded.insert(box, {shown, stored});
}

// Takes over the list and refreshes the controls from it. With a null list the controls keep their
// content, but a later submit() then writes nothing.
void KRTOptionsWidget::loadOptions(KRTOptions options)
{
    m_options = options;
    m_loaded.clear();
    if (!m_options)
        return;
    for (const Switch &s : qAsConst(m_switches))
        s.box->setChecked(m_options.items(s.item).asBoolean());
    m_colour->selectColor(colourOfStored(m_options.items(otBodyLineColor).asInteger()));

    // The single-width mode is not stored; it is derived from the four values. Widths 1, 1, 1, 1
    // tick the box, while 1, 1, 2, 1 leave it unticked.
    const int left = m_options.items(otBodyLeftLineWidth).asInteger();
    const bool same = left == m_options.items(otBodyRightLineWidth).asInteger()
        && left == m_options.items(otBodyTopLineWidth).asInteger()
        && left == m_options.items(otBodyBottomLineWidth).asInteger();
    m_sameWidth->setChecked(same);
    doSameBorderLineWidth();
    setComboFromItem(m_left, otBodyLeftLineWidth);
    setComboFromItem(m_right, same ? otBodyLeftLineWidth : otBodyRightLineWidth);
    setComboFromItem(m_top, same ? otBodyLeftLineWidth : otBodyTopLineWidth);
    setComboFromItem(m_bottom, same ? otBodyLeftLineWidth : otBodyBottomLineWidth);

    setComboFromItem(m_pageEnd, otRemainSpaceType);
    m_multiColumns->setChecked(m_options.items(otMultiColumns).asBoolean());
    useMultiColumnPrint();
    setSpinFromItem(m_columnSpace, otColumnSpace);
    setSpinFromItem(m_pageCount, otAutoFitToPage);
    m_lastPageOnly->setChecked(m_options.items(otAutoFitLastPage).asBoolean());
    adjustToPageWidth();
}

// Writes the stored number back while the box shows the entry it was loaded with, else the index.
// After {0, 7}, entry 2 gives 2 and entry 0 gives 7, even if the user moved away and came back,
// since only the index is compared.
void KRTOptionsWidget::writeCombo(QComboBox *box, KRTOptionType item)
{
    int value = box->currentIndex();
    const auto loaded = m_loaded.find(box);
    if (loaded != m_loaded.end() && loaded->first == value)
        value = loaded->second;
    m_options.items(item).setAsInteger(value);
}

// Same rule as writeCombo(): after {0, 250}, a box still at 0 writes 250 and one set to 30 writes
// 30.
void KRTOptionsWidget::writeSpin(QSpinBox *box, KRTOptionType item)
{
    int value = box->value();
    const auto loaded = m_loaded.find(box);
    if (loaded != m_loaded.end() && loaded->first == value)
        value = loaded->second;
    m_options.items(item).setAsInteger(value);
}

// Copies the controls into the list and closes. m_submitted is set even without a list, so
// doSubmitted() tells that ok was pressed, not that something was written.
void KRTOptionsWidget::submit()
{
    m_submitted = true;
    if (m_options) {
        for (const Switch &s : qAsConst(m_switches))
            m_options.items(s.item).setAsBoolean(s.box->isChecked());
        m_options.items(otBodyLineColor).setAsInteger(storedOfColour(m_colour->currentColor()));
        const bool same = m_sameWidth->isChecked();
        writeCombo(m_left, otBodyLeftLineWidth);
        // In single-width mode the left box stands in for the other three, whose own entries may
        // differ. Its m_loaded pair applies too, so an unlisted left width reaches all four sides.
        writeCombo(same ? m_left : m_right, otBodyRightLineWidth);
        writeCombo(same ? m_left : m_top, otBodyTopLineWidth);
        writeCombo(same ? m_left : m_bottom, otBodyBottomLineWidth);
        writeCombo(m_pageEnd, otRemainSpaceType);
        m_options.items(otMultiColumns).setAsBoolean(m_multiColumns->isChecked());
        writeSpin(m_columnSpace, otColumnSpace);
        m_options.items(otAutoFitLastPage).setAsBoolean(m_lastPageOnly->isChecked());
        writeSpin(m_pageCount, otAutoFitToPage);
    }
    close();
}

// Changes the controls only; the list follows when submit() runs. Clearing m_loaded matters for a
// stored 7 shown as entry 0: ok now writes 0, where the old pair would have given 7 back.
void KRTOptionsWidget::doDefault()
{
    for (const Switch &s : qAsConst(m_switches))
        s.box->setChecked(s.byDefault);
    m_colour->setCurrentIndex(0);
    m_sameWidth->setChecked(true);
    for (KVNLineWidthComboBox *box : {m_left, m_right, m_top, m_bottom})
        box->setCurrentIndex(kDefaultLineWidthEntry);
    m_pageEnd->setCurrentIndex(0);
    m_multiColumns->setChecked(false);
    m_columnSpace->setValue(0);
    m_pageCount->setValue(0);
    m_lastPageOnly->setChecked(false);
    // The defaults are chosen values: they go back even where a stored value was unknown.
    m_loaded.clear();
    useMultiColumnPrint();
    adjustToPageWidth();
    doSameBorderLineWidth();
}

void KRTOptionsWidget::useMultiColumnPrint()
{
    m_columnSpace->setEnabled(m_multiColumns->isChecked());
}

// Works the other way round from the column box: ticking locks the page count. The number stays in
// the box and submit() still writes it.
void KRTOptionsWidget::adjustToPageWidth()
{
    m_pageCount->setEnabled(!m_lastPageOnly->isChecked());
}

// Ticking locks the right, top and bottom rows but keeps their entries, so unticking brings the
// separate widths back.
void KRTOptionsWidget::doSameBorderLineWidth()
{
    const bool each = !m_sameWidth->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(m_rightLabel), static_cast<QWidget *>(m_right),
                       static_cast<QWidget *>(m_topLabel), static_cast<QWidget *>(m_top),
                       static_cast<QWidget *>(m_bottomLabel), static_cast<QWidget *>(m_bottom)})
        w->setEnabled(each);
}

// Gets the keys that the focused child did not accept. A plain QWidget window, unlike a QDialog,
// does not close on Escape by itself, hence the explicit case.
void KRTOptionsWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_D)
        doDefault();
    else if (event->key() == Qt::Key_Escape)
        close();
    QWidget::keyPressEvent(event);
}
