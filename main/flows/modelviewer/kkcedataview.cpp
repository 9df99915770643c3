/*
 * Lists a model's AnaTitle records as a tree, looks up the query script of the clicked entry and
 * shows the rows that query returns. loadTemplateTree fills the tree together with a map from tree
 * item to script id, onItemChanged uses the map to fetch the script text, and runScript turns a
 * query result into the table view's model. The data source has to be set before loadTemplateTree,
 * which otherwise returns at once. Clicking an entry only loads its script; the query runs when
 * the refresh button is pressed.
 */
#include "kkcedataview.h"

#include "kkceinterfaces.h"
#include "ktbtabledatasource.h"
#include "kwrappednames.h"

#include "ktb/ktbexceptions.h"
#include "ktb/ktbquery.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
const QString kDB = QStringLiteral("DB");
const QString kTitleTable = QStringLiteral("AnaTitle");

bool hasField(const KTBRecord &record, const QString &name) { return !record.findField(name).isNull(); }
} // namespace

KKCEDataView::KKCEDataView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("KKCEDataView"));
    setWindowTitle(objectName());
    resize(578, 568);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *top = new QHBoxLayout;
    m_treeWidget = new QTreeWidget(this);
    m_treeWidget->setObjectName(QStringLiteral("treeWidget"));
    m_treeWidget->setFixedWidth(200);
    m_treeWidget->setHeaderLabel(QStringLiteral("1"));
    kflows::wrapTreeNames(m_treeWidget);
    top->addWidget(m_treeWidget);
    auto *right = new QVBoxLayout;
    m_scriptEdit = new QTextEdit(this);
    m_scriptEdit->setObjectName(QStringLiteral("textEdit_2"));
    m_scriptEdit->setFixedHeight(50);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(10);
    m_scriptEdit->setFont(font);
    right->addWidget(m_scriptEdit);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    right->addWidget(m_tableView);
    top->addLayout(right);
    grid->addLayout(top, 0, 0);

    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("widget_2"));
    bottom->setMinimumHeight(50);
    bottom->setMaximumHeight(100);
    auto *bottomLayout = new QHBoxLayout(bottom);
    m_refreshButton = new QPushButton(tr("查询结果"), bottom);
    m_refreshButton->setObjectName(QStringLiteral("pushButton_refresh"));
    bottomLayout->addWidget(m_refreshButton);
    m_cellEdit = new QTextEdit(bottom);
    m_cellEdit->setObjectName(QStringLiteral("textEdit"));
    m_cellEdit->setFixedHeight(100);
    bottomLayout->addWidget(m_cellEdit);
    grid->addWidget(bottom, 1, 0);

    m_pCopyAction = new QAction(tr("Copy"), this);
    // With this policy the view builds its context menu from its own actions, so adding the copy
    // action to the view is what makes it appear on a right click.
    m_tableView->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_tableView->addAction(m_pCopyAction);

    connect(m_treeWidget, &QTreeWidget::itemClicked, this, &KKCEDataView::onItemChanged);
    connect(m_refreshButton, &QPushButton::clicked, this, &KKCEDataView::onRefresh);
    connect(m_tableView, &QTableView::doubleClicked, this, &KKCEDataView::ondoubleClicked);
    connect(m_pCopyAction, &QAction::triggered, this, &KKCEDataView::onCopy);
}

// Only an entry with a script id enters the map. The field may be absent or null, and an item
// missing from the map is how onItemChanged knows there is no script to load.
void KKCEDataView::addTitle(QTreeWidgetItem *item, const KTBRecord &record)
{
    item->setText(0, record.asString(QStringLiteral("MC")));
    if (hasField(record, QStringLiteral("AnaScriptID")) && !record.isNull(QStringLiteral("AnaScriptID")))
        m_mapScriptIds.insert(item, record.asInteger(QStringLiteral("AnaScriptID")));
}

void KKCEDataView::loadTemplateTree()
{
    if (!m_pDataSource)
        return;
    // Clearing the tree deletes its items, and the map is keyed by their addresses. Both are
    // emptied together, or a new item allocated at an old address could pick up a stale script id.
    m_treeWidget->clear();
    m_mapScriptIds.clear();
    const KTBModel model = m_pDataSource->model();
    const KTBTable titles = model.findTable(kDB, kTitleTable);
    if (titles.isNull())
        return;
    try {
        KTBTable top = model.executeSQL(QStringLiteral("select * from anatitle where anatitlepid=null"), false);
        // When the query finds no title without a parent, every title becomes a top entry. With
        // title 1 under parent 0 and title 2 under parent 1, both are listed at the top and 2
        // appears again below 1.
        if (top.isNull() || top.recordCount() == 0)
            top = titles;
        const int count = top.recordCount();
        for (int i = 0; i < count; ++i) {
            const KTBRecord record = top.records(i);
            auto *item = new QTreeWidgetItem(m_treeWidget);
            addTitle(item, record);
            // The id goes in as a number, never as text spliced into the statement.
            const KTBTable children = model.executeSQL(
                ktbStatement(QStringLiteral("select anatitleid,mc,AnaScriptID from anatitle where anatitlepid=%1"),
                             {QVariant(record.asInteger(QStringLiteral("anatitleid")))}),
                false);
            // Children are looked up for top entries only, so a title on a third level is not
            // added here.
            const int childCount = children.recordCount();
            for (int j = 0; j < childCount; ++j)
                addTitle(new QTreeWidgetItem(item), children.records(j));
        }
    } catch (const KVNException &error) {
        // A title table without the fields the tree needs: what was read so far stays.
        qDebug().noquote() << error.message();
    }
}

void KKCEDataView::clearTable()
{
    // The view does not own its model, so it is detached first and the model deleted afterwards.
    // Resetting the pointer tells onCopy and ondoubleClicked that there is no table, and makes a
    // second call harmless.
    m_tableView->setModel(nullptr);
    delete m_pTableSource;
    m_pTableSource = nullptr;
}

void KKCEDataView::onItemChanged(QTreeWidgetItem *item, int)
{
    // Everything from the previous entry goes before the lookup, so an entry without a script
    // leaves the page empty and onRefresh has nothing to run.
    m_scriptEdit->clear();
    clearTable();
    m_strCurrentScript.clear();
    const auto id = m_mapScriptIds.constFind(item);
    if (id == m_mapScriptIds.constEnd() || !m_pDataSource)
        return;
    const KTBTable scripts = m_pDataSource->model().findTable(kDB, QStringLiteral("AnaScript"));
    if (scripts.isNull())
        return;
    try {
        const KTBRecord script = scripts.locate(QStringLiteral("AnaScriptID"), id.value());
        if (script.isNull())
            return;
        m_strCurrentScript = script.asString(QStringLiteral("LoadScript"));
    } catch (const KVNException &error) {
        qDebug().noquote() << error.message();
        return;
    }
    m_scriptEdit->setPlainText(m_strCurrentScript);
}

void KKCEDataView::onRun() { runScript(m_scriptEdit->toPlainText()); }

// Runs the script as it was loaded from the model; edits made in the script box do not reach
// m_strCurrentScript and count only for onRun.
void KKCEDataView::onRefresh()
{
    if (!m_strCurrentScript.isEmpty())
        runScript(m_strCurrentScript);
}

// Replaces the shown table only once the query has succeeded. An empty script, an error or a null
// result returns earlier and leaves the previous rows in place.
void KKCEDataView::runScript(const QString &sql)
{
    if (sql.isEmpty() || !m_pDataSource)
        return;
    KTBTable result;
    try {
        result = m_pDataSource->model().executeSQL(sql, false);
    } catch (const KTBException &error) {
        qDebug().noquote() << error.message();
        return;
    } catch (const KVNException &error) {
        qDebug().noquote() << error.message();
        return;
    }
    if (result.isNull())
        return;
    auto *table = new KTBTableDataSource(this);
    table->setTable(result);
    // This must come before m_pTableSource takes the new table, since clearTable deletes whatever
    // that pointer holds.
    clearTable();
    m_pTableSource = table;
    m_tableView->setModel(table);
}

void KKCEDataView::ondoubleClicked(QModelIndex index)
{
    if (!index.isValid() || index.row() < 0 || index.column() < 0 || !m_pTableSource)
        return;
    // The box below the table receives the cell's display text, so a value too long for its column
    // can be read whole.
    m_cellEdit->setPlainText(index.data(Qt::DisplayRole).toString());
}

// Copies the whole table, whatever is selected, and without column headings. Two rows of two cells
// become "a,b" and "c,d", each ended by a carriage return and line feed. An empty table leaves the
// clipboard as it was.
void KKCEDataView::onCopy()
{
    const KTBTableDataSource *table = m_pTableSource;
    if (!table || table->rowCount() == 0)
        return;
    QString text;
    const int rows = table->rowCount();
    const int columns = table->columnCount();
    for (int row = 0; row < rows; ++row) {
        QStringList cells;
        for (int column = 0; column < columns; ++column)
            cells << table->index(row, column).data(Qt::DisplayRole).toString();
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text);
}
