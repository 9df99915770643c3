#pragma once
// The item-model base of the maker's table models: a QAbstractItemModel whose cells are
// selectable, enabled and read-only unless a model says otherwise, with a hook for changes of
// the current cell. Derived models implement index, parent, rowCount and columnCount, and
// extend data; a derived model may bring a private part of its own, derived from the base's.
#include "kvncommonexport.h"

#include <QAbstractItemModel>

#include <memory>

// Receiver of changes to the look of items; the models are one.
class KVNCOMMON_EXPORT IKVNItemStyleDataChangeEvent {
public:
    virtual ~IKVNItemStyleDataChangeEvent();
};

// The private part of a model; derived models keep their state in a subclass of it.
class KVNCOMMON_EXPORT KorvanAbstractItemModelPrivate {
public:
    KorvanAbstractItemModelPrivate();
    virtual ~KorvanAbstractItemModelPrivate();
    KorvanAbstractItemModelPrivate(const KorvanAbstractItemModelPrivate &) = delete;
    KorvanAbstractItemModelPrivate &operator=(const KorvanAbstractItemModelPrivate &) = delete;
};

class KVNCOMMON_EXPORT KorvanAbstractItemModel : public QAbstractItemModel, public IKVNItemStyleDataChangeEvent {
    Q_OBJECT
public:
    explicit KorvanAbstractItemModel(QObject *parent = nullptr);
    // Takes the private part (a default one when null).
    KorvanAbstractItemModel(KorvanAbstractItemModelPrivate *privatePart, QObject *parent);
    ~KorvanAbstractItemModel() override;

    // Selectable and enabled, never editable; no flags for an invalid index.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // No data for any role: the derived models answer theirs.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // Read-only: changes nothing and answers false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Called by the views after the current cell changed; does nothing here.
    virtual void afterCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

protected:
    KorvanAbstractItemModelPrivate *privatePart() const { return d.get(); }

private:
    std::unique_ptr<KorvanAbstractItemModelPrivate> d;
};
