/*
 * Gives the table models their neutral answers, so a derived model overrides just what it
 * supports. Both constructors end in the one that sets the private part, which therefore exists
 * for the model's whole life and is deleted with it.
 */
#include "korvanabstractitemmodel.h"

IKVNItemStyleDataChangeEvent::~IKVNItemStyleDataChangeEvent() = default;

KorvanAbstractItemModelPrivate::KorvanAbstractItemModelPrivate() = default;
KorvanAbstractItemModelPrivate::~KorvanAbstractItemModelPrivate() = default;

KorvanAbstractItemModel::KorvanAbstractItemModel(QObject *parent)
    : KorvanAbstractItemModel(nullptr, parent)
{
}

// The model owns privatePart from here on: it must come from new, and must not be deleted
// elsewhere or given to a second model.
KorvanAbstractItemModel::KorvanAbstractItemModel(KorvanAbstractItemModelPrivate *privatePart, QObject *parent)
    : QAbstractItemModel(parent), d(privatePart ? privatePart : new KorvanAbstractItemModelPrivate)
{
}

QVariant KorvanAbstractItemModel::data(const QModelIndex &index, int role) const
{
    Q_UNUSED(index)
    Q_UNUSED(role)
    return QVariant();
}

KorvanAbstractItemModel::~KorvanAbstractItemModel() = default;

Qt::ItemFlags KorvanAbstractItemModel::flags(const QModelIndex &index) const
{
    // An invalid index stands for no cell, such as the root, so it can't be selected.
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
