/*
 * Keeps the command interfaces known by name in one list and searches it by exact class name.
 */
#include "katinterfaces.h"

namespace kat {

const QList<const QMetaObject *> &commandInterfaceList()
{
    // Built on the first call and kept until exit, so the returned reference stays valid.
    static const QList<const QMetaObject *> list = {
        &IButton::staticMetaObject,     &IRadioButton::staticMetaObject, &IEdit::staticMetaObject,
        &IMenu::staticMetaObject,       &IPopupMenu::staticMetaObject,   &ILabel::staticMetaObject,
        &IForm::staticMetaObject,       &IToolBar::staticMetaObject,     &IComboBox::staticMetaObject,
        &IPageControl::staticMetaObject, &IListView::staticMetaObject,   &ITreeView::staticMetaObject,
        &IGrid::staticMetaObject,       &IToolKit::staticMetaObject,     &ICheckBox::staticMetaObject,
        &ICell::staticMetaObject,       &IStatusBar::staticMetaObject,   &IGroupBox::staticMetaObject,
        &IVdeditor::staticMetaObject,   &IChart::staticMetaObject,
    };
    return list;
}

const QMetaObject *findCommandInterface(const QString &name)
{
    for (const QMetaObject *meta : commandInterfaceList())
        if (QLatin1String(meta->className()) == name)
            return meta;
    // Base kinds such as IList and IMatrix, and the viewers, are not entered, so their names end
    // here.
    return nullptr;
}

} // namespace kat
