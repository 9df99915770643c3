#pragma once
// The registry that maps an object's class to the adapter class serving it: the registered
// adapter whose target class lies the fewest superclass steps above the object's own class wins,
// the earlier registration on a tie. The built-in registrations run first, from one ordered table
// (registerBuiltInAdapters), before anything else reaches the registry.
#include <QMetaObject>
#include <QString>
#include <QVector>

#include <climits>
#include <functional>

class IControlAdapter;
class ILocator;
class IFindAdapter;
class QObject;

namespace kat {

constexpr int kNoMatch = INT_MAX;
// Distance from an object to an adapter's target class; kNoMatch when the class is not a base.
using Matcher = std::function<int(QObject *)>;

// Steps from the object's class up to the class of the target's name; class names are compared,
// not meta-objects, so a class known only by name matches wherever it comes from.
int metaObjectDistance(const QMetaObject *object, const QMetaObject *target);
int metaObjectDistanceByName(const QMetaObject *object, const QString &className);

Matcher matchClass(const QMetaObject &target);
template <class T> Matcher matchClass() { return matchClass(T::staticMetaObject); }
// A class of the program under test that the engine does not link against.
Matcher matchClassName(const QString &className);
// Never chosen by distance: bases and adapters created by name.
Matcher matchNever();

// False when the class is already registered. The target names the class the matcher measures
// to, for the listing below.
bool registerFindAdapter(const QMetaObject &adapterClass, Matcher matcher, const QString &target = QString());
bool registerControlAdapter(const QMetaObject &adapterClass, Matcher matcher, const QString &target = QString());

struct Registration {
    const QMetaObject *adapterClass;
    QString target;
};
// Everything registered, in registration order.
QVector<Registration> findAdapterRegistrations();
QVector<Registration> controlAdapterRegistrations();

// The caller owns what these answer.
IFindAdapter *createFindAdapter(QObject *object);
// Adds the object's find adapter to the list, which then owns it (dropped when the list refuses it).
void addFindAdapter(ILocator *list, QObject *object);
IControlAdapter *createControlAdapter(QObject *object);
// The first registered find adapter of that class name, ignoring case.
IFindAdapter *createFindAdapterByName(QObject *object, const QString &className);
// Null when the class makes no find adapter over the object.
IFindAdapter *newFindAdapter(const QMetaObject &adapterClass, QObject *object);

// The built-in registration table, in registration order.
void registerBuiltInAdapters();

} // namespace kat
