#include "tabgcxxrate.h"
#include "ygzmodelreaders.h"
#include "kvncommon/kvnfiguretext.h"
#include <QDebug>
#include <QSet>
#include <cmath>

namespace {

KTBTable gcxxTable(const KTBModel &model, const char *name)
{
    return model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

int gcxxCount(const KTBTable &table) { return table.isNull() ? 0 : table.recordCount(); }

bool gcxxHasField(const KTBRecord &record, const QString &field) { return !record.isNull() && !record.findField(field).isNull(); }

QString gcxxString(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return gcxxHasField(record, field) ? record.asString(field) : QString();
}

int gcxxInteger(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return gcxxHasField(record, field) ? record.asInteger(field) : 0;
}

double gcxxFloat(const KTBRecord &record, const char *name)
{
    const QString field = QString::fromLatin1(name);
    return gcxxHasField(record, field) ? record.asFloat(field) : 0.0;
}

KTBTable gcxxQuery(const KTBModel &model, const QString &statement)
{
    if (model.isNull())
        return KTBTable();
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qDebug().noquote() << "rate block:" << statement << ":" << e.message();
        return KTBTable();
    }
}

void gcxxSetCell(QStringList &row, int column, const QString &text)
{
    // A block without column texts has rows without cells: nothing is written outside a row.
    if (column >= 0 && column < row.size())
        row[column] = text;
}

} // namespace

QString gcxxPercentText(double value)
{
    if (!std::isfinite(value))
        value = 0;
    return figureText(value, 2) + QLatin1Char('%');
}

QString gcxxPercentText(const QString &text)
{
    // The Beijing page copies the rate tables' "PercentRate" as it stands, which is "2.5%" as
    // often as "2.5": one trailing percent sign is the unit, not part of the number.
    QString number = text.trimmed();
    if (number.endsWith(QLatin1Char('%')))
        number = number.left(number.size() - 1).trimmed();
    bool ok = false;
    const double value = number.toDouble(&ok);
    return gcxxPercentText(ok ? value : 0.0);
}

// ---- plain block ----

TabGCXXRate::TabGCXXRate()
    : m_header{QString(), QStringLiteral("安全文明施工费费率"), QStringLiteral("管理费费率"), QStringLiteral("利润率")}
{
}

TabGCXXRate::~TabGCXXRate() = default;

int TabGCXXRate::rowCount() const { return m_rows.size() + 1; }
int TabGCXXRate::columnCount() const { return 4; }

QString TabGCXXRate::data(int row, int column) const
{
    if (row < 0 || column < 0)
        return QString();
    if (row == 0)
        return column < m_header.size() ? m_header.at(column) : QString();
    if (row - 1 >= m_rows.size())
        return QString();
    const QStringList &cells = m_rows.at(row - 1);
    return column < cells.size() ? cells.at(column) : QString();
}

void TabGCXXRate::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_rows.clear();
    if (!project)
        return;
    const QString province = project->province();
    const int index = project->provinceIndex();
    if (index == 2)
        m_header = QStringList{QString(), QStringLiteral("税率"), QString(), QString()};
    else if (province == QStringLiteral("辽宁"))
        m_header = QStringList{QString(), QStringLiteral("安全文明施工费"), QStringLiteral("企业管理费"), QStringLiteral("利润")};
    else
        m_header = QStringList{QString(), QStringLiteral("安全文明施工费费率"), QStringLiteral("管理费费率"), QStringLiteral("利润率")};
    if (province == QStringLiteral("北京") || province == QStringLiteral("重庆") || index == 2)
        bidNodePass(project);
    else if (index == 4)
        tradeSummaryPass(project);
}

void TabGCXXRate::bidNodePass(YGZProject *project)
{
    const KTBModel model = project->ygzModel();
    const QString province = project->province();
    const bool beijing = province == QStringLiteral("北京");
    const bool chongqing = province == QStringLiteral("重庆");
    QSet<QString> tradeKeys;
    QSet<QString> rateKeys;
    const KTBTable nodes = gcxxTable(model, "BidNode");
    for (int i = 0; i < gcxxCount(nodes); ++i) {
        const KTBRecord node = nodes.records(i);
        if (gcxxInteger(node, "NodeType") == 1)
            continue;
        const QString tradeName = gcxxString(node, "NormTradeName");
        const int tradeId = gcxxInteger(node, "NormTradeID");
        const int jfjs = gcxxInteger(node, "JFJS");
        const QString tradeKey = chongqing ? tradeName + gcxxString(node, "DBID") : tradeName;
        if (tradeKeys.contains(tradeKey))
            continue;
        tradeKeys.insert(tradeKey);
        if (beijing) {
            const KTBTable rates = gcxxQuery(model, ktbStatement(QStringLiteral("select * from TempRate where NormTradeID=%1"), {tradeId}));
            QString safety, overhead;
            if (gcxxCount(rates) > 0) {
                safety = gcxxString(rates.records(0), "AQWMSGFFL");
                overhead = gcxxString(rates.records(0), "QYGLFFL");
            }
            const double profit = jfjs == 0 ? 7 : jfjs == 1 ? 24 : 0;
            m_rows << QStringList{QStringLiteral(" ") + tradeName, gcxxPercentText(safety), gcxxPercentText(overhead),
                                  gcxxPercentText(profit)};
            continue;
        }
        const QString description = gcxxString(node, "TradeSummaryDesc");
        const QString rate = gcxxString(node, "GLFRate");
        const QString rateKey = description + rate;
        if (rateKeys.contains(rateKey))
            continue;
        rateKeys.insert(rateKey);
        if (chongqing)
            m_rows << QStringList{QStringLiteral(" ") + description, QString(), gcxxPercentText(rate), QString()};
        else
            m_rows << QStringList{QStringLiteral(" ") + description, gcxxPercentText(rate), QString(), QString()};
    }
}

void TabGCXXRate::tradeSummaryPass(YGZProject *project)
{
    KTBModel model = project->ygzModel();
    QList<int> seen;
    const KTBTable nodes = gcxxTable(model, "BidNode");
    for (int i = 0; i < gcxxCount(nodes); ++i) {
        const KTBRecord node = nodes.records(i);
        if (gcxxInteger(node, "NodeType") != 2)
            continue;
        const int summary = gcxxInteger(node, "TradeSummaryID");
        if (seen.contains(summary))
            continue;
        seen << summary;
        const int id = gcxxInteger(node, "BidNodeID");
        const QString description = gcxxString(node, "TradeSummaryDesc");
        const double safety = readProjectRate(model, id, QStringLiteral("aqwm"));
        const double overhead = readProjectRate(model, id, QStringLiteral("qygl"));
        const double profit = readProjectRate(model, id, QStringLiteral("ly"));
        if (safety == 0 && overhead == 0 && profit == 0)
            continue;
        m_rows << QStringList{description, figureText(safety, 2), figureText(overhead, 2), figureText(profit, 2)};
    }
}

// ---- configured block ----

TabGCXXRateConfig::TabGCXXRateConfig(QObject *parent) : QObject(parent) {}
TabGCXXRateConfig::~TabGCXXRateConfig() = default;

KTBModel TabGCXXRateConfig::regionalModel() const { return project() ? project()->regionalSpecialModel() : KTBModel(); }

int TabGCXXRateConfig::rowCount() const { return m_rows.size() + 1; }
int TabGCXXRateConfig::columnCount() const { return m_columnTexts.size(); }

QString TabGCXXRateConfig::data(int row, int column) const
{
    if (row < 0 || column < 0)
        return QString();
    if (row == 0)
        return column < m_columnTexts.size() ? m_columnTexts.at(column) : QString();
    if (row - 1 >= m_rows.size())
        return QString();
    const QStringList &cells = m_rows.at(row - 1);
    return column < cells.size() ? cells.at(column) : QString();
}

void TabGCXXRateConfig::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    m_conversionModel = project ? project->ygzModel() : KTBModel();
    loadRateNames();
    const int index = project ? project->provinceIndex() : 0;
    if (index == 8 || index == 10 || index == 11)
        loadGCXXTradeRates();
    else
        loadTradeSummaryRates();
}

void TabGCXXRateConfig::loadRateNames()
{
    m_columnTexts.clear();
    m_codeColumns.clear();
    m_columnWidths.clear();
    const KTBTable names = gcxxTable(regionalModel(), "RateNameDict");
    if (names.isNull())
        return;
    m_columnTexts << QString();
    for (int i = 0; i < names.recordCount(); ++i) {
        const KTBRecord record = names.records(i);
        m_codeColumns.insert(gcxxString(record, "Code"), i + 1);
        if (gcxxHasField(record, QStringLiteral("Width")) && !record.isNull(QStringLiteral("Width")))
            m_columnWidths.insert(i + 3, gcxxInteger(record, "Width"));
        m_columnTexts << gcxxString(record, "Name");
    }
}

void TabGCXXRateConfig::loadTradeSummaryRates()
{
    m_rows.clear();
    const KTBModel regional = regionalModel();
    if (regional.isNull() || m_conversionModel.isNull() || gcxxTable(regional, "TradeRate").isNull() ||
        gcxxTable(regional, "TradeSummaryDict").isNull())
        return;
    const KTBTable ids = gcxxTable(regional, "ProjectTrade").isNull()
                             ? gcxxQuery(m_conversionModel, QStringLiteral("select distinct TradeSummaryID from BidNode where not(TradeSummaryID=null)"))
                             : gcxxQuery(regional, QStringLiteral("select distinct TradeSummaryID from ProjectTrade where not(TradeSummaryID=null)"));
    QList<QPair<int, int>> owned; // trade id, row
    for (int i = 0; i < gcxxCount(ids); ++i) {
        const int id = gcxxInteger(ids.records(i), "TradeSummaryID");
        const KTBTable dict = gcxxQuery(regional, ktbStatement(QStringLiteral("select * from TradeSummaryDict where TradeSummaryID=%1"), {id}));
        if (gcxxCount(dict) == 0)
            continue;
        QStringList row;
        for (int c = 0; c < m_columnTexts.size(); ++c)
            row << QString();
        gcxxSetCell(row, 0, QStringLiteral("  ") + gcxxString(dict.records(0), "Description"));
        owned << qMakePair(id, m_rows.size());
        m_rows << row;
    }
    for (const auto &entry : qAsConst(owned)) {
        const KTBTable rates =
            gcxxQuery(regional, ktbStatement(QStringLiteral("select distinct RateCode,RateZZS from TradeRate where TradeID=%1"), {entry.first}));
        for (int r = 0; r < gcxxCount(rates); ++r) {
            const KTBRecord rate = rates.records(r);
            const auto column = m_codeColumns.constFind(gcxxString(rate, "RateCode"));
            if (column != m_codeColumns.constEnd())
                gcxxSetCell(m_rows[entry.second], column.value(), gcxxPercentText(gcxxFloat(rate, "RateZZS")));
        }
    }
}

void TabGCXXRateConfig::loadGCXXTradeRates()
{
    m_rows.clear();
    const KTBModel regional = regionalModel();
    if (regional.isNull() || m_conversionModel.isNull() || gcxxTable(regional, "TradeRate").isNull() ||
        gcxxTable(regional, "GCXXTrade").isNull() || gcxxTable(regional, "GCXXRate").isNull())
        return;
    const KTBTable trades = gcxxQuery(regional, QStringLiteral("select * from GCXXTrade"));
    QList<int> ids;
    for (int i = 0; i < gcxxCount(trades); ++i) {
        const KTBRecord trade = trades.records(i);
        ids << gcxxInteger(trade, "GCXXTradeID");
        QStringList row;
        for (int c = 0; c < m_columnTexts.size(); ++c)
            row << QString();
        gcxxSetCell(row, 0, QStringLiteral("  ") + gcxxString(trade, "Description"));
        m_rows << row;
    }
    for (int k = 0; k < ids.size(); ++k) {
        const KTBTable rates = gcxxQuery(regional, ktbStatement(QStringLiteral("select * FROM GCXXRate where GCXXTradeID=%1"), {ids.at(k)}));
        for (int r = 0; r < gcxxCount(rates); ++r) {
            const KTBRecord rate = rates.records(r);
            const auto column = m_codeColumns.constFind(gcxxString(rate, "RateCode"));
            if (column != m_codeColumns.constEnd())
                gcxxSetCell(m_rows[k], column.value(), gcxxPercentText(gcxxFloat(rate, "Value")));
        }
    }
}
