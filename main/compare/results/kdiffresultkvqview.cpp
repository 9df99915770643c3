/*
 * Fills a table, a matching one-row header table and a bar chart from one data source.
 * KVQData::loadData() reads the distinct items, numbers them by code, then looks up each project's
 * figure; project i sits at index i of a row's values and in column i + 3. KVQHeaderData derives
 * from it to share the project list and the column count. The view needs setDataSource() first and
 * refresh() after it: loading resets the models, while refresh() fits the columns and selects a
 * row, which passes through slot_onSelectionChanged() into the histogram source and redraws the
 * chart.
 */
#include "kdiffresultkvqview.h"

#include "kdiffdatasource.h"
#include "kdiffresultcommon.h"
#include "kresulttablesettings.h"

#include "comparecentre/charts/kmxhistogramview.h"
#include "ktb/ktb.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

KVQData::KVQData(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int KVQData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int KVQData::columnCount(const QModelIndex &parent) const
{
    // Three fixed columns (number, name, unit) precede the projects, so 4 projects give 7 columns.
    // KVQHeaderData inherits this count, which keeps its columns in step with the body.
    return parent.isValid() ? 0 : m_projectNames.size() + 3;
}

QVariant KVQData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r < 0 || r >= rowCount() || c < 0 || c >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole: {
        const std::vector<QString> &row = m_rows[size_t(r)];
        // Column 0 shows the outline number, not the code held at row.at(0); columns 1 and 2 match
        // the name and unit by index. The size test covers a load in which numberCodes() returned
        // early and left m_numbers empty.
        if (c == 0)
            return size_t(r) < m_numbers.size() ? m_numbers[size_t(r)] : QString();
        if (c < 3)
            return row.at(size_t(c));
        const std::vector<double> &values = m_values[size_t(r)];
        // Column 4 reads values[1], the second project. loadValues() gives m_headings a line of
        // the same length, so this one bound serves both vectors.
        if (size_t(c - 3) >= values.size())
            return QVariant();
        // A heading is blank, as the exported sheet shows it, not a measured 0.
        if (m_headings[size_t(r)][size_t(c - 3)])
            return QString();
        return kdiffresult::valueText(values[size_t(c - 3)]);
    }
    case Qt::TextAlignmentRole:
        if (c < 2)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return c == 2 ? int(Qt::AlignCenter) : int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return kdiffresult::cellBackground();
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::ForegroundRole:
        return kdiffresult::cellForeground();
    default:
        return QVariant();
    }
}

QString KVQData::outlineNumber(const QString &code) const
{
    // The second bound matters when there was no ElementCode table: rows then exist without
    // numbers, and the result is an empty string, as it is for an unknown code.
    for (size_t r = 0; r < m_rows.size() && r < m_numbers.size(); ++r)
        if (m_rows[r].at(0) == code)
            return m_numbers[r];
    return QString();
}

int KVQData::firstRowWithFigures() const
{
    // There is one flag per row, so the distance to the first true is a row number: {false, false,
    // true} gives 2. An empty model also gives 0, so callers must check rowCount() before using
    // the result as a row.
    const auto found = std::find(m_figures.begin(), m_figures.end(), true);
    return found == m_figures.end() ? 0 : int(found - m_figures.begin());
}

void KVQData::loadData(KDiffDataSource *source)
{
    // The reset has to enclose every change to the vectors, because the attached view reads them
    // through data(). A null source leaves no rows and just the three fixed columns.
    beginResetModel();
    m_source = source;
    m_rows.clear();
    m_projectNames.clear();
    m_values.clear();
    m_headings.clear();
    m_figures.clear();
    m_numbers.clear();
    if (m_source) {
        // Distinct applies to code, name and unit together, so one code with two names gives two
        // rows. The ascending order puts 001 ahead of 001002, which numberCodes() relies on.
        const KTBTable rows = kdiffresult::run(m_source->model(), QStringLiteral("select distinct pbselementcode,pbselementname,unit FROM "
                                                                                 "MatchResult where zbmodeltype=2 order by pbselementcode"));
        for (int i = 0, n = rows.recordCount(); i < n; ++i) {
            const KTBRecord r = rows.records(i);
            m_rows.push_back({r.asString(QStringLiteral("pbselementcode")), r.asString(QStringLiteral("pbselementname")),
                              r.asString(QStringLiteral("unit"))});
        }
        numberCodes();
        loadValues();
    }
    endResetModel();
}

void KVQData::numberCodes()
{
    const KTBTable table = m_source->model().findTable(QStringLiteral("DB"), QStringLiteral("ElementCode"));
    // loadData() still goes on to loadValues() after this return, so the figures appear beside a
    // blank number column.
    if (table.isNull())
        return;
    // The table is filled afresh on each load; otherwise the new records would be added to those
    // of the load before.
    table.clear();
    struct Entry {
        KTBRecord record;
        QString code;
        QString flag;
    };
    std::vector<Entry> entries;
    for (const std::vector<QString> &row : m_rows) {
        KTBRecord r = table.newRecord();
        r.setAsString(QStringLiteral("PbsElementCode"), row.at(0));
        table.append(r);
        // The flag starts as whatever the new record holds. An entry keeps it when no number is
        // assigned below, as for 005001 when 005 is not among the rows.
        entries.push_back({r, row.at(0), r.asString(QStringLiteral("Flag"))});
    }
    // The top level in table order, then each code's children (three characters more, ordered by
    // code) from its own number down, parents before children as the codes ascend. Worked out
    // in memory rather than one statement per code; the numbers written are the same.
    int top = 0;
    for (Entry &e : entries) {
        // Codes of up to three characters, an empty one included, count as top level: 001 and 002
        // become 1 and 2.
        if (e.code.size() <= 3)
            e.flag = QString::number(++top);
    }
    QHash<QString, std::vector<size_t>> children;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString &code = entries[i].code;
        // The key is the code less its last three characters: 001002 is filed under 001, and
        // 001002001 under 001002. Indexes are stored because the flags are written back into
        // entries.
        if (code.size() > 3)
            children[code.left(code.size() - 3)].push_back(i);
    }
    // Stability keeps rows that share a code in table order, so if 001001 occurs twice, the
    // earlier row gets 1.1 and the later one 1.2.
    for (auto it = children.begin(); it != children.end(); ++it)
        std::stable_sort(it->begin(), it->end(), [&entries](size_t a, size_t b) { return entries[a].code < entries[b].code; });
    for (const Entry &parent : entries) {
        // An empty code has no children: it is no prefix of a real one.
        if (parent.code.isEmpty())
            continue;
        const auto found = children.constFind(parent.code);
        if (found == children.constEnd())
            continue;
        int k = 0;
        // The parent's flag must be final by now. With 001 flagged 1, its second child 001002
        // becomes 1.2; the outer loop reaches that entry later and gives 001002001 the flag 1.2.1.
        for (size_t child : *found)
            entries[child].flag = QStringLiteral("%1.%2").arg(parent.flag).arg(++k);
    }
    // A number is pushed for each entry, even an empty one, so m_numbers stays parallel to m_rows.
    for (Entry &e : entries) {
        e.record.setAsString(QStringLiteral("Flag"), e.flag);
        m_numbers.push_back(e.flag);
    }
}

// Ids and names are appended in the same pass and so share their index: loadValues() looks a
// figure up by id, and the name at that position heads its column. The header model passes null
// because it needs no ids.
void KVQData::loadProjects(QStringList *ids)
{
    // The projects the other pages show: a failed one has no column here either.
    KDiffDataSource::Rows projects;
    m_source->projectList(projects);
    m_projectNames.clear();
    for (const std::vector<QString> &project : projects) {
        if (ids)
            ids->append(project.at(0));
        m_projectNames.append(project.at(1));
    }
}

void KVQData::loadValues()
{
    QStringList ids;
    loadProjects(&ids);
    // Quantity records only: a price record of the same code is no quantity.
    kdiffresult::MatchValues values;
    values.load(m_source->model(), 2);
    for (const std::vector<QString> &row : m_rows) {
        std::vector<double> line;
        std::vector<bool> headings;
        bool figure = false;
        for (const QString &id : qAsConst(ids)) {
            // The project's record of this code under this name: a code that names another
            // quantity in another project (a bill numbered per project) is not this row's.
            const kdiffresult::MatchValues::Values found = values.find(id, row.at(0), row.at(1));
            const bool recorded = values.has(id, row.at(0), row.at(1));
            // A value is pushed even when the project has no record, so the figures of later
            // projects do not slide into the wrong column.
            line.push_back(found.unitIndex);
            // The calculation writes a group of quantities with no measure code and no unit; a
            // measured quantity carries them from its template element, also when it is 0.
            const bool heading = recorded && found.unmeasured && found.measureValue == 0 && found.unitIndex == 0;
            // A recorded, unmeasured 0 is a heading and shows blank, while a recorded, measured 0
            // is a figure. A project without a record is neither, so it does not make the row
            // count as one with figures.
            headings.push_back(heading);
            figure = figure || (recorded && !heading);
        }
        m_values.push_back(std::move(line));
        m_headings.push_back(std::move(headings));
        m_figures.push_back(figure);
    }
}

KVQHeaderData::KVQHeaderData(QObject *parent)
    : KVQData(parent)
{
}

int KVQHeaderData::rowCount(const QModelIndex &parent) const
{
    // This class does not fill m_rows, so the inherited count would be 0 and the header table
    // would stay empty.
    return parent.isValid() ? 0 : 1;
}

Qt::ItemFlags KVQHeaderData::flags(const QModelIndex &) const
{
    // With no flags the cells are neither enabled nor selectable, so a click cannot select the
    // header row as if it were data.
    return Qt::NoItemFlags;
}

QVariant KVQHeaderData::data(const QModelIndex &index, int role) const
{
    const int r = index.row(), c = index.column();
    if (!index.isValid() || r != 0 || c < 0 || c >= columnCount())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        if (c == 0)
            return QStringLiteral("编号");
        if (c == 1)
            return QStringLiteral("指标项");
        if (c == 2)
            return QStringLiteral("单位");
        return m_projectNames.value(c - 3);
    case Qt::ToolTipRole:
        return c >= 3 ? QVariant(m_projectNames.value(c - 3)) : QVariant();
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        return kdiffresult::headerBackground();
    case Qt::FontRole:
        return kdiffresult::cellFont();
    case Qt::ForegroundRole:
        return kdiffresult::headerForeground();
    default:
        return QVariant();
    }
}

void KVQHeaderData::loadData(KDiffDataSource *source)
{
    beginResetModel();
    m_source = source;
    m_values.clear();
    m_projectNames.clear();
    // The body model asks its source for the same list, so both models must be loaded from the
    // same source for names and figures to line up.
    if (m_source)
        loadProjects(nullptr);
    endResetModel();
}

KVQHistogramDataSource::~KVQHistogramDataSource() = default;

int KVQHistogramDataSource::count()
{
    return m_names.size();
}

QString KVQHistogramDataSource::name(int i)
{
    return m_names.value(i);
}

double KVQHistogramDataSource::value(int i)
{
    // An index out of range gives 0.0, just as name() gives an empty string, so a request past the
    // end does not fail.
    return m_values.value(i, 0.0);
}

QString KVQHistogramDataSource::title()
{
    return m_title;
}

QString KVQHistogramDataSource::unit()
{
    return m_unit;
}

void KVQHistogramDataSource::setData(int row, KVQData *model)
{
    m_names.clear();
    m_values.clear();
    m_title.clear();
    m_unit.clear();
    // The old contents are cleared before this test, so a null model leaves count() at 0.
    if (!model)
        return;
    // Everything is read through data() in the display role, so the chart gets what the table
    // shows: a heading reaches barValue() as an empty string. A row out of range gives an invalid
    // index, and with it an empty title and unit.
    m_title = model->data(model->index(row, 1)).toString();
    m_unit = model->data(model->index(row, 2)).toString();
    m_names = model->projectNames();
    for (int i = 0; i < m_names.size(); ++i)
        m_values.append(kdiffresult::barValue(model->data(model->index(row, i + 3))));
}

KDiffResultKVQView::KDiffResultKVQView(QWidget *parent)
    : QWidget(parent)
{
    kdiffresult::initResources();
    // The models, the histogram source and the table helpers are created without a parent, so the
    // destructor has to delete them.
    m_model = new KVQData(nullptr);
    m_histogramSource = new KVQHistogramDataSource;
    // Creates m_graph, m_table and m_header, which the rest of the constructor uses.
    setupForm();

    m_histogram = new KMXHistogramView(m_graph, 80);
    m_histogram->setDataSource(m_histogramSource, false);
    m_histogram->reloadData();
    auto *graphLayout = new QVBoxLayout(m_graph);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(m_histogram);

    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(30);
    // Must follow setModel(), which installs the selection model; before it, selectionModel()
    // would be null.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &KDiffResultKVQView::slot_onSelectionChanged);

    m_headerModel = new KVQHeaderData(nullptr);
    m_header->setModel(m_headerModel);

    m_multiHeader = new KMultiHeaderSetting(nullptr);
    m_multiHeader->setTables(m_table, m_header);
    m_tableFrozen = new KFrozenTableSetting(nullptr);
    // The 3 is the number of columns ahead of the projects. It has to change together with
    // columnCount(), here and for the header table.
    m_tableFrozen->setTableView(m_table, 3);
    m_headerFrozen = new KFrozenTableSetting(nullptr);
    m_headerFrozen->setTableView(m_header, 3);

    // Installed last because a resize leads to adjustColumnWidths(), which uses both tables.
    m_widgetTable->installEventFilter(this);
}

KDiffResultKVQView::~KDiffResultKVQView()
{
    // The child widgets outlive this body, since the QWidget destructor deletes them afterwards.
    // So the helpers go while their tables still exist, and the chart and tables let go of the
    // source and models before these are deleted; otherwise they would hold dangling pointers.
    m_widgetTable->removeEventFilter(this);
    delete m_tableFrozen;
    delete m_headerFrozen;
    delete m_multiHeader;
    m_histogram->setDataSource(nullptr, false);
    m_table->setModel(nullptr);
    m_header->setModel(nullptr);
    delete m_model;
    delete m_headerModel;
    delete m_histogramSource;
}

void KDiffResultKVQView::setupForm()
{
    setObjectName(QStringLiteral("KDiffResultKVQView"));
    auto *page = new QVBoxLayout(this);
    page->setObjectName(QStringLiteral("verticalLayout"));
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widgetTop"));
    top->setFixedHeight(365);
    auto *topRow = new QHBoxLayout(top);
    topRow->setObjectName(QStringLiteral("horizontalLayout"));
    topRow->setContentsMargins(0, 0, 0, 0);
    topRow->setSpacing(0);
    static const char *const kNames[10] = {"label", "label_3", "label_11", "label_4", "label_10",
                                           "label_5", "label_6", "label_7", "label_8", "label_9"};
    topRow->addWidget(kdiffresult::captionStrip(top, kNames, 80, 79));
    m_graph = new QWidget(top);
    m_graph->setObjectName(QStringLiteral("widgetGraph"));
    m_graph->setAttribute(Qt::WA_StyledBackground);
    // The selector depends on the object name set above: renaming the widget would lose the
    // background. It also keeps the image off the child widgets.
    m_graph->setStyleSheet(QStringLiteral("QWidget#widgetGraph { background-image: url(:/images/Resources/hxdb-background635.png); }"));
    topRow->addWidget(m_graph, 1);
    page->addWidget(top);

    page->addWidget(kdiffresult::infoBar(this, "widget_Info", nullptr, QString(), 1, 1));

    m_widgetTable = new QWidget(this);
    m_widgetTable->setObjectName(QStringLiteral("widgetTable"));
    auto *tables = new QVBoxLayout(m_widgetTable);
    tables->setObjectName(QStringLiteral("verticalLayout_3"));
    tables->setContentsMargins(0, 0, 0, 0);
    tables->setSpacing(0);
    m_header = new QTableView(m_widgetTable);
    m_header->setObjectName(QStringLiteral("tableViewHeader"));
    m_header->setFixedHeight(30);
    m_header->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_header->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_header->setStyleSheet(kdiffresult::headerTableStyle(false));
    m_table = new QTableView(m_widgetTable);
    m_table->setObjectName(QStringLiteral("tableView"));
    m_table->setStyleSheet(kdiffresult::dataTableStyle() + QStringLiteral("QTableView::item:section { padding-left: 10px; padding-right: 10px; }"));
    tables->addWidget(m_header);
    tables->addWidget(m_table, 1);
    page->addWidget(m_widgetTable, 1);
}

void KDiffResultKVQView::setDataSource(KDiffDataSource *source)
{
    // The reset clears the table's selection without a selectionChanged signal, so the chart does
    // not follow until refresh() selects a row.
    m_model->loadData(source);
    m_headerModel->loadData(source);
}

void KDiffResultKVQView::refresh()
{
    adjustColumnWidths();
    if (m_model->rowCount() > 0) {
        // A heading's bars are empty: the chart opens on the first row with a figure.
        m_table->selectRow(m_model->firstRowWithFigures());
        m_table->setFocus(Qt::OtherFocusReason);
    }
    m_tableFrozen->refresh();
    m_headerFrozen->refresh();
}

void KDiffResultKVQView::adjustColumnWidths()
{
    kdiffresult::fitColumns(m_table, m_header, m_widgetTable, 30, 3, 0);
}

bool KDiffResultKVQView::eventFilter(QObject *object, QEvent *event)
{
    // The resize is only observed: the base call returns false, so the widget still handles the
    // event itself.
    if (object == m_widgetTable && event->type() == QEvent::Resize)
        adjustColumnWidths();
    return QWidget::eventFilter(object, event);
}

void KDiffResultKVQView::slot_onSelectionChanged(const QItemSelection &selected, const QItemSelection &)
{
    // This holds the newly selected cells alone. With single row selection they lie in one row, so
    // the first is enough. When a selection is merely cleared the list is empty and the chart
    // keeps its last row.
    const QModelIndexList indexes = selected.indexes();
    if (indexes.isEmpty())
        return;
    m_histogramSource->setData(indexes.first().row(), m_model);
    m_histogram->reloadData();
}

void KDiffResultKVQView::slot_onSectionResized(int logicalIndex, int, int newSize)
{
    // Both tables have the same columns, so the logical index of one addresses the matching column
    // of the other.
    m_header->horizontalHeader()->resizeSection(logicalIndex, newSize);
}
