/*
 * Paints table cells from their model's roles and opens, fills, reads back and places the editors
 * for them. Painting goes in layers, background first, then diagonals, then text, inside one saved
 * painter state. Editing starts in createEditor, which asks the virtual hooks editable and
 * editStyle what to build and lets an init hook fill it; setEditorData and setModelData then tell
 * the editors apart by their class. The owning table view is found through the parent chain and
 * decides on the completer and on closing at focus loss.
 */
#include "korvanitemdelegate.h"

#include "korvantableview.h"
#include "kvntableroles.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnpickers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QTextDocument>

namespace {

// The table view the editor's parent (its viewport) belongs to.
KVNTableView *viewOf(const QWidget *widget)
{
    // The climb starts at the widget itself, so it works both for the viewport given to
    // createEditor and for the editor seen by eventFilter. A null widget, or one outside such a
    // view, gives null, and callers must check for that.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<KVNTableView *>(const_cast<QWidget *>(w)))
            return view;
    }
    return nullptr;
}

// One byte of a packed value: top 0-7, bottom 8-15, left 16-23, right 24-31.
int packedByte(const QVariant &value, int shift)
{
    // For 0x04030201 the shifts 0, 8, 16 and 24 give 1, 2, 3 and 4: top, bottom, left and right. A
    // cell without the role gets 0 on each side.
    return value.isValid() ? int((value.toUInt() >> shift) & 0xFF) : 0;
}

} // namespace

KorvanDefaultItemDelegate::KorvanDefaultItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

KorvanDefaultItemDelegate::~KorvanDefaultItemDelegate() = default;

void KorvanDefaultItemDelegate::setTextWrapMode(QTextOption::WrapMode mode) { m_wrapMode = mode; }
void KorvanDefaultItemDelegate::setIsTextEllipse(bool on) { m_ellipse = on; }

KorvanDefaultItemDelegate::KDataType KorvanDefaultItemDelegate::dataType(const QModelIndex &index) const
{
    // The receivers write into this local through the signal's reference, so they must be
    // connected directly: a queued slot would run after the answer was returned. With no receiver
    // the type stays dtNormal.
    KDataType type = dtNormal;
    Q_EMIT onQueryIndexDataType(index, type);
    return type;
}

void KorvanDefaultItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                               const QModelIndex &index) const
{
    if (option.rect.isEmpty())
        return;
    // The selection replaces the cell's own colour, and the palette group follows the enabled
    // state, so a disabled view shows its muted highlight.
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        return;
    }
    const QVariant background = index.data(Qt::BackgroundRole);
    if (background.canConvert<QBrush>()) {
        const QBrush brush = background.value<QBrush>();
        // An invalid colour (a cell without a format) is no background, as an invalid text
        // colour is no colour: filled, it would paint the cell black.
        const bool noColour = background.userType() == QMetaType::QColor && !background.value<QColor>().isValid();
        if (brush.style() != Qt::NoBrush && !noColour) {
            painter->fillRect(option.rect, brush);
            return;
        }
    }
    // Reached when the cell is unselected and has no usable brush of its own, so a model colour
    // wins over the alternating one. Otherwise nothing is filled and what lies beneath stays
    // visible.
    if (option.features & QStyleOptionViewItem::Alternate)
        painter->fillRect(option.rect, option.palette.brush(QPalette::AlternateBase));
}

void KorvanDefaultItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!index.isValid())
        return;
    // The clip, pen, font and translation set below are undone by the restore at the end. An early
    // return added between the two would leak them into the next cell.
    painter->save();
    drawBackground(painter, option, index);

    // Margins (role 262) inside the cell, then the diagonals across it.
    const QVariant margins = index.data(KVNRoleCellMargins);
    // Two pixels of padding are added left and right on top of the margins. With margins
    // 0x04030201 a cell of 100 by 20 loses 5 left, 6 right, 1 at the top and 2 at the bottom,
    // which leaves 89 by 17 for the text.
    QRect textRect = option.rect.adjusted(packedByte(margins, 16) + 2, packedByte(margins, 0),
                                          -packedByte(margins, 24) - 2, -packedByte(margins, 8));
    // The role's value is the pen width in pixels; 0 or a missing value means no line. The
    // diagonals span the whole cell, not the part inside the margins.
    const int diagonal = index.data(KVNRoleDiagonal).toInt();
    const int antiDiagonal = index.data(KVNRoleAntiDiagonal).toInt();
    if (diagonal > 0 || antiDiagonal > 0) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        const QRect r = option.rect;
        if (diagonal > 0) {
            painter->setPen(QPen(option.palette.color(QPalette::Text), diagonal));
            painter->drawLine(r.topLeft(), r.bottomRight());
        }
        if (antiDiagonal > 0) {
            painter->setPen(QPen(option.palette.color(QPalette::Text), antiDiagonal));
            painter->drawLine(r.bottomLeft(), r.topRight());
        }
    }

    const QVariant display = index.data(Qt::DisplayRole);
    const QString text = display.toString();
    // Large margins can leave no room at all; the text is then skipped while background and
    // diagonals remain.
    if (!text.isEmpty() && textRect.width() > 0 && textRect.height() > 0) {
        const QVariant fontData = index.data(Qt::FontRole);
        const QFont font = fontData.canConvert<QFont>() ? fontData.value<QFont>() : option.font;
        // The selection's text colour takes precedence: the model's foreground is considered for
        // unselected cells alone, since it could be unreadable on the highlight.
        QColor colour = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
        const QVariant fore = index.data(Qt::ForegroundRole);
        if (!(option.state & QStyle::State_Selected) && fore.canConvert<QBrush>()) {
            const QColor given = fore.value<QBrush>().color();
            if (given.isValid() && fore.value<QBrush>().style() != Qt::NoBrush)
                colour = given;
        }
        const QVariant align = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment alignment = align.isValid() ? Qt::Alignment(align.toInt()) : Qt::AlignLeft | Qt::AlignVCenter;
        painter->setFont(font);
        painter->setPen(colour);
        // Without the clip, unwrapped text would run over the neighbouring cells. It is
        // intersected with the current clip, because the view has already limited the painter to
        // one band of the viewport.
        painter->setClipRect(option.rect, Qt::IntersectClip);
        if (dataType(index) == dtSymbolText) {
            QTextDocument document;
            document.setDefaultFont(font);
            document.setDocumentMargin(0);
            document.setHtml(text);
            // The width must be set before the size is read, as the wrapped height depends on it.
            document.setTextWidth(textRect.width());
            const QSizeF size = document.size();
            qreal y = textRect.top();
            // The document is placed by hand since it knows nothing of the cell's height. A
            // document 16 high in a text area 40 high moves down by 12 when centred and by 24 at
            // the bottom; other vertical alignments start at the top.
            if (alignment & Qt::AlignVCenter)
                y += (textRect.height() - size.height()) / 2;
            else if (alignment & Qt::AlignBottom)
                y += textRect.height() - size.height();
            painter->translate(textRect.left(), y);
            document.drawContents(painter);
        } else if (m_ellipse) {
            // The text is cut to the width inside the margins and drawn on one line, so the wrap
            // mode has no effect while ellipsis is on.
            const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, textRect.width());
            painter->drawText(textRect, int(alignment) | Qt::TextSingleLine, shown);
        } else {
            QTextOption textOption(alignment);
            textOption.setWrapMode(m_wrapMode);
            painter->drawText(textRect, text, textOption);
        }
    }
    painter->restore();
}

bool KorvanDefaultItemDelegate::editable(const QModelIndex &index) const
{
    return index.isValid() && (index.flags() & Qt::ItemIsEditable);
}

int KorvanDefaultItemDelegate::editStyle(const QModelIndex &index, bool &flag) const
{
    // The flag is left as the caller set it. Since esNormal has no case of its own in
    // createEditor, the default there is a plain line editor.
    Q_UNUSED(index)
    Q_UNUSED(flag)
    return esNormal;
}

void KorvanDefaultItemDelegate::initEllipsisButtonEdit(KVNAbstractButtonEdit *edit, const QModelIndex &index) const
{
    Q_UNUSED(edit)
    Q_UNUSED(index)
}

void KorvanDefaultItemDelegate::initComboBox(QComboBox *box, const QModelIndex &index) const
{
    Q_UNUSED(box)
    Q_UNUSED(index)
}

void KorvanDefaultItemDelegate::initWindowComboBox(KVNWindowComboBoxEx *box, const QModelIndex &index) const
{
    Q_UNUSED(box)
    Q_UNUSED(index)
}

// Returning null, for a read-only cell or for esNone, tells the view to open no editor. The view
// calls setEditorData afterwards, so the init hooks prepare the widget and need not load the
// cell's value.
QWidget *KorvanDefaultItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                                 const QModelIndex &index) const
{
    Q_UNUSED(option)
    if (!editable(index))
        return nullptr;
    bool flag = false;
    const int style = editStyle(index, flag);
    const KVNTableView *view = viewOf(parent);
    QWidget *editor = nullptr;
    switch (style) {
    case esNone:
        return nullptr;
    case esEllipsisButton:
    case esLineButtonEx: {
        // The index is set before the init hook runs, so an override can already rely on it.
        KVNAbstractButtonEdit *edit = style == esLineButtonEx ? new KVNLineButtonEditEx(parent) : new KVNLineButtonEdit(parent);
        edit->setIndex(index);
        initEllipsisButtonEdit(edit, index);
        editor = edit;
        break;
    }
    case esBoolean:
        editor = new QCheckBox(parent);
        // A check box does not fill its own background; without this the painted cell would show
        // through behind it.
        editor->setAutoFillBackground(true);
        break;
    case esFontName:
        editor = new KFontList(parent);
        break;
    case esColor:
        editor = new KColorList(parent);
        break;
    case esDropDownList:
        if (flag) {
            auto *box = new QComboBox(parent);
            initComboBox(box, index);
            // The order matters: a combo box has no completer until it is editable, so completer()
            // would be null before setEditable. NoInsert keeps typed text from being added to the
            // list. Outside a KVNTableView the view is null and the box stays a plain list.
            if (view && view->useComboBoxCompleter()) {
                box->setEditable(true);
                box->setInsertPolicy(QComboBox::NoInsert);
                box->completer()->setCompletionMode(QCompleter::PopupCompletion);
            }
            editor = box;
        } else {
            auto *box = new KVNWindowComboBoxEx(parent);
            initWindowComboBox(box, index);
            editor = box;
        }
        break;
    default: {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        editor = line;
        break;
    }
    }
    // A common name lets style sheets and child lookups address cell editors whatever their class.
    editor->setObjectName(QStringLiteral("kvnCellEditor"));
    // The editor writes in the cell's own font.
    const QVariant font = index.data(Qt::FontRole);
    if (font.canConvert<QFont>())
        editor->setFont(font.value<QFont>());
    return editor;
}

void KorvanDefaultItemDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The edit value is preferred, and the displayed one stands in when the model has none. The
    // casts below run from special editors to general ones; a new editor class derived from a
    // tested one needs its branch above that one, or it would be handled as its base. setModelData
    // uses the same order.
    const QVariant value = index.data(Qt::EditRole).isValid() ? index.data(Qt::EditRole) : index.data(Qt::DisplayRole);
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor)) {
        edit->setText(value.toString());
    } else if (auto *check = qobject_cast<QCheckBox *>(editor)) {
        check->setChecked(value.toBool());
    } else if (auto *fonts = qobject_cast<KFontList *>(editor)) {
        fonts->setCurrentFont(QFont(value.toString()));
    } else if (auto *colours = qobject_cast<KColorList *>(editor)) {
        colours->selectColor(value.value<QColor>());
    } else if (auto *window = qobject_cast<KVNWindowComboBoxEx *>(editor)) {
        window->setText(value.toString());
    } else if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A value missing from the list leaves a plain box on its current entry, while an editable
        // box shows the value as typed text.
        const int at = box->findText(value.toString());
        if (at >= 0)
            box->setCurrentIndex(at);
        else if (box->isEditable())
            box->setEditText(value.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void KorvanDefaultItemDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // The type written depends on the editor: a check box stores a bool and the text editors a
    // string, so the model's setData must accept each for the edit role.
    if (auto *edit = qobject_cast<KVNAbstractButtonEdit *>(editor))
        model->setData(index, edit->text(), Qt::EditRole);
    else if (auto *check = qobject_cast<QCheckBox *>(editor))
        model->setData(index, check->isChecked(), Qt::EditRole);
    else if (auto *fonts = qobject_cast<KFontList *>(editor))
        model->setData(index, fonts->currentFont(), Qt::EditRole);
    else if (auto *colours = qobject_cast<KColorList *>(editor))
        model->setData(index, colours->currentColor(), Qt::EditRole);
    else if (auto *window = qobject_cast<KVNWindowComboBoxEx *>(editor))
        model->setData(index, window->text(), Qt::EditRole);
    else if (auto *box = qobject_cast<QComboBox *>(editor))
        model->setData(index, box->currentText(), Qt::EditRole);
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        model->setData(index, line->text(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

// The editor covers the full cell without the text margins. The view fills option.rect from
// visualRect, so for a merged cell the editor spans the whole area.
void KorvanDefaultItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                                     const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}

bool KorvanDefaultItemDelegate::eventFilter(QObject *object, QEvent *event)
{
    // A view may keep its editor open when the focus leaves it.
    if (event->type() == QEvent::FocusOut) {
        // Returning false lets the editor receive the event but skips the base filter, which would
        // commit the data and close the editor. If the object is no widget, or no such view is
        // found, the base behaviour applies.
        auto *editor = qobject_cast<QWidget *>(object);
        const KVNTableView *view = viewOf(editor);
        if (view && !view->closeEditorOnFocusOut())
            return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
