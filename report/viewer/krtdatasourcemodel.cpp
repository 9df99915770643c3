/*
 * Serves a flat, read-only table to views by passing each cell and header query on to a grid data
 * source, without keeping a copy of any cell. Queries first check that a source is set and that
 * the position lies within its current counts. The source learns of the model as its observer in
 * setDataSource(), and when it rebuilds it calls onRebuild(), which resets the model so that views
 * ask for everything again.
 */
#include "krtdatasourcemodel.h"
#include "kvntableview/kvntableroles.h"

KRTBaseGridDataSource::~KRTBaseGridDataSource() = default;

bool KRTBaseGridDataSource::showTitle()
{
    return false;
}

QString KRTBaseGridDataSource::initTitle(int col)
{
    Q_UNUSED(col)
    return QString();
}

KRTDataSourceModelPrivate::KRTDataSourceModelPrivate(KRTDataSourceModel *model)
    : observer(model)
{
}

KRTDataSourceModelPrivate::~KRTDataSourceModelPrivate()
{
    // Deleting a null pointer does nothing, so a model that never got a source needs no check.
    delete source;
}

KRTDataSourceModel::KRTDataSourceModel(QObject *parent)
    : KorvanAbstractItemModel(new KRTDataSourceModelPrivate(this), parent)
{
}

KRTDataSourceModel::~KRTDataSourceModel() = default;

KRTDataSourceModelPrivate *KRTDataSourceModel::d() const
{
    return static_cast<KRTDataSourceModelPrivate *>(privatePart());
}

void KRTDataSourceModel::setDataSource(KRTBaseGridDataSource *source)
{
    // No reset is sent from here: views learn of the new rows when the source rebuilds and calls
    // onRebuild(). Null is accepted and leaves the model empty.
    if (source)
        source->attachObserver(d()->observer);
    d()->source = source;
}

KRTBaseGridDataSource *KRTDataSourceModel::dataSource() const
{
    return d()->source;
}

QModelIndex KRTDataSourceModel::index(int row, int column, const QModelIndex &parent) const
{
    // The source's counts straight: the views ask for an index per row and per painted cell.
    KRTBaseGridDataSource *s = d()->source;
    // The null check must stand before the counts, which are read through the pointer. With 3
    // rows, row 3 already gives an invalid index.
    if (parent.isValid() || !s || row < 0 || column < 0 || row >= s->rowCount() || column >= s->colCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KRTDataSourceModel::parent(const QModelIndex &child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int KRTDataSourceModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !d()->source)
        return 0;
    return qMax(0, d()->source->rowCount());
}

int KRTDataSourceModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !d()->source)
        return 0;
    return qMax(0, d()->source->colCount());
}

bool KRTDataSourceModel::hasChildren(const QModelIndex &parent) const
{
    // Only the root has children, and it says so even without a source or with no rows.
    return !parent.isValid();
}

QVariant KRTDataSourceModel::data(const QModelIndex &index, int role) const
{
    KRTBaseGridDataSource *s = d()->source;
    // An index may have been made before the source shrank, so its row and column are tested
    // against the present counts.
    if (!s || !index.isValid() || index.model() != this || index.row() >= s->rowCount() || index.column() >= s->colCount())
        return QVariant();
    const int row = index.row();
    const int col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        // Mind the argument order: displayData() and textAlignment() take the column first, the
        // other cell methods the row.
        return s->displayData(col, row);
    case Qt::FontRole:
        return s->font(row, col);
    case Qt::TextAlignmentRole:
        return s->textAlignment(col, row);
    case Qt::BackgroundRole:
        return s->backGroudColor(row, col);
    case Qt::ForegroundRole:
        return s->foreColor(row, col);
    case KVNRoleRowHeight:
        return s->rowHeight(row);
    case KVNRoleColumnWidth:
        return s->colWidth(col);
    case KVNRoleCellMargins:
        return s->cellMargein(row, col);
    case KVNRoleDiagonal:
        return s->diagonal(row, col);
    case KVNRoleAntiDiagonal:
        return s->antiDiagonal(row, col);
    case KVNRoleMergeId:
        return s->mergeId(row, col);
    case KVNRoleBorderWidths:
        return s->boundLineWidth(row, col);
    default:
        return QVariant();
    }
}

bool KRTDataSourceModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Q_UNUSED(index)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return false;
}

QVariant KRTDataSourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    KRTBaseGridDataSource *s = d()->source;
    if (!s || section < 0)
        return QVariant();
    const long fixed = s->fixRowCount();
    if (orientation == Qt::Horizontal) {
        if (section >= columnCount() || !s->showTitle() || fixed == 0)
            return QVariant();
        // Grid row t is the first title row of the matrix.
        const int t = int(1 - fixed);
        // With 3 fixed rows t is -2. KRTExtendGridDataSource adds its title offset of 2 and
        // reaches entry 0 of its visible rows, so a negative row is meant here.
        switch (role) {
        case Qt::DisplayRole:
            return s->initTitle(section);
        case Qt::FontRole:
            return s->font(t, section);
        case Qt::TextAlignmentRole:
            return s->textAlignment(section, t);
        case Qt::BackgroundRole:
            return s->backGroudColor(t, section);
        case Qt::ForegroundRole:
            return s->foreColor(t, section);
        default:
            return QVariant();
        }
    }
    if (section >= rowCount() || role != Qt::DisplayRole)
        return QVariant();
    // With titles shown, grid row 0 is the last title row and gets number 1.
    if (s->showTitle() && fixed > 0)
        return QString::number(section + 1);
    // Title rows above the data carry no number; numbering starts on the last of them.
    if (section > fixed - 2)
        return QString::number(section - fixed + 2);
    // With 3 fixed rows and titles off, sections 0 and 1 end here blank, section 2 is numbered 1
    // and section 3 is numbered 2.
    return QString(QLatin1String(""));
}

bool KRTDataSourceModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    Q_UNUSED(section)
    Q_UNUSED(orientation)
    Q_UNUSED(value)
    Q_UNUSED(role)
    return false;
}

Qt::ItemFlags KRTDataSourceModel::flags(const QModelIndex &index) const
{
    return KorvanAbstractItemModel::flags(index);
}

void KRTDataSourceModel::onRebuild()
{
    // Nothing is fetched between the two calls because the counts are read live from the source,
    // which must hold its new contents before it calls this.
    beginResetModel();
    endResetModel();
}
