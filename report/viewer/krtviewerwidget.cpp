/*
 * Shows the tables of a report data store in two independent grids. Each half is a chain: a combo
 * box picks an index, a slot hands that table to the half's source, the source notifies its model
 * as observer, and the model resets so the view reads everything again. Models hold no data and
 * ask their source on each call, and the source asks the table in turn. Since models and views
 * belong to the widget tree but sources don't, the order of attaching and freeing matters in
 * initData and the destructor.
 */
#include "krtviewerwidget.h"
#include "kvntableview/korvantableview.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------------------------
// KRTViewerDataSource

void KRTViewerDataSource::setTable(KRTTable table)
{
    // The table must be stored before the observer is told, because the reset it triggers makes
    // views read the new counts and texts at once.
    m_table = table;
    if (m_observer)
        m_observer->onRebuild();
}

// Fetched anew for each read, so a change of table leaves nothing cached to invalidate. A null
// table gives a null data source, which the readers below turn into zero counts and empty texts.
KRTDataSource KRTViewerDataSource::source()
{
    return m_table.isNull() ? KRTDataSource() : m_table.dataSource();
}

int KRTViewerDataSource::rowCount()
{
    KRTDataSource s = source();
    return s.isNull() ? 0 : s.recordCount();
}

int KRTViewerDataSource::colCount()
{
    KRTDataSource s = source();
    return s.isNull() ? 0 : s.fieldSchemaCount();
}

// Neither index is range-checked here; the model checks both before it asks.
QVariant KRTViewerDataSource::displayData(int col, int row)
{
    KRTDataSource s = source();
    if (s.isNull())
        return QVariant();
    return QVariant(s.records(row).asString(s.fieldSchemas(col)));
}

QString KRTViewerDataSource::titleData(int col)
{
    KRTDataSource s = source();
    return s.isNull() ? QString() : s.fieldSchemas(col).fieldName();
}

// Rows count from 0 and their labels from 1: row 0 is headed "1".
QString KRTViewerDataSource::rowData(int row)
{
    return QString::number(row + 1);
}

// ---------------------------------------------------------------------------------------------
// KRTViewerModel

KRTViewerModelPrivate::~KRTViewerModelPrivate() = default;

KRTViewerModel::KRTViewerModel(QObject *parent)
    : KorvanAbstractItemModel(new KRTViewerModelPrivate, parent)
{
}

KRTViewerModel::~KRTViewerModel() = default;

KRTViewerModelPrivate *KRTViewerModel::d() const
{
    return static_cast<KRTViewerModelPrivate *>(privatePart());
}

// Attaching sends no reset by itself, so a view learns of the new source's contents with the next
// setTable. Null detaches the model, which then reports no rows or columns.
void KRTViewerModel::setDataSource(KRTViewerDataSource *source)
{
    if (source)
        source->attachObserver(this);
    d()->source = source;
}

KRTViewerDataSource *KRTViewerModel::dataSource() const
{
    return d()->source;
}

// The model is flat, so a valid parent has no cells below it. With 5 records of 3 fields, (4, 2)
// is the last valid position and (5, 0) gives an invalid index.
QModelIndex KRTViewerModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || !d()->source || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex KRTViewerModel::parent(const QModelIndex &child) const
{
    Q_UNUSED(child)
    return QModelIndex();
}

int KRTViewerModel::rowCount(const QModelIndex &parent) const
{
    // A negative count from the source is raised to 0, so the range checks built on this never see
    // one.
    return parent.isValid() || !d()->source ? 0 : qMax(0, d()->source->rowCount());
}

int KRTViewerModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !d()->source ? 0 : qMax(0, d()->source->colCount());
}

bool KRTViewerModel::hasChildren(const QModelIndex &parent) const
{
    return !parent.isValid();
}

QVariant KRTViewerModel::data(const QModelIndex &index, int role) const
{
    if (role == Qt::DisplayRole) {
        // The range is checked again because an index made before a reset may point past the end
        // of a smaller table.
        if (!d()->source || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
            return QVariant();
        return d()->source->displayData(index.column(), index.row());
    }
    return KorvanAbstractItemModel::data(index, role);
}

QVariant KRTViewerModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Roles other than the display text get nothing here instead of going to the base class.
    if (!d()->source || role != Qt::DisplayRole || section < 0)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section < columnCount() ? QVariant(d()->source->titleData(section)) : QVariant();
    return section < rowCount() ? QVariant(d()->source->rowData(section)) : QVariant();
}

Qt::ItemFlags KRTViewerModel::flags(const QModelIndex &index) const
{
    return KorvanAbstractItemModel::flags(index) & ~Qt::ItemIsSelectable;
}

// By now the source already holds the new table, so nothing stands between the two calls. The
// reset makes the views drop their old indexes and query counts, headers and cells again.
void KRTViewerModel::onRebuild()
{
    beginResetModel();
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// KRTViewerWidget

KRTViewerWidget::KRTViewerWidget(QWidget *parent)
    : QWidget(parent, Qt::Dialog)
{
    // The layout places the widgets initForm creates, so this order is required.
    initForm();
    layOutForm();
}

KRTViewerWidget::~KRTViewerWidget()
{
    // The views (and the models, their children) go with the widget; the sources are ours.
    if (m_topModel)
        m_topModel->setDataSource(nullptr);
    if (m_downModel)
        m_downModel->setDataSource(nullptr);
    delete m_topSource;
    delete m_downSource;
}

void KRTViewerWidget::initForm()
{
    setWindowTitle(tr("Report data source viewer"));
    // Qt can give dialogs a question-mark title button; clearing the hint removes it.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setMinimumSize(800, 600);
    m_topLabel = new QLabel(tr("Data table"), this);
    m_topCombo = new QComboBox(this);
    m_topView = new KorvanTableView(this);
    m_downLabel = new QLabel(tr("Data table"), this);
    m_downCombo = new QComboBox(this);
    m_downView = new KorvanTableView(this);
}

void KRTViewerWidget::layOutForm()
{
    auto *outer = new QVBoxLayout(this);
    auto *topRow = new QHBoxLayout;
    topRow->addWidget(m_topLabel);
    topRow->addWidget(m_topCombo);
    // The expanding spacer takes the spare width and keeps the label and combo box together on the
    // left.
    topRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(topRow);
    auto *topBox = new QVBoxLayout;
    topBox->addWidget(m_topView);
    outer->addLayout(topBox);
    auto *downRow = new QHBoxLayout;
    downRow->addWidget(m_downLabel);
    downRow->addWidget(m_downCombo);
    downRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    outer->addLayout(downRow);
    auto *downBox = new QVBoxLayout;
    downBox->addWidget(m_downView);
    outer->addLayout(downBox);
}

void KRTViewerWidget::initData(KRTDataStore store)
{
    if (store.isNull() || store.count() == 0)
        return;
    // Clearing and refilling a combo box changes its current index. With the slots still
    // connected, that would switch tables in the old sources while the lists and stores are being
    // replaced. On the first call there is nothing to disconnect, which does no harm.
    disconnect(m_topCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &KRTViewerWidget::setTopDataTableNewDataSource);
    disconnect(m_downCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
               &KRTViewerWidget::setDownDataTableNewDataSource);
    m_topCombo->clear();
    m_downCombo->clear();
    m_topStore = store;
    m_downStore = store;
    const int count = store.count();
    for (int i = 0; i < count; ++i) {
        const QString name = store.items(i).name();
        m_topCombo->insertItem(i, QIcon(), name, QVariant());
        m_downCombo->insertItem(i, QIcon(), name, QVariant());
    }

    // The earlier halves are freed once the views hold the new ones.
    KRTViewerDataSource *oldTopSource = m_topSource, *oldDownSource = m_downSource;
    KRTViewerModel *oldTopModel = m_topModel, *oldDownModel = m_downModel;

    // The order counts: the source must have its observer before it gets a table, or the view
    // would not hear of it. The slot is connected last, so only later choices reach it.
    m_topSource = new KRTViewerDataSource;
    m_topModel = new KRTViewerModel(m_topView);
    m_topView->setModel(m_topModel);
    m_topModel->setDataSource(m_topSource);
    m_topSource->setTable(store.items(0));
    connect(m_topCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KRTViewerWidget::setTopDataTableNewDataSource);

    m_downSource = new KRTViewerDataSource;
    m_downModel = new KRTViewerModel(m_downView);
    m_downView->setModel(m_downModel);
    m_downModel->setDataSource(m_downSource);
    if (count >= 2) {
        // The slot is not connected yet, so moving the box to entry 1 loads nothing and the table
        // is set explicitly. With a single table the box stays on entry 0, where filling it left
        // it.
        m_downCombo->setCurrentIndex(1);
        m_downSource->setTable(store.items(1));
    } else {
        m_downSource->setTable(store.items(0));
    }
    connect(m_downCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &KRTViewerWidget::setDownDataTableNewDataSource);

    // Models go before the sources they point to. Deleting them here also keeps replaced models
    // from piling up as children of the views.
    delete oldTopModel;
    delete oldDownModel;
    delete oldTopSource;
    delete oldDownSource;
}

void KRTViewerWidget::setTopDataTableNewDataSource(int index)
{
    // A combo box reports -1 when it has no current entry, and this public slot can also be called
    // before initData has made a source; both leave the shown table alone.
    if (m_topSource && !m_topStore.isNull() && index >= 0 && index < m_topStore.count())
        m_topSource->setTable(m_topStore.items(index));
}

void KRTViewerWidget::setDownDataTableNewDataSource(int index)
{
    if (m_downSource && !m_downStore.isNull() && index >= 0 && index < m_downStore.count())
        m_downSource->setTable(m_downStore.items(index));
}

void KRTViewerWidget::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        close();
}
