#include "katvirtualadapters.h"
#include "katinput.h"
#include "katlocator.h"
#include "katregistry.h"

#include <QAbstractButton>
#include <QWidget>

#include <memory>

namespace {

QAbstractButton *buttonOf(QObject *object)
{
    return qobject_cast<QAbstractButton *>(object);
}

} // namespace

// ---- buttons

void KATVirtualButtonAdapter::click(bool)
{
    if (QAbstractButton *button = buttonOf(object()))
        button->click();
}

bool KATVirtualButtonAdapter::checked()
{
    QAbstractButton *button = buttonOf(object());
    return button && button->isCheckable() && button->isChecked();
}

void KATVirtualButtonAdapter::rightClick()
{
    auto *widget = qobject_cast<QWidget *>(object());
    if (!widget)
        notImplemented();
    kat::simulateMouseClick(widget, kat::controlCentre(widget), QStringLiteral("R"));
}

void KATVirtualButtonAdapter::active()
{
    if (auto *widget = qobject_cast<QWidget *>(object()))
        widget->setFocus(Qt::OtherFocusReason);
}

void KATVirtualRadioButtonAdapter::click(bool)
{
    if (QAbstractButton *button = buttonOf(object()))
        button->click();
}

bool KATVirtualRadioButtonAdapter::checked()
{
    QAbstractButton *button = buttonOf(object());
    return button && button->isChecked();
}

void KATVirtualCheckBoxAdapter::click(bool)
{
    if (QAbstractButton *button = buttonOf(object()))
        button->click();
}

bool KATVirtualCheckBoxAdapter::checked()
{
    QAbstractButton *button = buttonOf(object());
    return button && button->isChecked();
}

void KATVirtualCheckBoxAdapter::setChecked(bool bAValue)
{
    if (checked() != bAValue)
        click(true);
}

void KATVirtualCheckBoxAdapter::mouseDown()
{
    notImplemented();
}

void KATVirtualToolBarAdapter::select(QString)
{
    notImplemented();
}

void KATVirtualToolBarAdapter::popup(QString)
{
    notImplemented();
}

// ---- page controls

void KATVirtualPageControlAdapter::select(QString strAName)
{
    bool found = false;
    for (int i = 0; i < pageCount(); ++i) {
        if (isPageSelectable(i) && pageText(i) == strAName) {
            setCurrentPage(i);
            found = true;
        }
    }
    if (!found)
        throwAdapterException(QStringLiteral("PageControl中没有找到:") + strAName);
}

void KATVirtualPageControlAdapter::selectbyIndex(int nAIndex)
{
    if (nAIndex < 1 || nAIndex > pageCount())
        throwAdapterException(QStringLiteral("超出范围，只能选择1到%1的项").arg(getCount()));
    setCurrentPage(nAIndex - 1);
}

QString KATVirtualPageControlAdapter::selected()
{
    return pageText(currentPage());
}

int KATVirtualPageControlAdapter::getCount()
{
    return pageCount();
}

void KATVirtualPageControlAdapter::close(QString strAName)
{
    QObject *self = object();
    if (self && self->inherits("HPWExplorer::CPropertySetSchemaWidget") && strAName.isEmpty()) {
        auto *widget = qobject_cast<QWidget *>(self);
        if (widget && (widget->isWindow() || widget->inherits("QDialog"))) {
            widget->close();
            return;
        }
        notImplemented();
    }
    bool found = false;
    for (int i = 0; i < pageCount(); ++i) {
        if (isPageSelectable(i) && pageText(i) == strAName) {
            removePage(i);
            found = true;
        }
    }
    if (!found)
        throwAdapterException(QStringLiteral("Can not find ") + strAName + QStringLiteral("in PageControl"));
}

// ---- list views

int KATVirtualListViewAdapter::shownItem(int n)
{
    // Positions count from 1; position 0 would otherwise take item 0 even when it is hidden.
    if (n < 1)
        return -1;
    int count = 0;
    const int items = itemCount();
    for (int i = 0; i < items; ++i) {
        if (isItemShown(i))
            ++count;
        if (count == n)
            return i;
    }
    return -1;
}

int KATVirtualListViewAdapter::itemOfText(const QString &name)
{
    const QString wanted = name.trimmed();
    const int items = itemCount();
    for (int i = 0; i < items; ++i) {
        if (!isItemShown(i))
            continue;
        QString text = itemText(i).trimmed();
        text.remove(QLatin1Char('\r'));
        text.remove(QLatin1Char('\n'));
        if (text == wanted)
            return i;
    }
    for (int i = 0; i < items; ++i)
        if (isItemShown(i) && itemText(i).contains(name))
            return i;
    throwAdapterException(QStringLiteral("Can not find node: ") + name);
}

void KATVirtualListViewAdapter::select(QString strAName)
{
    selectListItem(itemOfText(strAName));
}

void KATVirtualListViewAdapter::selectbyIndex(int nAIndex)
{
    const int index = shownItem(nAIndex);
    if (index < 0)
        throwAdapterException(QStringLiteral("没有找到相应的节点"));
    selectListItem(index);
}

QString KATVirtualListViewAdapter::selected()
{
    return itemText(currentItem());
}

int KATVirtualListViewAdapter::getCount()
{
    int count = 0;
    const int items = itemCount();
    for (int i = 0; i < items; ++i)
        if (isItemShown(i))
            ++count;
    return count;
}

void KATVirtualListViewAdapter::dblClick(QString strAName)
{
    doubleClickItem(itemOfText(strAName));
}

QString KATVirtualListViewAdapter::checked()
{
    QStringList texts;
    const int items = itemCount();
    for (int i = 0; i < items; ++i)
        if (isItemShown(i) && isItemChecked(i))
            texts << itemText(i);
    return texts.join(QLatin1Char('|'));
}

void KATVirtualListViewAdapter::setChecked(QString strANameArr, bool bAValue)
{
    const QStringList names = strANameArr.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    for (const QString &name : names)
        setItemChecked(itemOfText(name), bAValue);
}

void KATVirtualListViewAdapter::click(QString strAName)
{
    if (strAName.isEmpty())
        throwAdapterException(QStringLiteral("Maybe you need to input a NodeName"));
    clickItem(itemOfText(strAName));
}

void KATVirtualListViewAdapter::clickByIndex(int nAIndex)
{
    const int index = shownItem(nAIndex);
    if (index < 0)
        throwAdapterException(QStringLiteral("没有找到相应的节点"));
    clickItem(index);
}

void KATVirtualListViewAdapter::clickByIndex(int nAIndex, double x, double y)
{
    const int index = shownItem(nAIndex);
    if (index < 0)
        throwAdapterException(QStringLiteral("没有找到相应的节点"));
    clickItemAt(index, x, y);
}

void KATVirtualListViewAdapter::active()
{
    activateView();
}

// ---- forms

QWidget *KATVirtualFormAdapter::widget() const
{
    return qobject_cast<QWidget *>(object());
}

void KATVirtualFormAdapter::close()
{
    QWidget *w = widget();
    if (!w || !(w->isWindow() || w->inherits("QDialog")))
        notImplemented();
    w->close();
}

void KATVirtualFormAdapter::active()
{
    QWidget *w = widget();
    if (!w || !w->isWindow())
        notImplemented();
    w->raise();
}

void KATVirtualFormAdapter::winState(QString strANameArr)
{
    QWidget *w = widget();
    if (!w || !w->isWindow())
        notImplemented();
    const QString state = strANameArr.toUpper();
    if (state == QLatin1String("MAX"))
        w->setWindowState(Qt::WindowMaximized);
    else if (state == QLatin1String("MIN"))
        w->setWindowState(Qt::WindowMinimized);
    else if (state == QLatin1String("NORMAL"))
        w->showNormal();
    else if (state == QLatin1String("ACTIVE"))
        w->setWindowState(Qt::WindowActive);
}

QString KATVirtualFormAdapter::getInfo()
{
    return kat::formInfo(widget());
}

// ---- status bars

int KATVirtualStatusBarAdapter::getCount()
{
    return partCount();
}

QString KATVirtualStatusBarAdapter::getTextByIndex(int index)
{
    const int count = partCount();
    if (index < 1 || index > count)
        throwAdapterException(QStringLiteral("Out of range! Please input 1 to %1").arg(count));
    return partText(index - 1);
}

namespace kat {

QString formInfo(QWidget *widget)
{
    if (!widget)
        return QString();
    QString info = widget->windowTitle();
    KATCommonLocator list;
    std::unique_ptr<IFindAdapter> self(createFindAdapter(widget));
    if (self)
        self->children(&list);
    for (int i = 0; i < list.count(); ++i) {
        IFindAdapter *candidate = list.at(i);
        QString text = candidate->caption();
        if (text.trimmed().isEmpty())
            text = candidate->name();
        // The candidate's class name fills the first field, which the format labels as such.
        info += QStringLiteral("\r\n") +
                QStringLiteral("ClassName: %1 Context: %2").arg(candidate->className(), text);
    }
    list.deleteAll();
    return info;
}

} // namespace kat
