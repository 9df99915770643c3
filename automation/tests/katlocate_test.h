#pragma once
// Locating as a request does, in this process: what a locator path lists, and the control
// adapter of the one object it ends at.
#include "katlocator.h"
#include "katregistry.h"
#include "kattestapp.h"

#include <QCoreApplication>
#include <QStringList>

#include <memory>

namespace katlocate_test {

struct Found {
    QStringList captions;
    QStringList types;
    QList<QObject *> objects;
};

inline Found found(const QString &path, bool partial = false)
{
    kattest::initApplication();
    Found result;
    KATKorvanLocatorParser parser(qApp, partial);
    std::unique_ptr<KATCommonLocator> list(parser.parse(path));
    for (int i = 0; list && i < list->count(); ++i) {
        IFindAdapter *entry = list->at(i);
        result.captions << entry->caption();
        result.types << entry->className();
        result.objects << entry->object();
    }
    if (list)
        list->deleteAll();
    return result;
}

// Null unless the path ends at exactly one object; virtual controls pass to the adapter.
inline std::unique_ptr<IControlAdapter> locateOne(const QString &path, bool partial = false)
{
    kattest::initApplication();
    KATKorvanLocatorParser parser(qApp, partial);
    std::unique_ptr<KATCommonLocator> list(parser.parse(path));
    std::unique_ptr<IControlAdapter> adapter;
    if (list && list->count() == 1) {
        IFindAdapter *entry = list->at(0);
        if (entry->isVirtual())
            entry->setOwnsObject(false);
        adapter.reset(kat::createControlAdapter(entry->control()));
    }
    if (list)
        list->deleteAll();
    return adapter;
}

} // namespace katlocate_test
