/*
 * Styles two tree classes and places their cell editors. The setters record their state first, as
 * dynamic properties and icon paths, and then call applySheet, which builds the sheet from that
 * state. A theme change calls applySheet alone, so dash lines and custom icons survive it. The
 * delegates let a base class paint or place the editor and adjust the rectangle before or after
 * that.
 */
#include "korvancustomtrees.h"

#include "themeengine/kvnthemeengine.h"

namespace {

// The theme's sheet, with the widget's own branch images once it was given some.
QString treeSheet(QWidget *widget, const QString &openIcon, const QString &closeIcon)
{
    // Fetched anew each time because the replacements below need the placeholders, which a sheet
    // already filled in no longer contains.
    QString sheet = getQssString(widget);
    if (widget->property("CustomNodeIcon") == QVariant(true)) {
        sheet.replace(QLatin1String("closeIconPath"), closeIcon);
        sheet.replace(QLatin1String("openIconPath"), openIcon);
    }
    return sheet;
}

void applyScrollStyle(QWidget *widget)
{
    // getStyle may yield null, and the widget then keeps its style. QWidget::setStyle does not
    // take ownership of the style.
    if (QStyle *style = getStyle(ScrollStyle, widget))
        widget->setStyle(style);
}

// The editor overlaps the cell's frame: one pixel on the left, two above and below.
void enlargeEditor(QWidget *editor)
{
    // An editor at (20, 40) of 100 x 24 becomes one at (19, 38) of 101 x 28.
    editor->setGeometry(editor->geometry().adjusted(-1, -2, 0, 2));
}

bool isChildInFirstColumn(const QModelIndex &index)
{
    return index.column() == 0 && index.parent().isValid();
}

} // namespace

KorvanCustomTreeDefaultDelegate::KorvanCustomTreeDefaultDelegate(QObject *parent)
    : KVNTreeDefaultDelegaet(parent)
{
}

KorvanCustomTreeDefaultDelegate::~KorvanCustomTreeDefaultDelegate() = default;

void KorvanCustomTreeDefaultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                            const QModelIndex &index) const
{
    const QStyleOptionViewItem copy(option);
    // Calls QStyledItemDelegate directly and so skips any painting of KVNTreeDefaultDelegaet; the
    // editor geometry below does go through that class.
    QStyledItemDelegate::paint(painter, copy, index);
}

void KorvanCustomTreeDefaultDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                           const QModelIndex &index) const
{
    KVNTreeDefaultDelegaet::updateEditorGeometry(editor, option, index);
    enlargeEditor(editor);
}

KorvanTreeWidgetDelegate::KorvanTreeWidgetDelegate(int childOffset, QObject *parent)
    : QStyledItemDelegate(parent), m_childOffset(childOffset)
{
}

KorvanTreeWidgetDelegate::~KorvanTreeWidgetDelegate() = default;

void KorvanTreeWidgetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (m_childOffset == 0 || !isChildInFirstColumn(index)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem moved(option);
    // setLeft keeps the right edge, so the cell grows: with an offset of 20, a cell at 40 that is
    // 100 wide is painted from 20 with a width of 120.
    moved.rect.setLeft(moved.rect.left() - m_childOffset);
    QStyledItemDelegate::paint(painter, moved, index);
}

void KorvanTreeWidgetDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                    const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Must follow the base call, which sets the geometry from the cell and would overwrite the
    // enlargement. For a child cell at x 40 with an offset of 20, the editor goes to 39 here and
    // to 19 below.
    enlargeEditor(editor);
    if (m_childOffset != 0 && isChildInFirstColumn(index))
        editor->move(editor->x() - m_childOffset, editor->y());
}

KorvanCustomTreeView::KorvanCustomTreeView(QWidget *parent)
    : KorvanTreeView(parent)
{
    setMouseTracking(true);
    setIsDefault();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    applyScrollStyle(this);
    // A view does not own its delegate, so the delegate gets the view as parent to be deleted with
    // it.
    setItemDelegate(new KorvanCustomTreeDefaultDelegate(this));
}

KorvanCustomTreeView::~KorvanCustomTreeView() = default;

void KorvanCustomTreeView::setDashLine(bool on)
{
    setProperty("DashLine", on);
    applySheet();
}

// Resets the dash lines only; icons given through setIcon stay in use.
void KorvanCustomTreeView::setIsDefault()
{
    setProperty("DashLine", false);
    applySheet();
}

void KorvanCustomTreeView::setIcon(const QString &openIconPath, const QString &closeIconPath)
{
    // The property and both paths must be stored before applySheet, which reads them.
    setProperty("CustomNodeIcon", true);
    m_openIcon = openIconPath;
    m_closeIcon = closeIconPath;
    applySheet();
}

void KorvanCustomTreeView::onThemeChanged() { applySheet(); }

void KorvanCustomTreeView::applySheet() { setStyleSheet(treeSheet(this, m_openIcon, m_closeIcon)); }

KorvanCustomTreeWidget::KorvanCustomTreeWidget(QWidget *parent, int childOffset)
    : QTreeWidget(parent)
{
    applyScrollStyle(this);
    // No icons can have been given yet, so the theme's sheet is applied without replacements.
    setStyleSheet(getQssString(this));
    setItemDelegate(new KorvanTreeWidgetDelegate(childOffset, this));
}

KorvanCustomTreeWidget::~KorvanCustomTreeWidget() = default;

void KorvanCustomTreeWidget::setIcon(const QString &openIconPath, const QString &closeIconPath)
{
    setProperty("CustomNodeIcon", true);
    m_openIcon = openIconPath;
    m_closeIcon = closeIconPath;
    applySheet();
}

void KorvanCustomTreeWidget::onThemeChanged() { applySheet(); }

void KorvanCustomTreeWidget::applySheet() { setStyleSheet(treeSheet(this, m_openIcon, m_closeIcon)); }
