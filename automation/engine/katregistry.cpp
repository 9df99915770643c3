#include "katregistry.h"
#include "katadapters.h"
#include "katexceptions.h"

#include <QVector>

namespace kat {

namespace {

struct AdapterList {
    QVector<const QMetaObject *> classes;
    QVector<Matcher> matchers;
    QVector<QString> targets;

    bool add(const QMetaObject &adapterClass, Matcher matcher, const QString &target)
    {
        if (classes.contains(&adapterClass))
            return false;
        classes.append(&adapterClass);
        matchers.append(std::move(matcher));
        targets.append(target);
        return true;
    }

    QVector<Registration> listing() const
    {
        QVector<Registration> rows;
        for (int i = 0; i < classes.size(); ++i)
            rows.append({classes.at(i), targets.at(i)});
        return rows;
    }

    // -1 when no matcher reaches the object.
    int best(QObject *object) const
    {
        int bestIndex = -1;
        int bestDistance = kNoMatch;
        for (int i = 0; i < classes.size(); ++i) {
            const int d = matchers.at(i)(object);
            if (d < bestDistance) {
                bestIndex = i;
                if (d == 0)
                    break;
                bestDistance = d;
            }
        }
        return bestIndex;
    }
};

struct Registry {
    AdapterList find;
    AdapterList control;
};

// Filled once, by the built-in table, before any other registration or lookup; afterwards
// only the GUI thread reads it.
Registry &registry()
{
    static Registry r;
    static bool filled = false;
    if (!filled) {
        filled = true;
        registerBuiltInAdapters();
    }
    return r;
}

QObject *instantiate(const QMetaObject &adapterClass, QObject *object)
{
    return adapterClass.newInstance(Q_ARG(QObject *, object));
}

[[noreturn]] void noFindAdapter(QObject *object)
{
    throwEngineError(QStringLiteral("【FindApapterNotImplement】Failed to find %1 corresponding to the findadapter, "
                                    "please contact KAT administrators\n")
                         .arg(QLatin1String(object ? object->metaObject()->className() : "")),
                     NotFoundError);
}

} // namespace

int metaObjectDistance(const QMetaObject *object, const QMetaObject *target)
{
    return target ? metaObjectDistanceByName(object, QLatin1String(target->className())) : kNoMatch;
}

int metaObjectDistanceByName(const QMetaObject *object, const QString &className)
{
    int steps = -1;
    for (const QMetaObject *m = object; m; m = m->superClass()) {
        ++steps;
        if (QLatin1String(m->className()) == className)
            return steps;
    }
    return kNoMatch;
}

Matcher matchClass(const QMetaObject &target)
{
    const QMetaObject *t = &target;
    return [t](QObject *o) { return o ? metaObjectDistance(o->metaObject(), t) : kNoMatch; };
}

Matcher matchClassName(const QString &className)
{
    return [className](QObject *o) { return o ? metaObjectDistanceByName(o->metaObject(), className) : kNoMatch; };
}

Matcher matchNever()
{
    return [](QObject *) { return kNoMatch; };
}

bool registerFindAdapter(const QMetaObject &adapterClass, Matcher matcher, const QString &target)
{
    return registry().find.add(adapterClass, std::move(matcher), target);
}

bool registerControlAdapter(const QMetaObject &adapterClass, Matcher matcher, const QString &target)
{
    return registry().control.add(adapterClass, std::move(matcher), target);
}

QVector<Registration> findAdapterRegistrations()
{
    return registry().find.listing();
}

QVector<Registration> controlAdapterRegistrations()
{
    return registry().control.listing();
}

IFindAdapter *createFindAdapter(QObject *object)
{
    const AdapterList &list = registry().find;
    const int index = list.best(object);
    if (index < 0)
        noFindAdapter(object);
    return newFindAdapter(*list.classes.at(index), object);
}

void addFindAdapter(ILocator *list, QObject *object)
{
    IFindAdapter *adapter = createFindAdapter(object);
    if (adapter && list->add(adapter) < 0)
        delete adapter;
}

IControlAdapter *createControlAdapter(QObject *object)
{
    const AdapterList &list = registry().control;
    const int index = list.best(object);
    if (index < 0)
        throwEngineError(QStringLiteral("Failed to find %1 corresponding to the testadapter, please contact KAT administrators")
                             .arg(QLatin1String(object ? object->metaObject()->className() : "")),
                         AdapterError);
    QObject *made = instantiate(*list.classes.at(index), object);
    auto *adapter = qobject_cast<IControlAdapter *>(made);
    if (!adapter)
        delete made;
    return adapter;
}

IFindAdapter *createFindAdapterByName(QObject *object, const QString &className)
{
    const QString wanted = className.toLower();
    for (const QMetaObject *m : registry().find.classes)
        if (QString::fromLatin1(m->className()).toLower() == wanted)
            return newFindAdapter(*m, object);
    noFindAdapter(object);
}

IFindAdapter *newFindAdapter(const QMetaObject &adapterClass, QObject *object)
{
    QObject *made = instantiate(adapterClass, object);
    auto *adapter = qobject_cast<IFindAdapter *>(made);
    if (!adapter)
        delete made;
    return adapter;
}

} // namespace kat
