/*
 * Fills a table with one row per floor from a map, lets the user edit the area column, and fills
 * two drop-down tables with building categories. An edited area cell is judged by one entry rule,
 * then rewritten with three decimals or painted red, and the totals go out as signals. While
 * m_bQuiet is set, cell changes report nothing, so that building, filling and committing rows can
 * report once at the end. Text in an open editor reaches its cell through commitEditor, which
 * floorAreas calls itself; checkAreas reads the cells as they stand. Both pickers share one
 * template, which differs by frame type and looks.
 */
#include "kmxbuildingwidget.h"

#include "kareatext.h"
#include "kmxproframe.h"
#include "kmxsteelwarngdlg.h"
#include "kshellwindows.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"
#include "kvncommon/kvnfigureentry.h"
#include "kvncommon/kvnfiguretext.h"

#include <QDebug>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPixmap>
#include <QSignalBlocker>
#include <QScrollBar>

#include <memory>

namespace {

// A floor's area: a figure the totals add without losing a digit (a floor of 1e20 m2 took every
// other floor out of the total); zero is a figure here, refused only at the next step.
const kfigureentry::Rule kFloorRule = kfigureentry::areaRule(true);

// Cell colour, totals, area texts and the final check judge an entry through this one call, so
// they cannot disagree about which texts count as figures.
kfigureentry::Entry entryOf(const QString &text) { return kfigureentry::read(text, kFloorRule); }

// An empty cell is no entry to refuse yet.
bool isAreaEntry(const QString &text)
{
    // Decides whether the user may leave a cell without a warning. An empty cell may be left here,
    // but checkAreas still stops at it.
    const kfigureentry::Entry entry = entryOf(text);
    return entry.accepted() || entry.fault == kfigureentry::Fault::Empty;
}

// The area a cell holds: an accepted entry. A refused entry ("-500", "1e9", "012") holds none,
// whatever it would read as.
bool heldArea(const QString &text, double *area)
{
    // The output is written on both paths, 0 for an empty or refused text, so floorAreas can
    // ignore the returned flag and still get a defined figure.
    const kfigureentry::Entry entry = entryOf(text);
    *area = entry.accepted() ? entry.value : 0;
    return entry.accepted();
}

const QColor kAreaColour(60, 157, 246);
const QColor kRefusedColour(255, 51, 51);

// The 18px margins at top and bottom hold the two 18px arrow buttons, so change these heights
// together. The floor table and the wide picker both use this style.
const QString kArrowScrollBar = QStringLiteral(
    "QScrollBar:vertical{width: 18px;background: rgb(246,246,246);border: 1px solid rgb(181,181,181);margin: 18px 0px 18px 0px;}"
    "QScrollBar::handle:vertical{background: rgb(220,220,220);min-height: 20px;}"
    "QScrollBar::sub-line:vertical{height: 18px;background: rgb(246,246,246);border: 1px solid rgb(181,181,181);"
    "subcontrol-position: top;subcontrol-origin: margin;}"
    "QScrollBar::add-line:vertical{height: 18px;background: rgb(246,246,246);border: 1px solid rgb(181,181,181);"
    "subcontrol-position: bottom;subcontrol-origin: margin;}"
    "QScrollBar::up-arrow:vertical{border-image: url(:/images/Resources/scolbar-up.png);width: 8px;height: 4px;}"
    "QScrollBar::down-arrow:vertical{border-image: url(:/images/Resources/scolbar-down.png);width: 8px;height: 4px;}");

// Makes a read-only cell; the table takes ownership once the caller passes it to setItem.
QTableWidgetItem *fixedItem(const QString &text, const QSize &hint)
{
    auto *item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setSizeHint(hint);
    item->setBackground(QColor(247, 247, 247));
    item->setForeground(QColor(89, 89, 89));
    // Without flags the cell can be neither selected nor edited, so a selection in the floor table
    // holds area cells alone. The drag fill writes to whatever is selected and depends on this.
    item->setFlags(Qt::NoItemFlags);
    return item;
}

} // namespace

namespace kflows {

QString categoryKeyAt(const QStringList &keys, int n)
{
    for (const QString &key : keys) {
        bool ok = false;
        const int at = key.indexOf(QLatin1Char('-'));
        // The number is compared as a whole, so position 1 does not match "10-x". The ok flag
        // matters for position 0: a key such as "-x" has an empty number, which converts to 0 with
        // ok false.
        if (at >= 0 && key.left(at).toInt(&ok) == n && ok)
            return key;
    }
    return QString();
}

QString categoryName(const QString &key)
{
    const int at = key.indexOf(QLatin1Char('-'));
    // A key without a dash yields an empty name, not the key itself.
    return at < 0 ? QString() : key.mid(at + 1);
}

} // namespace kflows

// ---- KMXBuildingWidget ----

KMXBuildingWidget::KMXBuildingWidget(QWidget *parent) : QTableWidget(parent)
{
    setFixedSize(560, 210);
    // The first build runs before the signals are connected. Later builds run with the slots
    // attached and rely on m_bQuiet to hold the reports back.
    rebuild();
    connect(this, &QTableWidget::itemSelectionChanged, this, &KMXBuildingWidget::slot_itemSelectionChanged,
            Qt::UniqueConnection);
    connect(this, &QTableWidget::itemClicked, this, &KMXBuildingWidget::slot_itemClicked, Qt::UniqueConnection);
    connect(this, &QTableWidget::itemChanged, this, &KMXBuildingWidget::slot_itemChanged, Qt::UniqueConnection);
    connect(this, &QTableWidget::cellEntered, this, &KMXBuildingWidget::slot_cellEntered, Qt::UniqueConnection);
}

KMXBuildingWidget::FloorMap KMXBuildingWidget::floorMapOf(const KFloorFromExtractor &check)
{
    FloorMap floors;
    // The keys run from 0 without gaps, which rebuild needs because it looks up each row by its
    // index.
    for (int i = 0; i < check.m_lstFloors.size(); ++i) {
        const KFloorRecord &f = check.m_lstFloors.at(i);
        // Text that is no number converts to 0 and so also becomes "0.00", as does "0.8"; "1" is
        // kept as it is.
        const QString area = f.m_strArea.toDouble() < 1 ? QStringLiteral("0.00") : f.m_strArea;
        floors.insert(i, {f.m_strName, area, QString::number(f.m_nPos), QString::number(f.m_nID)});
    }
    return floors;
}

void KMXBuildingWidget::setFloorMap(const FloorMap &floors)
{
    // Replaces the floors and drops whatever was typed into the old rows. Edits are not written
    // back to the map, so floorMap() keeps returning the areas set here.
    m_floorMap = floors;
    rebuild();
}

void KMXBuildingWidget::rebuild()
{
    // The earlier value is put back at the end instead of false, so a build inside an already
    // quiet stretch does not end that stretch.
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    // Forgets the last report, so the next cell change is reported even if the new rows happen to
    // give the same totals as the old ones.
    m_bReported = false;
    clear();
    // clear() has just deleted the items, so the remembered pointers must go before anything uses
    // them.
    m_pLastItem = nullptr;
    m_lstSelection.clear();
    verticalHeader()->hide();
    QHeaderView *header = horizontalHeader();
    header->show();
    header->setSectionsClickable(false);
    header->setFixedHeight(30);
    // The area column takes the width the others leave, so the header ends where the columns do,
    // with or without the scroll bar beside the rows.
    header->setStretchLastSection(true);
    header->setStyleSheet(QStringLiteral(
        "QHeaderView::section{font: 9pt;font-family:微软雅黑;background-color: rgb(247,247,247);"
        "border: 1px solid #b5b5b5;color: rgb(89,89,89);}"));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setStyleSheet(kArrowScrollBar);

    setColumnCount(3);
    setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("楼层名称"), QStringLiteral("建筑面积")});
    setRowCount(m_floorMap.size());
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet(QStringLiteral("border:0px;QTableView::item{font: 9pt;font-family:微软雅黑;color: rgb(89, 89, 89);}"));
    for (int k = 0; k < rowCount(); ++k) {
        // A position absent from the map gives an empty list and thus a row with blank name and
        // area. floorOfRow then finds no floor for it, and the row counts in no total.
        const QStringList entry = m_floorMap.value(k);
        // The number shown is the map key plus one; floorOfRow subtracts the one again to find the
        // floor.
        setItem(k, 0, fixedItem(QString::number(k + 1), QSize(60, 30)));
        setItem(k, 1, fixedItem(entry.value(0), QSize(170, 30)));
        auto *area = new QTableWidgetItem(entry.value(1));
        // The look is set before setItem, while the item belongs to no table and cannot raise
        // itemChanged.
        area->setSizeHint(QSize(309, 30));
        area->setBackground(Qt::white);
        area->setForeground(kAreaColour);
        // Once connected, slot_itemChanged runs for this cell and brings the map's text to three
        // decimals.
        setItem(k, 2, area);
        resizeColumnsToContents();
    }
    // Without mouse tracking cellEntered comes only while a button is held, and the cursor would
    // not follow a plain hover.
    setMouseTracking(true);
    m_bQuiet = quiet;
}

void KMXBuildingWidget::setFillCursor()
{
    // A QPixmap needs a running QGuiApplication, so it is loaded on the first call and then kept
    // for every table.
    static const QPixmap plus(QStringLiteral(":/images/Resources/+.png"));
    // The hot spot defaults to the middle; without the image the cross stands in.
    if (plus.isNull())
        setCursor(Qt::CrossCursor);
    else
        setCursor(QCursor(plus));
}

QString KMXBuildingWidget::refusalOf(const QTableWidgetItem *areaItem) const
{
    // A missing cell is read as empty text, which has to come back as Fault::Empty: after the next
    // return the cell is dereferenced for its row.
    const kfigureentry::Entry entry = entryOf(areaItem ? areaItem->text() : QString());
    if (entry.accepted() || entry.fault == kfigureentry::Fault::Empty)
        return QString();
    const QTableWidgetItem *nameItem = item(areaItem->row(), 1);
    const QString what = QStringLiteral("“%1”的建筑面积").arg(nameItem ? nameItem->text() : QString());
    // The lines are joined because the same text serves as the cell's tool tip and as the message
    // of the pop-up.
    return kfigureentry::faultLines(entry, what, kFloorRule, QStringLiteral("m2")).join(QLatin1Char('\n'));
}

void KMXBuildingWidget::showWarning(const QString &text)
{
    // The dialog has no parent; the pointer here owns it and deletes it after the modal run.
    std::unique_ptr<KMXSteelWarngDlg> warning(new KMXSteelWarngDlg);
    if (!text.isEmpty())
        warning->setText(text);
    kshell::runModal(warning.get());
}

void KMXBuildingWidget::slot_currentItemChanged(QTableWidgetItem *current, QTableWidgetItem *previous)
{
    // Without an earlier cell, or on a second click on the same one, there is nothing to check.
    if (!previous || previous == current)
        return;
    if (isAreaEntry(previous->text())) {
        m_pLastItem = current;
        return;
    }
    // The refused cell stays the remembered one and is opened again, so the next click elsewhere
    // warns again. With "-500" in row 1, a click on row 2 leads back to row 1 until the entry is
    // mended or emptied.
    editItem(previous);
    m_pLastItem = previous;
    showWarning(refusalOf(previous));
}

void KMXBuildingWidget::slot_itemClicked(QTableWidgetItem *item)
{
    if (!item || item->tableWidget() != this || item->column() != 2)
        return;
    slot_currentItemChanged(item, m_pLastItem);
    setFillCursor();
    // On the first click after a build the call above returned early without remembering a cell,
    // so it is done here.
    if (!m_pLastItem)
        m_pLastItem = item;
}

void KMXBuildingWidget::slot_itemChanged(QTableWidgetItem *item)
{
    if (!item)
        return;
    qDebug().noquote() << item->text();
    // Only what the entry check accepts is a number here: "012" or "1e5" stay as typed, so the
    // check can refuse them.
    const QString text = item->text();
    if (item->column() != 2)
        return;
    // A refused entry stays as typed, in red with its reason, so it does not read as a figure.
    const QString refusal = refusalOf(item);
    const QColor colour = refusal.isEmpty() ? kAreaColour : kRefusedColour;
    // Colour and tool tip are item data, so setting them raises itemChanged again. The table's
    // signals are blocked meanwhile; its model still announces the change, so the view repaints.
    if (item->foreground().color() != colour || item->toolTip() != refusal) {
        const QSignalBlocker quiet(this);
        item->setForeground(colour);
        item->setToolTip(refusal);
    }
    double area = 0;
    if (heldArea(text, &area)) {
        // Typed "12.5" becomes "12.500". The second pass formats that to the same text, so the
        // recursion ends there and goes on to the report.
        const QString shown = figureText(area, 3);
        // The text set raises this again, which reports the totals.
        if (shown != text) {
            item->setText(shown);
            return;
        }
    }
    // Every change of a cell, accepted or refused, shows in the totals at once.
    if (!m_bQuiet)
        reportTotals(true);
}

void KMXBuildingWidget::slot_itemSelectionChanged()
{
    // A drag begins as a single selected cell, whose text is kept as the fill text. Pressing on
    // "120.000" and dragging over two more cells gives a selection of three, which sets the drag
    // flag and leaves "120.000" for the release to write.
    m_lstSelection = selectedItems();
    if (m_lstSelection.size() > 1) {
        m_bDragging = true;
    } else {
        m_bDragging = false;
        if (m_lstSelection.size() == 1)
            m_strFillText = m_lstSelection.first()->text();
    }
    setFillCursor();
}

void KMXBuildingWidget::slot_cellEntered(int row, int column)
{
    QTableWidgetItem *entered = item(row, column);
    if (entered && entered->isSelected() && selectedItems().size() == 1)
        setFillCursor();
    else
        setCursor(Qt::ArrowCursor);
}

const QStringList *KMXBuildingWidget::floorOfRow(int row, const QTableWidgetItem **areaItem) const
{
    const QTableWidgetItem *number = item(row, 0);
    *areaItem = item(row, 2);
    if (!number || !*areaItem)
        return nullptr;
    // The floor is found by the number shown in the row; unreadable text gives key -1, which the
    // map does not hold. The returned pointer leads into m_floorMap and is valid only until that
    // map changes.
    const auto entry = m_floorMap.constFind(number->text().toInt() - 1);
    return entry == m_floorMap.constEnd() || entry->size() != 4 ? nullptr : &*entry;
}

KMXBuildingWidget::Totals KMXBuildingWidget::rowTotals() const
{
    FigureTotal total;
    FigureTotal under;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *areaItem = nullptr;
        const QStringList *floor = floorOfRow(row, &areaItem);
        double area = 0;
        if (!floor || !heldArea(areaItem->text(), &area))
            continue;
        // Kinds 0 and 2 count in both sums. Areas of 100 (kind 2), 50 (kind 0) and 200 (kind 1)
        // give a total of 350 and 150 under.
        const int kind = floor->at(2).toInt();
        if (kind == 0 || kind == 2)
            under += area;
        total += area;
    }
    return {total.value(), under.value()};
}

void KMXBuildingWidget::reportTotals(bool onlyChanged)
{
    const Totals totals = rowTotals();
    if (onlyChanged && m_bReported && totals.total == m_reported.total && totals.under == m_reported.under)
        return;
    // Stored before the signals go out, so a cell changed by a connected slot is compared with
    // these totals and not with the previous ones.
    m_reported = totals;
    m_bReported = true;
    Q_EMIT sig_changedFloorItemArea(0, totals.total, totals.under);
    // This signal carries the under figure in its first area argument and 0 in the second.
    Q_EMIT sig_changedBaseFloorItemArea(0, totals.under, 0);
}

void KMXBuildingWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_bDragging) {
        const QList<QTableWidgetItem *> cells = m_lstSelection;
        const QString fill = m_strFillText;
        // The filled cells report once, together.
        m_bQuiet = true;
        // Each setText runs slot_itemChanged, so a refused fill text turns every filled cell red
        // with its own reason.
        for (QTableWidgetItem *cell : cells)
            cell->setText(fill);
        m_bQuiet = false;
        m_bDragging = false;
        setCursor(Qt::ArrowCursor);
        clearSelection();
        m_lstSelection.clear();
    }
    // Reported on every release, drag or not, and before the base class handles the release and
    // raises the click slots.
    reportTotals(false);
    QTableWidget::mouseReleaseEvent(event);
}

void KMXBuildingWidget::commitEditor()
{
    if (rowCount() < 1)
        return;
    if (rowCount() == 1) {
        // One floor: the open editor is committed in place, so a one-floor project keeps its
        // area (moving to another row is impossible here).
        const QModelIndex current = currentIndex();
        // Setting the index that is already current changes nothing and would leave the editor
        // open, so it is cleared first and then put back.
        setCurrentIndex(QModelIndex());
        setCurrentIndex(current);
    } else if (currentRow() == 0 && currentColumn() == 2) {
        // The target must differ from the current cell, since it is the change of cell that
        // commits the editor. From the first area cell it is the second row, from anywhere else
        // the first.
        setCurrentCell(1, 2);
    } else {
        setCurrentCell(0, 2);
    }
}

QHash<int, QString> KMXBuildingWidget::floorAreas()
{
    QHash<int, QString> result;
    if (rowCount() < 1)
        return result;
    // A commit would otherwise send its own report ahead of the one below. An empty table has
    // returned by now and reports nothing.
    const bool quiet = m_bQuiet;
    m_bQuiet = true;
    commitEditor();
    m_bQuiet = quiet;
    for (int row = 0; row < rowCount(); ++row) {
        const QTableWidgetItem *areaItem = nullptr;
        const QStringList *floor = floorOfRow(row, &areaItem);
        if (!floor)
            continue;
        double area = 0;
        // An empty or refused cell leaves 0, so its floor is still listed, with the text "0".
        heldArea(areaItem->text(), &area);
        const int id = floor->at(3).toInt();
        if (!result.contains(id))
            result.insert(id, kflows::areaText(area));
    }
    // Both totals go out with the areas, whether or not the commit changed them.
    reportTotals(false);
    return result;
}

bool KMXBuildingWidget::checkAreas()
{
    // Stops at the first unusable row; a table without rows passes. Text still in an open editor
    // is not seen here until commitEditor or floorAreas has stored it.
    for (int row = 0; row < rowCount(); ++row) {
        QTableWidgetItem *areaItem = item(row, 2);
        if (!areaItem)
            continue;
        double area = 0;
        const bool held = heldArea(areaItem->text(), &area);
        if (held && area > 0)
            continue;
        // An area that is no use says so; the floor's name tells the user which row it is. An
        // entry the cell refused ("-500", "1e9") counts in no total, so nothing goes on with it.
        const QTableWidgetItem *nameItem = item(row, 1);
        const QString name = nameItem ? nameItem->text() : QString();
        // Three cases: an accepted zero is quoted back, a refused entry gives its own reason, and
        // an empty cell, which has no refusal text, is said to be not filled in.
        QString why = refusalOf(areaItem);
        if (held)
            why = QStringLiteral("“%1”的建筑面积为%2，请输入大于0的面积").arg(name, areaItem->text());
        else if (why.isEmpty())
            why = QStringLiteral("“%1”的建筑面积未填写，请输入大于0的面积").arg(name);
        showWarning(why);
        editItem(areaItem);
        return false;
    }
    return true;
}

// ---- the category pickers ----

namespace {

// What sets the two pickers apart: the table's fixed size, and a flag that picks style, alignment,
// padding and scroll bar together.
struct PickerLooks {
    QSize size;
    bool wide;
};

// Frame must be a widget that can be built from owner id, category value, name and parent. The
// table is filled once, so categories changed later do not appear in an existing picker.
template <typename Frame>
void buildPicker(QTableWidget *table, const QString &ownerId, const PickerLooks &looks)
{
    table->setFixedSize(looks.size);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setColumnCount(2);
    // Row count, keys and values are read from this one local copy, so they agree with each other
    // throughout the build.
    const auto categories = g_mapProjCategory.snapshot();
    const QStringList keys = categories.keys();
    table->setRowCount(keys.size());
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setFocusPolicy(Qt::NoFocus);
    if (!looks.wide) {
        table->setColumnWidth(0, 90);
        table->setStyleSheet(QStringLiteral(
            "QTableView::item:selected{background: rgb(255,255,255);border-top: 1px solid rgb(191,191,191);"
            "border-bottom: 1px solid rgb(191,191,191);}"
            "QTableView{gridline-color: rgb(204,204,204);border: 1px solid rgb(191,191,191);font: 12px;"
            "color: rgb(102,102,102);}"));
    } else {
        table->setStyleSheet(QStringLiteral(
            "QTableView::item:selected{ background:rgb(255, 255, 255);border-top: 1px }font: 9pt;border-right: 0px;"
            "border-left: 0px;border-bottom: 0px;font-family:微软雅黑;color: rgb(89, 89, 89);"));
    }
    for (int i = 0; i < keys.size(); ++i) {
        // Row i shows the key numbered i, whatever order keys() returns. The numbers should run
        // from 0 without gaps: a missing one leaves its row blank, and a number beyond the row
        // count is not reached.
        const QString key = kflows::categoryKeyAt(keys, i);
        if (key.isEmpty())
            continue;
        const QString name = kflows::categoryName(key);
        auto *item = new QTableWidgetItem(looks.wide ? name + QStringLiteral("   ") : name);
        item->setBackground(QColor(238, 238, 238));
        item->setForeground(QColor(89, 89, 89));
        item->setTextAlignment(looks.wide ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignCenter));
        table->setItem(i, 0, item);
        auto *frame = new Frame(ownerId, categories.value(key), name, table);
        if (!looks.wide && i == 0)
            frame->setFixedSize(340, 71);
        // The table takes ownership of the frame.
        table->setCellWidget(i, 1, frame);
        // The frame's height becomes the row's height through this hint, so a fixed frame size has
        // to be set before this line.
        item->setSizeHint(QSize(looks.wide ? 99 : 91, frame->height()));
    }
    // Sizing to the contents needs the items with their hints in place, so it follows the loop.
    table->resizeColumnsToContents();
    table->resizeRowsToContents();
    if (looks.wide) {
        table->verticalScrollBar()->setStyleSheet(kArrowScrollBar);
    } else {
        table->verticalScrollBar()->setFixedWidth(10);
        table->verticalScrollBar()->setStyleSheet(QStringLiteral(
            "QScrollBar:vertical{width: 10px;background: rgb(255,255,255);border: 1px solid rgb(204,204,204);"
            "border-left: 0px;margin: 0px;}"
            "QScrollBar::handle:vertical{border-image: url(:/images/Resources/xiala-bar.png);min-height: 159px;}"
            "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height: 0px;}"));
    }
}

} // namespace

KMXBuildClaWidget::KMXBuildClaWidget(const QString &ownerId, QWidget *parent)
    : QTableWidget(parent), m_strOwnerId(ownerId)
{
    // The owner id is handed to the frames as well, so each can name its picker when it announces
    // a click.
    buildPicker<KMXNProFrame>(this, ownerId, {QSize(443, 214), false});
}

void KMXBuildClaWidget::setListHeight(int height) { setFixedHeight(height); }

tablewidget::tablewidget(const QString &ownerId, QWidget *parent) : QTableWidget(parent), m_strOwnerId(ownerId)
{
    // Same builder with the other frame type and the wide looks.
    buildPicker<KMXProFrame>(this, ownerId, {QSize(558, 290), true});
}

void tablewidget::setListHeight(int height) { setFixedHeight(height); }
