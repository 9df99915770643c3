#include "katbuttonadapters.h"
#include "katinput.h"

#include <QAbstractButton>

void KATVirtualButtonAdapter::click(bool centerclick)
{
    Q_UNUSED(centerclick)
    if (auto *button = qobject_cast<QAbstractButton *>(object()))
        button->click();
}

bool KATVirtualButtonAdapter::checked()
{
    auto *button = qobject_cast<QAbstractButton *>(object());
    return button && button->isCheckable() && button->isChecked();
}

void KATVirtualButtonAdapter::rightClick()
{
    auto *widget = qobject_cast<QWidget *>(object());
    if (!widget) {
        IButton::rightClick();
        return;
    }
    kat::simulateMouseClick(widget, kat::controlCentre(widget), QStringLiteral("R"));
}
