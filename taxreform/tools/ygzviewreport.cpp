/*
 * Shows the tables of a province's Report.KTB as a list beside a grid and lets the user change
 * them. Setting a project loads the file into one model, and picking a list entry copies that
 * table's texts from the model into the grid. Row commands and saved cells change the model first
 * and then copy the table again; the disk is touched only by the save button. Grid row 0 holds the
 * titles, so a record's number is one less than its grid row throughout.
 */
#include "ygzviewreport.h"
#include "core/ygzwindowplace.h"
#include "global/kreasons.h"
#include "modal/kmodal.h"
#include "result/reportitemdata.h"
#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString reportTr(const char *text) { return QCoreApplication::translate("YGZViewReport", text); }

} // namespace

KTBReportDataSource::KTBReportDataSource(QObject *parent) : QAbstractTableModel(parent) {}

// The title row is counted as well: five records give six rows. A valid parent is a cell, and the
// cells of a table have no children, hence 0.
int KTBReportDataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size() + 1; }

int KTBReportDataSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_titles.size(); }

QVariant KTBReportDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return QVariant();
    const int row = index.row();
    const int column = index.column();
    if (row == 0)
        return column >= 0 && column < m_titles.size() ? QVariant(m_titles.at(column)) : QVariant();
    // A row is as long as its record has fields, which need not equal the number of titles, so the
    // column is checked against the row itself. Grid row 3 reads m_rows.at(2).
    if (row - 1 < m_rows.size() && column >= 0 && column < m_rows.at(row - 1).size())
        return m_rows.at(row - 1).at(column);
    return QVariant();
}

// Copies the table into plain strings, so later changes of the model stay invisible until this
// runs again. A null model or an unknown table returns before the reset begins and leaves the old
// contents in place.
void KTBReportDataSource::setTable(const KTBModel &model, const QString &table)
{
    if (model.isNull())
        return;
    const KTBTable t = model.findTable(QStringLiteral("DB"), table);
    if (t.isNull())
        return;
    beginResetModel();
    m_titles.clear();
    const KTBFieldSchemas schemas = t.schema().fieldSchemas();
    for (int i = 0; i < schemas.count(); ++i) {
        const KTBFieldSchema field = schemas.items(i);
        // A field without a display name still gets a heading, its field name.
        m_titles << (field.displayName().isEmpty() ? field.fieldName() : field.displayName());
    }
    m_rows.clear();
    for (int r = 0; r < t.recordCount(); ++r) {
        const KTBRecord record = t.records(r);
        if (record.fieldCount() == 0)
            continue;
        QStringList row;
        for (int f = 0; f < record.fieldCount(); ++f) {
            // The stored value is parsed as the JSON of a report item and only its text is shown;
            // type, alignment and format stay in the record. A fresh item for each cell keeps
            // values of the previous cell out.
            ReportItemData item;
            item.fromJson(record.asString(record.fields(f).fieldName()));
            row << item.strText;
        }
        m_rows << row;
    }
    endResetModel();
}

YGZViewReport::YGZViewReport(QWidget *parent) : QWidget(parent), m_source(new KTBReportDataSource)
{
    setObjectName(QStringLiteral("YGZViewReport"));
    setWindowTitle(reportTr("YGZViewReport"));
    resize(513, 481);
    auto *layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("widget"));
    auto *topLayout = new QHBoxLayout(top);
    topLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    topLayout->setSpacing(0);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_list = new QListWidget(top);
    m_list->setObjectName(QStringLiteral("listWidget"));
    m_list->setFixedWidth(200);
    m_view = new QTableView(top);
    m_view->setObjectName(QStringLiteral("tableView"));
    topLayout->addWidget(m_list);
    topLayout->addWidget(m_view);
    layout->addWidget(top);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    bar->setFixedHeight(100);
    bar->setStyleSheet(QStringLiteral("\nbackground-color: rgb(170, 255, 255);"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setObjectName(QStringLiteral("horizontalLayout"));
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(11, 11, 11, 11);
    m_save = new QPushButton(reportTr("保存"), bar);
    m_save->setObjectName(QStringLiteral("pushButton_save"));
    auto *refresh = new QPushButton(reportTr("刷新"), bar);
    refresh->setObjectName(QStringLiteral("pushButton_refresh"));
    auto *addRow = new QPushButton(reportTr("添加行"), bar);
    addRow->setObjectName(QStringLiteral("pushButton_addRow"));
    auto *removeRow = new QPushButton(reportTr("删除行"), bar);
    removeRow->setObjectName(QStringLiteral("pushButton_removeRow"));
    m_path = new QTextEdit(bar);
    m_path->setObjectName(QStringLiteral("textEdit"));
    // The file's path, to read whole: broken anywhere over the bar's height, never typed into.
    m_path->setReadOnly(true);
    m_path->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_path->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_path->setMinimumWidth(240);
    m_path->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    barLayout->addWidget(m_save);
    barLayout->addWidget(refresh);
    barLayout->addItem(new QSpacerItem(445, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    barLayout->addWidget(addRow);
    barLayout->addWidget(removeRow);
    barLayout->addWidget(m_path);
    layout->addWidget(bar);

    auto *actionAddRow = new QAction(reportTr("AddRow"), this);
    actionAddRow->setObjectName(QStringLiteral("actionAddRow"));
    auto *actionDeleteRow = new QAction(reportTr("DeleteRow"), this);
    actionDeleteRow->setObjectName(QStringLiteral("actionDeleteRow"));

    // The source has no Qt parent and setModel does not take ownership, so the destructor has to
    // delete it.
    m_view->setModel(m_source);
    connect(m_list, &QListWidget::clicked, this, &YGZViewReport::on_clicked);
    connect(m_view, &QTableView::doubleClicked, this, &YGZViewReport::on_doubleClicked);
    connect(addRow, &QPushButton::clicked, this, &YGZViewReport::on_addRow);
    connect(removeRow, &QPushButton::clicked, this, &YGZViewReport::on_deleteRow);
    connect(m_save, &QPushButton::clicked, this, &YGZViewReport::on_save);
    // Closing deletes the window, and through the destructor the item editor and the source with
    // it.
    setAttribute(Qt::WA_DeleteOnClose);
}

// The item editor and the source have no parent, so they are deleted here. The view is a child
// that QWidget destroys later, so it lets go of the model first.
YGZViewReport::~YGZViewReport()
{
    delete m_itemEditor;
    m_view->setModel(nullptr);
    delete m_source;
}

void YGZViewReport::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    if (!project)
        return;
    loadReports();
    fillReportList();
    // The first table opens without a click. With no tables the index is -1, which currentTable
    // and on_doubleClicked treat as nothing chosen.
    m_current = m_tables.isEmpty() ? -1 : 0;
    if (!m_tables.isEmpty())
        showReportTable(m_tables.first().name);
    m_path->setPlainText(project->provinceConfigFolder() + QStringLiteral("Report.KTB"));
}

void YGZViewReport::loadReports()
{
    const QString path = project()->provinceConfigFolder() + QStringLiteral("Report.KTB");
    if (!QFileInfo(path).isFile())
        return;
    // Loading goes into a local model, so a file that fails to load does not replace the model and
    // path in use. The path is set only on success, and on_save writes nothing while it is empty.
    KTBModel model;
    if (!loadModelFile(model, path, false))
        return;
    m_reportModel = model;
    m_reportPath = path;
    const KTBDatabase db = m_reportModel.find(QStringLiteral("DB"));
    if (db.isNull())
        return;
    m_tables.clear();
    const KTBTables tables = db.tables();
    // Entry i is table i and fillReportList keeps that order, so on_clicked can compare a list row
    // directly with the entry's index.
    for (int i = 0; i < tables.count(); ++i) {
        const KTBTable t = tables.items(i);
        m_tables.append({t.name(), t.displayName(), i});
    }
}

void YGZViewReport::fillReportList()
{
    m_list->clear();
    for (const ReportTableEntry &entry : qAsConst(m_tables))
        m_list->addItem(entry.displayName);
}

// Row commands and saved cells end here to become visible: the source copies the table again and
// the columns are fitted to the new texts.
void YGZViewReport::showReportTable(const QString &table)
{
    if (m_reportModel.isNull() || m_reportModel.findTable(QStringLiteral("DB"), table).isNull())
        return;
    m_source->setTable(m_reportModel, table);
    m_view->reset();
    m_view->resizeColumnsToContents();
}

// Finds the table by name at each call and gives a null table when nothing is chosen or no model
// is loaded, so callers need only test isNull.
KTBTable YGZViewReport::currentTable() const
{
    if (m_current < 0 || m_current >= m_tables.size() || m_reportModel.isNull())
        return KTBTable();
    return m_reportModel.findTable(QStringLiteral("DB"), m_tables.at(m_current).name);
}

void YGZViewReport::on_clicked(const QModelIndex &index)
{
    m_current = index.row();
    for (const ReportTableEntry &entry : qAsConst(m_tables))
        if (entry.index == m_current)
            showReportTable(entry.name);
}

void YGZViewReport::on_addRow()
{
    const KTBTable t = currentTable();
    if (t.isNull())
        return;
    const KTBRecord record = t.newRecord();
    const QModelIndex current = m_view->currentIndex();
    // Taking off the title row gives the record position: with grid row 4 selected the new record
    // goes in at position 3. Without a selection the position is 0 and the record is appended.
    const int position = current.isValid() ? current.row() - 1 : 0;
    if (position > 0)
        t.insert(position, record);
    else
        t.append(record);
    showReportTable(t.name());
}

void YGZViewReport::on_deleteRow()
{
    const QModelIndex current = m_view->currentIndex();
    const int position = current.isValid() ? current.row() - 1 : -1;
    // No selection gives -1 and so does the title row (0 - 1), so neither removes a record.
    if (position < 0)
        return;
    const KTBTable t = currentTable();
    if (t.isNull() || position >= t.recordCount())
        return;
    t.remove(t.records(position));
    showReportTable(t.name());
}

void YGZViewReport::on_doubleClicked(const QModelIndex &index)
{
    // The title row holds no item, and without a project there is no conversion model to take cost
    // codes from.
    if (m_current < 0 || m_current >= m_tables.size() || index.row() == 0 || !project())
        return;
    // The key numbers the records; it holds no report item.
    const KTBTable t = currentTable();
    if (!t.isNull()) {
        const KTBFieldSchemas fields = t.schema().fieldSchemas();
        if (index.column() < fields.count() && fields.items(index.column()).fieldKind() == fkPrimaryKey)
            return;
    }
    // Built on first use and kept for later cells, since saving and cancelling only hide it.
    if (!m_itemEditor) {
        m_itemEditor = new YGZViewReportItem;
        m_itemEditor->setWindowTitle(reportTr("单元编辑"));
        m_itemEditor->setDelegate(this);
        ygzPlaceWindowOver(m_itemEditor, this);
    }
    // The editor is a window of its own, so another table can be picked while it is open. The name
    // kept here lets onItemSaved write to the table the cell came from.
    m_editedTable = m_tables.at(m_current).name;
    m_itemEditor->setCell(project()->ygzModel(), m_reportModel, m_editedTable, index.row(), index.column());
    m_itemEditor->show();
}

// Called by the item editor while it saves. The item remains the editor's, so it is turned into
// JSON at once and the pointer is not kept. Row and column are checked again because records may
// have been removed while the editor was open.
void YGZViewReport::onItemSaved(int row, int column, ReportItemData *item)
{
    if (m_reportModel.isNull() || !item)
        return;
    const KTBTable t = m_reportModel.findTable(QStringLiteral("DB"), m_editedTable);
    if (t.isNull() || row < 1 || row - 1 >= t.recordCount())
        return;
    const KTBRecord record = t.records(row - 1);
    if (column < 0 || column >= record.fieldCount())
        return;
    try {
        record.setAsString(record.fields(column).fieldName(), item->toJson());
    } catch (const KVNException &e) {
        // A field that takes no text (a number) keeps its value; the user learns why.
        qDebug().noquote() << "report view: the item was refused:" << e.message();
        kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("KMX"),
                           reportTr("此单元格不能存放报表项，未保存") + QStringLiteral(": ") + record.fields(column).fieldName());
        return;
    }
    // Redraws the table now on show, which need not be the one that was edited.
    if (m_current >= 0 && m_current < m_tables.size())
        showReportTable(m_tables.at(m_current).name);
    activateWindow();
}

void YGZViewReport::on_save()
{
    m_save->setEnabled(false);
    // Writes only over a file that was loaded earlier and still exists.
    if (!m_reportPath.isEmpty() && QFileInfo(m_reportPath).isFile()) {
        bool saved = true;
        QString reason;
        // A failed write arrives as an exception. It is caught here so that it does not leave the
        // slot, and so that the button is enabled again below.
        try {
            KTBModelPersistent(m_reportModel).saveAs(m_reportPath, 4);
        } catch (const KVNException &e) {
            qDebug().noquote() << "report view: saving" << m_reportPath << "failed:" << e.message();
            saved = false;
            reason = kreason::engineReason(e);
        }
        // Both values go into one arg call, so a path that itself contains a mark such as %2 is
        // not filled in by the reason.
        if (!saved)
            kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("KMX"),
                               reportTr("保存失败") + QStringLiteral("：%1\n%2").arg(QDir::toNativeSeparators(m_reportPath), reason));
    }
    m_save->setEnabled(true);
}
