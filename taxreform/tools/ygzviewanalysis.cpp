#include "ygzviewanalysis.h"
#include "global/kreasons.h"
#include "modal/kmodal.h"
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QDebug>
#include <QFont>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QString analysisTr(const char *text) { return QCoreApplication::translate("YGZViewAnalysis", text); }

} // namespace

KTBTableDataSource::KTBTableDataSource(QObject *parent) : QAbstractTableModel(parent) {}

int KTBTableDataSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows.size(); }

int KTBTableDataSource::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || m_rows.isEmpty() ? 0 : m_rows.first().size();
}

QVariant KTBTableDataSource::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const QStringList &row = m_rows.at(index.row());
    return index.column() < row.size() ? QVariant(row.at(index.column())) : QVariant();
}

void KTBTableDataSource::loadTable(const KTBTable &table)
{
    if (table.isNull())
        return;
    beginResetModel();
    m_rows.clear();
    QStringList names;
    const KTBFieldSchemas schemas = table.schema().fieldSchemas();
    for (int i = 0; i < schemas.count(); ++i)
        names << schemas.items(i).fieldName();
    m_rows << names;
    for (int r = 0; r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        QStringList row;
        for (const QString &name : qAsConst(names))
            row << record.asString(name);
        m_rows << row;
    }
    endResetModel();
}

YGZViewAnalysis::YGZViewAnalysis(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("YGZViewAnalysis"));
    setWindowTitle(analysisTr("YGZViewAnalysis"));
    resize(699, 611);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->setSpacing(0);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("treeWidget"));
    m_tree->setFixedWidth(200);
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabel(QStringLiteral("1"));
    // The kinds need no column title.
    m_tree->setHeaderHidden(true);
    top->addWidget(m_tree);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    m_editor = new QTextEdit(this);
    m_editor->setObjectName(QStringLiteral("textEdit_2"));
    m_editor->setFixedHeight(100);
    m_editor->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("tableView"));
    right->addWidget(m_editor);
    right->addWidget(m_view);
    top->addLayout(right);
    layout->addLayout(top);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("widget_2"));
    bar->setFixedHeight(100);
    bar->setStyleSheet(QStringLiteral("\nbackground-color: rgb(170, 255, 255);"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setSpacing(6);
    barLayout->setContentsMargins(11, 11, 11, 11);
    auto *run = new QPushButton(analysisTr("运行当前脚本"), bar);
    run->setObjectName(QStringLiteral("pushButton_save"));
    auto *refresh = new QPushButton(analysisTr("查询结果"), bar);
    refresh->setObjectName(QStringLiteral("pushButton_refresh"));
    barLayout->addWidget(run);
    barLayout->addWidget(refresh);
    barLayout->addItem(new QSpacerItem(445, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    layout->addWidget(bar);

    setAttribute(Qt::WA_DeleteOnClose);
    connect(m_tree, &QTreeWidget::itemClicked, this, &YGZViewAnalysis::onItemChanged);
    connect(run, &QPushButton::clicked, this, &YGZViewAnalysis::onRun);
    connect(refresh, &QPushButton::clicked, this, &YGZViewAnalysis::onRefresh);
    m_copy = new QAction(QStringLiteral("Copy"), this);
    m_copy->setObjectName(QStringLiteral("actionCopy"));
    connect(m_copy, &QAction::triggered, this, &YGZViewAnalysis::onCopy);
    m_view->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_view->addAction(m_copy);
}

YGZViewAnalysis::~YGZViewAnalysis() { m_view->setModel(nullptr); }

void YGZViewAnalysis::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    loadTree();
}

void YGZViewAnalysis::loadTree()
{
    m_tree->clear();
    m_scripts.clear();
    if (!project())
        return;
    const KTBModel model = project()->regionalSpecialModel();
    if (model.isNull())
        return;
    const KTBTable kinds = model.findTable(QStringLiteral("DB"), QStringLiteral("FXLX"));
    if (kinds.isNull())
        return;
    for (int i = 0; i < kinds.recordCount(); ++i) {
        const KTBRecord record = kinds.records(i);
        auto *item = new QTreeWidgetItem(m_tree, QStringList{record.asString(QStringLiteral("MC"))});
        if (!record.isNull(QStringLiteral("FXSJJBID")))
            m_scripts.insert(item, record.asInteger(QStringLiteral("FXSJJBID")));
    }
}

void YGZViewAnalysis::setResult(KTBTableDataSource *source)
{
    m_view->setModel(source);
    m_result.reset(source);
    if (source)
        m_view->resizeColumnsToContents();
}

void YGZViewAnalysis::onItemChanged(QTreeWidgetItem *item, int)
{
    m_editor->clear();
    setResult(nullptr);
    m_loadedScript.clear();
    const auto it = m_scripts.constFind(item);
    if (it == m_scripts.constEnd() || !project())
        return;
    const KTBModel model = project()->regionalSpecialModel();
    const KTBTable scripts = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("FXSJJB"));
    if (scripts.isNull())
        return;
    const KTBRecord record = scripts.locate(QStringLiteral("FXSJJBID"), it.value());
    if (record.isNull())
        return;
    m_loadedScript = record.asString(QStringLiteral("LoadScript"));
    m_editor->setPlainText(m_loadedScript);
}

void YGZViewAnalysis::onRun() { runScript(m_editor->toPlainText()); }

void YGZViewAnalysis::onRefresh()
{
    if (!project()) {
        runScript(QString());
        return;
    }
    if (m_loadedScript.isEmpty()) {
        const QTreeWidgetItem *kind = m_tree->currentItem();
        kmodal::messageBox(this, QMessageBox::Information, QStringLiteral("数据分析"),
                           kind ? QStringLiteral("分析类别“%1”没有保存的查询脚本：请在上方输入查询语句，再点击“运行当前脚本”。").arg(kind->text(0))
                                : QStringLiteral("还没有选择分析类别：请先在左侧选择一个分析类别，再点击“查询结果”。"));
        return;
    }
    runScript(m_loadedScript);
}

void YGZViewAnalysis::runScript(const QString &text)
{
    // Nothing to run against, or nothing to run: the user hears what to do first.
    if (!project()) {
        kmodal::messageBox(this, QMessageBox::Information, QStringLiteral("数据分析"),
                           QStringLiteral("没有可分析的工程：请先在工作台用“打开文件”打开计价文件并完成营改增转换，再运行脚本。"));
        return;
    }
    const KTBModel model = project()->regionalSpecialModel();
    if (model.isNull()) {
        kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("数据分析"),
                           QStringLiteral("当前工程还没有可分析的数据：请先完成营改增转换，再运行脚本。"));
        return;
    }
    if (text.trimmed().isEmpty()) {
        kmodal::messageBox(this, QMessageBox::Information, QStringLiteral("数据分析"),
                           QStringLiteral("脚本是空的：请在左侧选择一个分析类别，或在上方输入查询语句，再运行。"));
        return;
    }
    // Whatever this statement gives, the table of an earlier one no longer answers: it goes
    // before the statement runs, and only this statement's own result takes its place.
    setResult(nullptr);
    try {
        const KTBTable result = model.executeSQL(text, false);
        if (result.isNull())
            return;
        auto source = std::make_unique<KTBTableDataSource>();
        source->loadTable(result);
        setResult(source.release());
    } catch (const KVNException &e) {
        qDebug().noquote() << "analysis view: the statement was refused:" << e.message();
        kmodal::messageBox(this, QMessageBox::Warning, QStringLiteral("数据分析"),
                           QStringLiteral("查询语句未能运行：%1\n结果表已清空，请修改语句后再运行。").arg(kreason::engineReason(e)));
    }
}

void YGZViewAnalysis::onCopy()
{
    const QAbstractItemModel *model = m_view->model();
    if (!model || model->rowCount() == 0)
        return;
    QString text;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells << model->data(model->index(r, c)).toString();
        text += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    QApplication::clipboard()->setText(text, QClipboard::Clipboard);
}
