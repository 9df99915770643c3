/*
 * Finds combo boxes and check boxes for the locator and carries out the combo box commands.
 * Commands that change the box first pass refuseWhenReadOnly(), then settle on a row and finish in
 * selectRow() or, for rows whose text sits in a label, selectLabelRow(). Both end by raising the
 * box's own signals, so the program reacts as it would to a user's choice.
 */
#include "katcomboadapters.h"
#include "katinput.h"
#include "katregistry.h"
#include "katsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>

namespace {

bool isPosComboBox(const QComboBox *box)
{
    // Compares the exact class name, so a class derived from it does not count. The box must not
    // be null.
    return qstrcmp(box->metaObject()->className(), "KXEPosComboBox") == 0;
}

} // namespace

QString KATQComboBoxFindAdapter::caption()
{
    auto *box = qobject_cast<QComboBox *>(object());
    const QString text = box ? box->currentText() : QString();
    // With no current text, the inherited caption stands in.
    return text.isEmpty() ? KATQFindAdapter::caption() : text;
}

int KATQComboBoxFindAdapter::children(ILocator *list)
{
    auto *box = qobject_cast<QComboBox *>(object());
    if (!box)
        return list->count();
    // The box lists itself first, then its visible direct child widgets; plain containers are left
    // out and not searched here.
    kat::addFindAdapter(list, box);
    for (QObject *child : box->children()) {
        if (!child->isWidgetType())
            continue;
        auto *w = static_cast<QWidget *>(child);
        if (w->testAttribute(Qt::WA_WState_Visible) && !kat::isPlainContainer(w))
            kat::addFindAdapter(list, w);
    }
    return list->count();
}

int KATQCheckBoxFindAdapter::children(ILocator *list)
{
    if (qobject_cast<QCheckBox *>(object()))
        kat::addFindAdapter(list, object());
    return list->count();
}

// ---- combo box commands

QComboBox *KATQComboBoxAdapter::comboBox() const
{
    return qobject_cast<QComboBox *>(object());
}

bool KATQComboBoxAdapter::readOnly()
{
    // Means disabled or not a combo box; an enabled box that is merely not editable still accepts
    // a selection.
    QComboBox *box = comboBox();
    return !box || !box->isEnabled();
}

void KATQComboBoxAdapter::refuseWhenReadOnly()
{
    // Once this returns, comboBox() is not null, which is why the callers use it without a test.
    if (readOnly())
        throwAdapterException(QStringLiteral("This Combobox is readonly"));
}

QString KATQComboBoxAdapter::rowLabel(int row) const
{
    // The position combo box shows an empty item's text in a label of the row's item widget.
    auto *view = qobject_cast<QListWidget *>(comboBox()->view());
    // Any missing link, from the list view to a label as the layout's first item, yields an empty
    // string.
    QWidget *itemWidget = view && view->item(row) ? view->itemWidget(view->item(row)) : nullptr;
    QLayout *layout = itemWidget ? itemWidget->layout() : nullptr;
    QLayoutItem *first = layout && layout->count() > 0 ? layout->itemAt(0) : nullptr;
    auto *label = first ? qobject_cast<QLabel *>(first->widget()) : nullptr;
    return label ? label->text() : QString();
}

void KATQComboBoxAdapter::selectLabelRow(int, const QString &label)
{
    QComboBox *box = comboBox();
    // The current index is left alone; activated() is raised by hand because setting the edit text
    // does not emit it.
    box->setEditText(label);
    Q_EMIT box->activated(label);
    box->clearFocus();
    box->hidePopup();
}

void KATQComboBoxAdapter::selectRow(int row)
{
    QComboBox *box = comboBox();
    if (box->view())
        box->view()->setCurrentIndex(box->model()->index(row, box->modelColumn()));
    box->setCurrentIndex(row);
    // setCurrentIndex() does not emit activated(), and emits nothing if the row was already
    // current. Connecting this adapter's signals to the box's signals lets the two emits below
    // raise both kinds, the index form before the text form.
    connect(this, &KATQComboBoxAdapter::selectItem, box, QOverload<const QString &>::of(&QComboBox::activated));
    connect(this, &KATQComboBoxAdapter::selectItem, box,
            QOverload<const QString &>::of(&QComboBox::currentIndexChanged));
    connect(this, &KATQComboBoxAdapter::selectItemByIndex, box, QOverload<int>::of(&QComboBox::activated));
    connect(this, &KATQComboBoxAdapter::selectItemByIndex, box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    Q_EMIT selectItemByIndex(row);
    Q_EMIT selectItem(box->itemText(row));
}

void KATQComboBoxAdapter::select(QString strAName)
{
    refuseWhenReadOnly();
    QComboBox *box = comboBox();
    const bool pos = isPosComboBox(box);
    // The first matching row wins, and the comparison is case-sensitive.
    for (int row = 0; row < box->count(); ++row) {
        if (pos && box->itemText(row).isEmpty()) {
            const QString label = rowLabel(row);
            if (label == strAName) {
                selectLabelRow(row, label);
                return;
            }
        }
        if (box->itemText(row) == strAName) {
            selectRow(row);
            return;
        }
    }
    throwAdapterException(QStringLiteral("QComboBox中不存在") + strAName + QStringLiteral("项！"));
}

void KATQComboBoxAdapter::selectbyIndex(int nAIndex)
{
    refuseWhenReadOnly();
    const int count = getCount();
    // Positions count from 1: with 5 items, 1 to 5 become rows 0 to 4. An empty box refuses every
    // index.
    if (nAIndex < 1 || nAIndex > count)
        throwAdapterException(tr("Out of index, just can pick 1 to ") + QString::number(count));
    const int row = nAIndex - 1;
    QComboBox *box = comboBox();
    // The last position goes through selectRow() even when its text is empty; with 5 items, labels
    // serve rows 0 to 3.
    if (isPosComboBox(box) && box->itemText(row).isEmpty() && nAIndex != count)
        selectLabelRow(row, rowLabel(row));
    else
        selectRow(row);
}

QString KATQComboBoxAdapter::selected()
{
    return getText();
}

int KATQComboBoxAdapter::getCount()
{
    QComboBox *box = comboBox();
    return box ? box->count() : 0;
}

QString KATQComboBoxAdapter::getText()
{
    QComboBox *box = comboBox();
    return box ? box->currentText() : QString();
}

void KATQComboBoxAdapter::setText(QString strText)
{
    refuseWhenReadOnly();
    QComboBox *box = comboBox();
    // An editable box takes any text without consulting its items; otherwise the text must equal
    // an item or select() raises an error.
    if (box->isEditable()) {
        if (box->lineEdit())
            box->lineEdit()->setFocus(Qt::OtherFocusReason);
        box->setEditText(strText);
    } else {
        select(strText);
    }
}

void KATQComboBoxAdapter::dbClick()
{
    QComboBox *box = comboBox();
    if (!box)
        notImplemented();
    const QRect r = box->rect();
    const int width = r.right() - r.left() + 1;
    // Aims near the right end, where the drop-down arrow usually is: a box 160 wide gives 79 + 70
    // = 149.
    const QPoint local((r.left() + r.right()) / 2 + width * 7 / 16, (r.top() + r.bottom()) / 2);
    kat::simulateMouseClick(box, box->mapToGlobal(local), QStringLiteral("l"));
}

void KATQComboBoxAdapter::active()
{
    // Does nothing for another kind of object, where dbClick() raises an error.
    if (QComboBox *box = comboBox())
        box->setFocus(Qt::OtherFocusReason);
}

void KATKZWAutoIdentifyWaterPipeComboBoxAdapter::setText(QString strText)
{
    refuseWhenReadOnly();
    QComboBox *box = comboBox();
    if (box->isEditable()) {
        if (box->lineEdit())
            box->lineEdit()->setFocus(Qt::OtherFocusReason);
        box->setEditText(strText);
        if (box->lineEdit())
            box->lineEdit()->clearFocus();
    } else {
        select(strText);
    }
    // setEditText() does not emit editingFinished(), so it is raised here for slots that wait for
    // it. A box that is not editable has no line edit and skips this.
    if (box->lineEdit())
        Q_EMIT box->lineEdit()->editingFinished();
}
