#include "korvanabstractitemmodel.h"

IKVNItemStyleDataChangeEvent::~IKVNItemStyleDataChangeEvent() = default;

// The base's own state; the derived models keep theirs.
class KorvanAbstractItemModelPrivate {
};

KorvanAbstractItemModel::KorvanAbstractItemModel(QObject *parent)
    : QAbstractItemModel(parent), d(std::make_unique<KorvanAbstractItemModelPrivate>())
{
}

KorvanAbstractItemModel::~KorvanAbstractItemModel() = default;

Qt::ItemFlags KorvanAbstractItemModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

bool KorvanAbstractItemModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(index)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return false;
}

void KorvanAbstractItemModel::afterCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
}
