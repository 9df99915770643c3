#pragma once
// A double-click on a button is one click. The window system makes the second press of a
// double-click a double-click event on whatever lies under the pointer then, and a button takes
// that event as another press: when the first click moved a road on to a page whose button lies
// at the same place (the pricing road's 下一步 on the tree and the confirmation pages), the second
// click went on again at once, past a page the user never saw.
class QCoreApplication;
class QObject;

namespace kshell {
// From now on a double-click on a button or a click label of the program reaches it as its first
// click only: the filter, a child of the application, does it for the application's life (deleted
// sooner, it stops). Once per application: again, it returns null and changes nothing.
QObject *takeDoubleClicksAsOneClick(QCoreApplication *app);
} // namespace kshell
