#pragma once
// The item model of report table views over a grid data source, under fixed roles: 0 text,
// 6 font, 7 alignment, 8 background, 9 foreground, 259 row height, 260 column width, 262
// margins, 265 and 266 the diagonals, 268 the merge identity, 274 the border widths. It is
// read-only and learns of changes only through a full reset.
#include "krtbasegriddatasource.h"
#include "kvncommon/korvanabstractitemmodel.h"

class KRTDataSourceModel;

class KRTCOMMON_EXPORT KRTDataSourceModelPrivate : public KorvanAbstractItemModelPrivate {
public:
    explicit KRTDataSourceModelPrivate(KRTDataSourceModel *model);
    ~KRTDataSourceModelPrivate() override;

    // Owned; an earlier source replaced by setDataSource is left to its caller.
    KRTBaseGridDataSource *source = nullptr;
    KRTDataSourceObserver *observer = nullptr;
};

class KRTCOMMON_EXPORT KRTDataSourceModel : public KorvanAbstractItemModel, public KRTDataSourceObserver {
    Q_OBJECT
public:
    explicit KRTDataSourceModel(QObject *parent = nullptr);
    ~KRTDataSourceModel() override;

    // Becomes the source's observer and takes it over; the source resets the model.
    void setDataSource(KRTBaseGridDataSource *source);
    KRTBaseGridDataSource *dataSource() const;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    void onRebuild() override;

private:
    KRTDataSourceModelPrivate *d() const;
};
