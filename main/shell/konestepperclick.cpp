#include "konestepperclick.h"

#include "kmxclicklabel.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEvent>

namespace {

const char *const kFilterName = "doubleClickAsOneClick";

class KDoubleClickFilter : public QObject {
public:
    explicit KDoubleClickFilter(QObject *parent) : QObject(parent) { setObjectName(QLatin1String(kFilterName)); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The press of the first click has done what the click does; the release that follows
        // this finds the button up and clicks nothing.
        if (event->type() == QEvent::MouseButtonDblClick
            && (qobject_cast<QAbstractButton *>(watched) || qobject_cast<KMXClickLabel *>(watched)))
            return true;
        return false;
    }
};

} // namespace

namespace kshell {

QObject *takeDoubleClicksAsOneClick(QCoreApplication *app)
{
    if (!app || app->findChild<QObject *>(QLatin1String(kFilterName), Qt::FindDirectChildrenOnly))
        return nullptr;
    auto *filter = new KDoubleClickFilter(app);
    app->installEventFilter(filter);
    return filter;
}

} // namespace kshell
