#include "katwidgetadapters.h"
#include "katinput.h"
#include "katlocator.h"
#include "katregistry.h"

#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>

#include <QException>
#include <memory>

namespace {

QGroupBox *checkableBox(QObject *object)
{
    auto *box = qobject_cast<QGroupBox *>(object);
    return box && box->isCheckable() ? box : nullptr;
}

} // namespace

void KATQGroupBoxAdapter::setChecked(bool checked)
{
    if (QGroupBox *box = checkableBox(object())) {
        box->setFocus(Qt::OtherFocusReason);
        box->setChecked(checked);
    }
}

bool KATQGroupBoxAdapter::checked()
{
    QGroupBox *box = checkableBox(object());
    return box && box->isChecked();
}

void KATQGroupBoxAdapter::click(bool)
{
    // The check indicator sits in the title, near the top-left corner.
    if (QGroupBox *box = checkableBox(object())) {
        const QRect r = box->rect();
        kat::systemClick(box, box->mapToGlobal(QPoint(r.left() + 10, r.top() + 5)), QStringLiteral("l"));
    }
}

void KATQLabelAdapter::click(QString strAName)
{
    auto *label = qobject_cast<QLabel *>(object());
    if (!label)
        notImplemented();
    const QRect r = label->rect();
    const int width = r.right() - r.left() + 1;
    QPoint point((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2);
    const QString side = strAName.toUpper();
    if (side == QLatin1String("LEFT"))
        point.rx() -= width / 4;
    else if (side == QLatin1String("RIGHT"))
        point.rx() += width / 4;
    else if (!strAName.isEmpty())
        notImplemented();
    kat::simulateMouseClick(label, label->mapToGlobal(point), QStringLiteral("l"));
}

QString KATQLabelAdapter::getText()
{
    auto *label = qobject_cast<QLabel *>(object());
    return label ? label->text() : QString();
}

void KATQLabelAdapter::dbClick()
{
    if (auto *label = qobject_cast<QLabel *>(object()))
        kat::simulateDoubleClick(label, kat::controlCentre(label));
}

void KATQLabelAdapter::active()
{
    if (auto *label = qobject_cast<QLabel *>(object()))
        label->setFocus(Qt::OtherFocusReason);
}

int KATQStatusBarAdapter::partCount()
{
    try {
        std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(object()));
        KATCommonLocator list;
        const int count = adapter->children(&list);
        list.clearAndDelete();
        return count + 1;
    } catch (const QException &) {
        return 0;
    }
}

QString KATQStatusBarAdapter::partText(int index)
{
    if (index == 0) {
        auto *bar = qobject_cast<QStatusBar *>(object());
        return bar ? bar->currentMessage() : QString();
    }
    try {
        std::unique_ptr<IFindAdapter> adapter(kat::createFindAdapter(object()));
        KATCommonLocator list;
        adapter->children(&list);
        const QString text = index - 1 < list.count() ? list.at(index - 1)->caption() : QString();
        list.clearAndDelete();
        return text;
    } catch (const QException &) {
        return QString();
    }
}
