#include "katwidgetadapters.h"
#include "katinput.h"

#include <QGroupBox>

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
