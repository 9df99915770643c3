#include "ygzratemanager.h"
#include "core/ygzproject.h"
#include "global/kreasons.h"
#include "kregistry.h"
#include "modal/kmodal.h"
#include "kvncommon/kvnfigureentry.h"
#include "kvncommon/kvnfiguretext.h"
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace {

const char *const kRateSettingsKey = "HKEY_CURRENT_USER\\Software\\Bexmoor\\TaxReform\\RateManager";

QString rateTr(const char *text) { return QCoreApplication::translate("YGZRateManager", text); }

// The title of the window's message boxes.
QString boxTitle() { return QStringLiteral("费率管理"); }

// What a fee kind stands for, as the radio buttons name it.
QString feeKindText(const QString &stored)
{
    bool ok = false;
    const int kind = stored.trimmed().toInt(&ok);
    if (ok && kind == 0)
        return QStringLiteral("安全文明施工费");
    if (ok && kind == 1)
        return QStringLiteral("企业管理费");
    return stored.isEmpty() ? QString() : QStringLiteral("未知类型（%1）").arg(stored);
}

KTBTable rateTable(const KTBModel &model, const QString &name)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.findTable(QStringLiteral("DB"), name);
    } catch (const KVNException &) {
        return KTBTable();
    }
}

// A rate in percent: up to fifteen digits, six of them decimals, the figure the table shows
// whole; zero is a rate.
const kfigureentry::Rule kRateRule{9, 6, true, false};

// A rate line: a decimal number with a point, blanks around it allowed; a box without line k
// gives 0 (fewer lines in one box than in the other).
double rateOf(const QStringList &lines, int k)
{
    return k < lines.size() ? kfigureentry::read(lines.at(k), kRateRule).value : 0;
}

// Why a line of a rate box is no rate ("营业税下费率第 2 行“2,5”中有逗号，..."), for the first
// such line of either box; empty when every line is a rate. A blank line is no rate either.
QString refusedRateLine(const QStringList &sales, const QStringList &added)
{
    const struct {
        const char *box;
        const QStringList &lines;
    } boxes[] = {{"营业税下费率", sales}, {"增值税下费率", added}};
    for (const auto &b : boxes)
        for (int k = 0; k < b.lines.size(); ++k) {
            const kfigureentry::Entry entry = kfigureentry::read(b.lines.at(k), kRateRule);
            if (entry.accepted())
                continue;
            const QString what = QStringLiteral("%1第 %2 行").arg(QString::fromUtf8(b.box)).arg(k + 1);
            if (entry.fault == kfigureentry::Fault::Empty)
                return QStringLiteral("%1是空白的，不是费率").arg(what);
            return kfigureentry::faultText(entry, what, kRateRule, QStringLiteral("%"));
        }
    return QString();
}

} // namespace

YGZRateManagerDataSource::YGZRateManagerDataSource(const KTBModel &configModel)
    : m_table(rateTable(configModel, QStringLiteral("CostRateSales")))
{
}

int YGZRateManagerDataSource::recordCount() const { return m_table.isNull() ? 0 : m_table.recordCount(); }

QString YGZRateManagerDataSource::text(int row, int column) const
{
    if (m_table.isNull() || row < 0 || row >= m_table.recordCount())
        return QString();
    const KTBRecord record = m_table.records(row);
    static const char *const names[] = {"CostRateSalesID", "DBID", "DBName", "TradeID", "TradeName",
                                        "Rate_Sale_Percent", "Rate_Added_Percent", "Rate_Sale", "Rate_Added", "RateType"};
    if (column < 0 || column > 9)
        return QString();
    const QString field = QString::fromLatin1(names[column]);
    if (column == 0)
        return QString::number(record.asInteger(field));
    if (column >= 5 && column <= 8)
        return plainFigureText(record.asFloat(field));
    // The fee kind is stored as a number; the user reads what it stands for.
    if (column == 9)
        return feeKindText(record.asString(field));
    return record.asString(field);
}

YGZRateManagerData::YGZRateManagerData(YGZRateManagerDataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    for (const char *h : {"ID", "定额库ID", "定额库名称", "定额专业ID", "定额专业名称", "营业税费率百分比", "增值税费率百分比",
                          "营业税费率", "增值税费率", "费率类型"})
        m_headers << rateTr(h);
}

int YGZRateManagerData::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->recordCount();
}

int YGZRateManagerData::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_headers.size(); }

QVariant YGZRateManagerData::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole || !m_source)
        return QVariant();
    return m_source->text(index.row(), index.column());
}

QVariant YGZRateManagerData::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= m_headers.size())
        return QVariant();
    return m_headers.at(section);
}

void YGZRateManagerData::refresh()
{
    beginResetModel();
    endResetModel();
}

QString YGZRateManager::normDBFileSetting()
{
    return kreg::value(QString::fromLatin1(kRateSettingsKey), QStringLiteral("NormDBFile"), QString()).toString();
}

void YGZRateManager::setNormDBFileSetting(const QString &path)
{
    kreg::setValue(QString::fromLatin1(kRateSettingsKey), QStringLiteral("NormDBFile"), path);
}

QString YGZRateManager::defaultNormDBFile()
{
    return YGZProject::applicationFolder() +
           QStringLiteral("/数据库/北京/定额库/北京12预算定额/定额库/北京市建设工程预算定额(2012)/数据/子目基本数据.KTB");
}

QString YGZRateManager::normDBStatus() const { return m_dbStatus->isHidden() ? QString() : m_dbStatus->text(); }

YGZRateManager::YGZRateManager(QWidget *parent) : QWidget(parent)
{
    buildForm();
    init();
    m_source = new YGZRateManagerDataSource(m_configModel);
    m_data = new YGZRateManagerData(m_source, this);
    m_view->setModel(m_data);
    mergeColumn(3);
    mergeColumn(4);
    // Headers and names longer than the default column width would show cut.
    m_view->resizeColumnsToContents();
}

YGZRateManager::~YGZRateManager()
{
    m_view->setModel(nullptr);
    delete m_data;
    m_data = nullptr;
    delete m_source;
}

void YGZRateManager::buildForm()
{
    setObjectName(QStringLiteral("YGZRateManager"));
    setWindowTitle(rateTr("YGZRateManager"));
    resize(1060, 753);
    auto *outer = new QGridLayout(this);
    outer->setSpacing(6);
    outer->setContentsMargins(11, 11, 11, 11);
    auto *grid = new QGridLayout;
    grid->setSpacing(6);
    outer->addLayout(grid, 0, 0);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto *row0 = new QHBoxLayout;
    row0->addWidget(new QLabel(rateTr("定额库文件路径"), this));
    const QString setting = normDBFileSetting();
    m_dbFile = new QLineEdit(setting.isEmpty() ? QDir::toNativeSeparators(defaultNormDBFile()) : setting, this);
    named(m_dbFile, "edtDBFile");
    row0->addWidget(m_dbFile, 1);
    m_selectDB = new QPushButton(rateTr("选择定额库"), this);
    row0->addWidget(named(m_selectDB, "pbtnSelectDB"));
    grid->addLayout(row0, 0, 0);
    // Says where the window looked while it holds no norm database.
    m_dbStatus = new QLabel(this);
    m_dbStatus->setObjectName(QStringLiteral("lblDBFileStatus"));
    m_dbStatus->setStyleSheet(QStringLiteral("color: rgb(200, 0, 0);"));
    m_dbStatus->setWordWrap(true);
    m_dbStatus->hide();
    grid->addWidget(m_dbStatus, 6, 0);

    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(rateTr("定额库ID"), this));
    m_dbId = new QLineEdit(this);
    m_dbId->setReadOnly(true);
    row1->addWidget(named(m_dbId, "edtDBID"));
    row1->addWidget(new QLabel(rateTr("定额库名称"), this));
    m_dbName = new QLineEdit(this);
    m_dbName->setReadOnly(true);
    row1->addWidget(named(m_dbName, "edtDBName"));
    grid->addLayout(row1, 1, 0);

    auto *row2 = new QHBoxLayout;
    row2->addWidget(new QLabel(QStringLiteral("费率类型"), this));
    m_safeRate = new QRadioButton(rateTr("安全文明施工费"), this);
    m_safeRate->setChecked(true);
    row2->addWidget(named(m_safeRate, "rbSafeRate"));
    m_overheadRate = new QRadioButton(rateTr("企业管理费"), this);
    row2->addWidget(named(m_overheadRate, "rbOverheadRate"));
    row2->addStretch();
    grid->addLayout(row2, 2, 0);

    auto *row3 = new QHBoxLayout;
    row3->addStretch();
    m_add = new QPushButton(rateTr("添加"), this);
    row3->addWidget(named(m_add, "pbtnAdd"));
    m_clear = new QPushButton(rateTr("清空"), this);
    row3->addWidget(named(m_clear, "pbtnClear"));
    m_save = new QPushButton(rateTr("保存"), this);
    row3->addWidget(named(m_save, "pbtnSave"));
    grid->addLayout(row3, 3, 0);

    auto *boxes = new QGridLayout;
    boxes->setSpacing(6);
    boxes->addWidget(new QLabel(rateTr("定额专业（罗盘专用）"), this), 0, 0);
    boxes->addWidget(new QLabel(rateTr("营业税下费率"), this), 0, 1, 1, 2);
    boxes->addWidget(new QLabel(rateTr("增值税下费率"), this), 0, 3);
    m_trades = new QPlainTextEdit(this);
    m_salesRates = new QPlainTextEdit(this);
    m_addedRates = new QPlainTextEdit(this);
    for (QPlainTextEdit *box : {m_trades, m_salesRates, m_addedRates})
        box->setFixedHeight(300);
    boxes->addWidget(named(m_trades, "txtTrade"), 1, 0);
    boxes->addWidget(named(m_salesRates, "txtYYSRate"), 1, 1, 1, 2);
    boxes->addWidget(named(m_addedRates, "txtZZFRate"), 1, 3);
    grid->addLayout(boxes, 4, 0);

    m_view = new QTableView(this);
    grid->addWidget(named(m_view, "tvView"), 5, 0);
}

void YGZRateManager::init()
{
    connect(m_selectDB, &QPushButton::clicked, this, &YGZRateManager::selectDBFile);
    connect(m_add, &QPushButton::clicked, this, &YGZRateManager::addYGZData);
    connect(m_save, &QPushButton::clicked, this, &YGZRateManager::saveYGZData);
    connect(m_clear, &QPushButton::clicked, this, &YGZRateManager::clearData);
    loadModelFile(m_configModel, YGZProject::applicationFolder() + QStringLiteral("/YGZ/YGZ.ktb"), false);
    const QString normFile = QDir::fromNativeSeparators(m_dbFile->text());
    if (!normFile.isEmpty() && QFileInfo(normFile).isFile())
        loadNormDB(normFile);
    else
        showNormDBStatus(QStringLiteral("没有找到定额库文件：%1").arg(QDir::toNativeSeparators(normFile)));
}

void YGZRateManager::showNormDBStatus(const QString &text)
{
    m_dbStatus->setText(text);
    m_dbStatus->setVisible(!text.isEmpty());
}

void YGZRateManager::loadNormDB(const QString &path)
{
    // An empty path (a cancelled dialog) is a failed load: the fields keep their texts.
    if (path.isEmpty())
        return;
    // Read into a model of its own: a file that does not load leaves the database the window
    // held, and its ID and name, as they were.
    KTBModel loaded;
    QString reason;
    if (!loadModelFile(loaded, path, true, &reason)) {
        QString status = QStringLiteral("无法读取定额库文件：%1（%2）").arg(QDir::toNativeSeparators(path), kreason::engineReason(reason));
        if (!m_normModel.isNull())
            status += QStringLiteral("；仍使用定额库“%1”").arg(m_dbName->text());
        showNormDBStatus(status);
        return;
    }
    m_normModel = loaded;
    showNormDBStatus(QString());
    const KTBTable info = rateTable(m_normModel, QStringLiteral("NormDBInfo"));
    auto valueOf = [&info](const char *code) {
        if (info.isNull())
            return QString();
        const KTBRecord record = info.locate(QStringLiteral("Code"), QString::fromLatin1(code));
        return record.isNull() ? QString() : record.asString(QStringLiteral("Value"));
    };
    m_dbId->setText(valueOf("ID"));
    m_dbName->setText(valueOf("Description"));
}

void YGZRateManager::selectDBFile()
{
    const QString path = kmodal::getOpenFileName(nullptr);
    m_dbFile->setText(path);
    loadNormDB(path);
    // The user chose the file: a failed load is said in a box as well as under the list.
    if (!path.isEmpty() && !m_dbStatus->isHidden())
        kmodal::messageBox(this, QMessageBox::Warning, boxTitle(), m_dbStatus->text());
}

QString YGZRateManager::missingTradeText(const QString &name, const KTBTable &trades) const
{
    // Which of the three it is: no norm database, one without trades, or a name it does not list.
    const QString typed = QStringLiteral("定额专业“%1”").arg(name);
    if (m_normModel.isNull())
        return QStringLiteral("没有打开定额库，无法查找%1。\n%2\n请先用“选择定额库”打开定额库文件。").arg(typed, m_dbStatus->text());
    const QString db = QStringLiteral("定额库“%1”（ID %2）").arg(m_dbName->text(), m_dbId->text());
    if (trades.isNull())
        return QStringLiteral("%1中没有定额专业表（Trade），无法查找%2。").arg(db, typed);
    if (name.trimmed().isEmpty())
        return QStringLiteral("定额专业名称是空白的，%1中没有这样的定额专业。").arg(db);
    QStringList listed;
    for (int i = 0; i < trades.recordCount(); ++i)
        listed << trades.records(i).asString(QStringLiteral("Description"));
    const QString known = listed.isEmpty() ? QStringLiteral("它没有任何定额专业") : QStringLiteral("它的定额专业：") + listed.join(QStringLiteral("、"));
    return QStringLiteral("%1中没有名为“%2”的定额专业，这一专业的费率没有添加。\n%3。").arg(db, name, known);
}

void YGZRateManager::addYGZData()
{
    const int feeKind = m_safeRate->isChecked() ? 0 : 1;
    const KTBTable trades = rateTable(m_normModel, QStringLiteral("Trade"));
    const KTBTable rates = rateTable(m_configModel, QStringLiteral("CostRateSales"));
    const QStringList names = m_trades->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList sales = m_salesRates->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QStringList added = m_addedRates->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A line that is no rate would be stored as 0 in silence: nothing is added until it is mended.
    const QString refused = refusedRateLine(sales, added);
    if (!refused.isEmpty() && !names.isEmpty()) {
        kmodal::messageBox(this, QMessageBox::Warning, boxTitle(), refused + QStringLiteral("\n费率没有添加，请修改后再添加。"));
        return;
    }
    for (const QString &name : names) {
        QString tradeId;
        bool found = false;
        for (int i = 0; !trades.isNull() && i < trades.recordCount(); ++i) {
            const KTBRecord trade = trades.records(i);
            if (trade.asString(QStringLiteral("Description")) == name) {
                tradeId = QString::number(trade.asInteger(QStringLiteral("TradeID")));
                found = true;
                break;
            }
        }
        if (!found) {
            kmodal::messageBox(nullptr, QMessageBox::Information, boxTitle(), missingTradeText(name, trades));
            continue;
        }
        if (rates.isNull())
            continue;
        const int n = qMax(sales.size(), added.size());
        for (int k = 0; k < n; ++k) {
            KTBRecord record = rates.newRecord();
            record.setAsString(QStringLiteral("DBID"), m_dbId->text());
            record.setAsString(QStringLiteral("DBName"), m_dbName->text());
            record.setAsString(QStringLiteral("TradeID"), tradeId);
            record.setAsString(QStringLiteral("TradeName"), name);
            record.setAsFloat(QStringLiteral("Rate_Sale_Percent"), rateOf(sales, k));
            record.setAsFloat(QStringLiteral("Rate_Added_Percent"), rateOf(added, k));
            record.setAsInteger(QStringLiteral("RateType"), feeKind);
            rates.append(record);
        }
    }
    m_data->refresh();
    mergeColumn(3);
    mergeColumn(4);
    m_view->resizeColumnsToContents();
}

void YGZRateManager::saveYGZData()
{
    QString name = kmodal::getSaveFileName(nullptr);
    if (name.isEmpty())
        return;
    // One extension, whatever its letter case: "rates.KTB" stays as it is.
    if (!name.endsWith(QLatin1String(".KTB"), Qt::CaseInsensitive))
        name += QStringLiteral(".KTB");
    bool saved = !m_configModel.isNull();
    QString reason = saved ? QString() : QStringLiteral("没有读到配置模型 YGZ.ktb");
    if (saved) {
        try {
            KTBModelPersistent(m_configModel).saveAs(name, 4);
        } catch (const KVNException &e) {
            qDebug().noquote() << "rate manager: saving" << name << "failed:" << e.message();
            saved = false;
            reason = kreason::engineReason(e);
        }
    }
    if (saved && !QFileInfo(name).isFile()) {
        saved = false;
        reason = QStringLiteral("文件没有写成（文件夹 %1 可能不存在或不能写入）").arg(QDir::toNativeSeparators(QFileInfo(name).absolutePath()));
    }
    if (!saved)
        kmodal::messageBox(nullptr, QMessageBox::Warning, boxTitle(),
                           rateTr("保存失败") + QStringLiteral("：%1\n%2").arg(QDir::toNativeSeparators(name), reason));
}

void YGZRateManager::clearData()
{
    m_trades->clear();
    m_salesRates->clear();
    m_addedRates->clear();
}

void YGZRateManager::mergeColumn(int column)
{
    QString last;
    int start = 0;
    int end = 0;
    const int rows = m_data->rowCount();
    for (int i = 0; i < rows; ++i) {
        const QString text = m_data->data(m_data->index(i, column)).toString();
        if (text != last) {
            if (start != end)
                m_view->setSpan(start, column, end - start + 1, 1);
            last = text;
            start = end = i;
        } else {
            end = i;
        }
    }
    if (start != end)
        m_view->setSpan(start, column, end - start + 1, 1);
}
