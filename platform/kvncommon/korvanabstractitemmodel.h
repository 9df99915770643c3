#pragma once
// The item-model base of the maker's table models: a QAbstractItemModel whose cells are
// selectable, enabled and read-only unless a model says otherwise, with a hook for changes of
// the current cell. Derived models implement index, parent, rowCount, columnCount and data.
#include "kvncommonexport.h"

#include <QAbstractItemModel>

#include <memory>

// Receiver of changes to the look of items; the models are one.
class KVNCOMMON_EXPORT IKVNItemStyleDataChangeEvent {
public:
    virtual ~IKVNItemStyleDataChangeEvent();
};

class KorvanAbstractItemModelPrivate;

class KVNCOMMON_EXPORT KorvanAbstractItemModel : public QAbstractItemModel, public IKVNItemStyleDataChangeEvent {
    Q_OBJECT
public:
    explicit KorvanAbstractItemModel(QObject *parent = nullptr);
    ~KorvanAbstractItemModel() override;

    // Selectable and enabled, never editable; no flags for an invalid index.
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // Read-only: changes nothing and answers false.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // Called by the views after the current cell changed; does nothing here.
    virtual void afterCurrentChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    std::unique_ptr<KorvanAbstractItemModelPrivate> d;
};
