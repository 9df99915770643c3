#include "tabgcxx.h"
#include "tabgcxxrate.h"
#include "ygzdemodata.h"
#include "ygzreportscript.h"
#include <QColor>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kGcxxNote = QStringLiteral("注：若原工程没有计取机械费调差，会按照计价规范为营业税模式计取该项费用。");

KTBTable gcxxTabTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

QString gcxxTabStyleSheet()
{
    return QStringLiteral(
        "QTableView{font: 12px \"微软雅黑\";color: rgb(102, 102, 102);border: 0px solid rgb(221, 221, 221);}"
        "QScrollBar:vertical{width: 15px;border: none;background: rgb(245, 245, 245);margin: 20px 0px 20px 0px;}"
        "QScrollBar:horizontal{height: 15px;border: none;background: rgb(245, 245, 245);margin: 0px 20px 0px 20px;}"
        "QScrollBar::handle:vertical{background: rgb(213, 213, 213);min-height: 20px;}"
        "QScrollBar::handle:horizontal{background: rgb(213, 213, 213);min-width: 20px;}"
        "QScrollBar::sub-line:vertical{height: 20px;background: rgb(245, 245, 245);subcontrol-position: top;subcontrol-origin: margin;border: none;}"
        "QScrollBar::add-line:vertical{height: 20px;background: rgb(245, 245, 245);subcontrol-position: bottom;subcontrol-origin: margin;border: none;}"
        "QScrollBar::sub-line:horizontal{width: 20px;background: rgb(245, 245, 245);subcontrol-position: left;subcontrol-origin: margin;border: none;}"
        "QScrollBar::add-line:horizontal{width: 20px;background: rgb(245, 245, 245);subcontrol-position: right;subcontrol-origin: margin;border: none;}"
        "QScrollBar::up-arrow:vertical{width: 15px;height: 15px;image: url(:/images/Resources/s-top.png);}"
        "QScrollBar::down-arrow:vertical{width: 15px;height: 15px;image: url(:/images/Resources/s-bottom.png);}"
        "QScrollBar::right-arrow:horizontal{width: 15px;height: 15px;image: url(:/images/Resources/s-right.png);}"
        "QScrollBar::add-page, QScrollBar::sub-page{background: none;}");
}

} // namespace

// ---- base information ----

int TabGCXXSetting::rowCount() const
{
    const KTBTable info = project() ? gcxxTabTable(project()->ygzModel(), "BaseInfo") : KTBTable();
    return info.isNull() ? 0 : info.recordCount();
}

QString TabGCXXSetting::data(int row, int column) const
{
    const KTBTable info = project() ? gcxxTabTable(project()->ygzModel(), "BaseInfo") : KTBTable();
    if (info.isNull() || row < 0 || row >= info.recordCount() || column < 0 || column > 1)
        return QString();
    const KTBRecord record = info.records(row);
    return QStringLiteral("  %1").arg(record.asString(column == 0 ? QStringLiteral("title") : QStringLiteral("Content")));
}

// ---- remark rows ----

TabGCXXRemark::TabGCXXRemark(QObject *parent) : QObject(parent) {}
TabGCXXRemark::~TabGCXXRemark() = default;

void TabGCXXRemark::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    load();
}

void TabGCXXRemark::load()
{
    m_rows.clear();
    if (!project())
        return;
    const QString path = reportPath(project());
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    KTBModel report;
    if (!loadModelFile(report, path, false))
        return;
    const KTBTable table = gcxxTabTable(report, "GCXXBZ");
    if (table.isNull())
        return;
    const KTBFieldSchemas schemas = table.tableSchema().fieldSchemas();
    QStringList fields;
    for (int i = 1; !schemas.isNull() && i < schemas.count(); ++i)
        fields << schemas.items(i).fieldName();
    for (int r = 0; r < table.recordCount(); ++r) {
        const KTBRecord record = table.records(r);
        QStringList row;
        for (const QString &field : qAsConst(fields))
            row << (record.findField(field).isNull() ? QString() : record.asString(field));
        m_rows << row;
    }
}

QString TabGCXXRemark::data(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows.at(row).size())
        return QString();
    return m_rows.at(row).at(column);
}

// ---- model ----

TabGCXXModel::TabGCXXModel(QObject *parent) : QAbstractTableModel(parent), m_remarks(new TabGCXXRemark) {}
TabGCXXModel::~TabGCXXModel() { delete m_remarks; }

void TabGCXXModel::setProject(YGZProject *project)
{
    m_project = project;
    m_remarks->setProject(project);
}

void TabGCXXModel::resetAll()
{
    beginResetModel();
    endResetModel();
}

int TabGCXXModel::provinceIndex() const { return m_project ? m_project->provinceIndex() : -1; }

int TabGCXXModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    int rows = qMax(m_setting ? m_setting->rowCount() : 0, m_rate ? m_rate->rowCount() : 0);
    const int index = provinceIndex();
    if (index == 2)
        ++rows;
    if (index == 5 || index == 6)
        rows += m_remarks->count();
    return rows;
}

int TabGCXXModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : (m_rate ? m_rate->columnCount() : 0) + 2;
}

QVariant TabGCXXModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const int r = index.row();
    const int c = index.column();
    const int n = rowCount();
    const int province = provinceIndex();
    const int remarks = (province == 5 || province == 6) ? m_remarks->count() : 0;
    const bool noteRow = province == 2 && r == n - 1;
    const bool remarkCell = remarks > 0 && r >= n - remarks && c < m_remarks->columnCount();
    switch (role) {
    case Qt::DisplayRole:
        if (noteRow)
            return kGcxxNote;
        if (remarkCell)
            return m_remarks->data(r - (n - remarks), c);
        if (m_setting && r < m_setting->rowCount() && c < 2)
            return m_setting->data(r, c);
        if (c >= 2 && m_rate)
            return m_rate->data(r, c - 2);
        return QVariant();
    case Qt::TextAlignmentRole:
        if (c <= 1)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        if (r == 0 && c <= 5)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        if (c == 2)
            return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (c == 0 || c == 2 || (r == 0 && c > 2))
            return QColor(235, 245, 255);
        return QVariant();
    case Qt::ForegroundRole:
        if (noteRow || remarkCell)
            return QColor(255, 0, 0);
        return QVariant();
    default:
        return QVariant();
    }
}

// ---- tab ----

TabGCXX::TabGCXX(QWidget *parent) : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("TabGCXX"));
    resize(617, 478);
    setStyleSheet(QStringLiteral("font: 12px \"微软雅黑\";color: rgb(102, 102, 102);border: 1px solid white;background-color: white;"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(6);
    m_verticalLayout->setContentsMargins(11, 11, 11, 11);
    m_tableView = new QTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setStyleSheet(QStringLiteral("font: 12px \"微软雅黑\";color: rgb(102, 102, 102);"));
    m_verticalLayout->addWidget(m_tableView);
    setWindowTitle(QStringLiteral("TabGCXX"));

    m_setting = new TabGCXXSetting;
    m_rate = new TabGCXXRate;
    m_model = new TabGCXXModel;
    m_model->setSetting(m_setting);
    m_model->setRate(m_rate);
    m_tableView->setModel(m_model);
    m_demoData = new YGZDemoData;
    m_tableView->horizontalHeader()->hide();
    m_tableView->verticalHeader()->hide();
    m_tableView->verticalHeader()->setDefaultSectionSize(29);
    m_tableView->setStyleSheet(gcxxTabStyleSheet());
    // Before any project the headings are sized as a project's are, in the style's font.
    m_tableView->ensurePolished();
    m_tableView->resizeColumnsToContents();
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_tableView->horizontalHeader()->resizeSection(c, m_tableView->horizontalHeader()->sectionSize(c) + 20);
}

TabGCXX::~TabGCXX()
{
    m_tableView->setModel(nullptr);
    delete m_model;
    delete m_setting;
    delete m_rate;
    delete m_demoData;
}

void TabGCXX::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_setting->setProject(project);
    m_rate->setProject(project);
    const int province = project ? project->provinceIndex() : -1;
    const bool chongqing = project && project->province() == QStringLiteral("重庆");
    QMap<int, int> widths;
    switch (province) {
    case 3: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: {
        auto config = std::make_unique<TabGCXXRateConfig>();
        config->setProject(project);
        widths = config->columnWidths();
        m_model->setRate(config.get());
        m_rateConfig = std::move(config);
        break;
    }
    default:
        m_model->setRate(m_rate);
        m_rateConfig.reset();
        break;
    }
    m_model->setProject(project);
    m_model->resetAll();
    m_tableView->reset();

    // Nothing an earlier province hid, merged or sized carries over.
    m_tableView->clearSpans();
    const int columns = m_model->columnCount();
    QHeaderView *header = m_tableView->horizontalHeader();
    for (int c = 0; c < columns; ++c)
        m_tableView->setColumnHidden(c, false);
    if (province != 2 && province != 5 && province != 6)
        m_tableView->resizeColumnsToContents();
    if (!widths.isEmpty()) {
        for (int j = 3; j < columns; ++j)
            if (widths.contains(j))
                header->resizeSection(j, widths.value(j));
    } else {
        for (int c = 0; c < columns; ++c)
            header->resizeSection(c, header->sectionSize(c) + 20);
    }
    if (province == 6)
        header->resizeSection(1, 200);
    if (province == 5)
        header->resizeSection(1, 500);
    if (chongqing && columns >= 3) {
        m_tableView->setColumnHidden(columns - 1, true);
        m_tableView->setColumnHidden(columns - 3, true);
    }
    if (province == 5)
        for (int c = 2; c <= 5 && c < columns; ++c)
            m_tableView->setColumnHidden(c, true);
    if (province == 2) {
        for (int c = qMax(0, columns - 2); c < columns; ++c)
            m_tableView->setColumnHidden(c, true);
        const int sizes[] = {111, 200, 173, 193, 75, 63};
        for (int c = 0; c < 6 && c < columns; ++c)
            header->resizeSection(c, sizes[c]);
    }
    m_demoData->setProject(project);
    if (m_demoData->hasData())
        for (int c = qMax(0, columns - 4); c < columns; ++c)
            m_tableView->setColumnHidden(c, true);
    const int rows = m_model->rowCount();
    if (province == 2 && rows > 0 && columns >= 4)
        m_tableView->setSpan(rows - 1, 0, 1, 4);
    if (province == 5 || province == 6) {
        TabGCXXRemark *remarks = m_model->remarks();
        const int c = remarks->columnCount() - 1;
        if (remarks->count() > 0 && c >= 0 && c < columns && columns - c > 1)
            for (int k = rows - remarks->count(); k < rows; ++k)
                m_tableView->setSpan(k, c, 1, columns - c);
    }
}
