#include "ygzfyloader.h"
#include "result/ygzmodelreaders.h"
#include <QDebug>
#include <QFileInfo>
#include <QVector>

namespace YGZ {

namespace {

KTBTable dbTable(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

} // namespace

YGZFYLoader::YGZFYLoader() = default;

YGZFYLoader::~YGZFYLoader()
{
    m_model = KTBModel();
    m_unitModel = KTBModel();
}

void YGZFYLoader::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    readBidNode();
}

void YGZFYLoader::setBidNodeID(int bidNodeID)
{
    m_bidNodeID = bidNodeID;
    readBidNode();
}

void YGZFYLoader::readBidNode()
{
    if (m_bidNodeID == -1 || !project())
        return;
    m_model = project()->ygzModel();
    const KTBRecord node = dbTable(m_model, "BidNode").locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    if (node.isNull())
        return;
    m_dbID = node.asInteger(QStringLiteral("DBID"));
    m_normTradeID = node.asInteger(QStringLiteral("NormTradeID"));
    m_tradeSummaryID = node.asInteger(QStringLiteral("TradeSummaryID"));
}

QString YGZFYLoader::feeFilePath() { return QString(); }

void YGZFYLoader::load()
{
    readConfigFolder();
    loadFeeFile();
    writeFeeFileName();
}

void YGZFYLoader::readConfigFolder()
{
    if (project())
        m_configFolder = project()->provinceConfigFolder();
}

bool YGZFYLoader::isPlainFileName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0))
        && !(name.size() >= 2 && name.at(1) == QLatin1Char(':'));
}

QString YGZFYLoader::pathInConfigFolder(const QString &name) const
{
    if (m_configFolder.isEmpty())
        return QString();
    if (!isPlainFileName(name)) {
        qDebug() << "fee file name refused, no plain file name:" << name;
        return QString();
    }
    return m_configFolder.endsWith(QLatin1Char('/')) ? m_configFolder + name
                                                     : m_configFolder + QLatin1Char('/') + name;
}

void YGZFYLoader::loadFeeFile()
{
    if (m_model.isNull())
        return;
    const QString path = feeFilePath();
    // Without a file the bid node records the path it was given; a file that does not load (or
    // holds no fee lines) leaves the bid node's record and "Summary" as they were.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        ::writeFeeFileName(m_model, m_bidNodeID, m_rateType, path);
        return;
    }
    KTBModel fee;
    QString reason;
    // The reason goes with the unit to the message the user is shown at the end.
    if (!loadFeeModelFile(fee, path, &reason)) {
        if (project())
            project()->addUnitMessage(m_bidNodeID, feeFileFailure(path, reason));
        return;
    }
    const KTBTable lines = fee.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    const KTBTable summary = dbTable(m_model, "Summary");
    if (lines.isNull() || summary.isNull())
        return;
    struct FeeLine {
        QString texts[5];
        int grossRateType = 0;
        bool hasRatio = false;
        double ratio = 0;
        int summaryID = 0;
        bool output = false;
    };
    static const char *const textFields[] = {"SequenceNo", "CostCode", "Description", "BaseAmount", "Remark"};
    // Every line is read before the first is appended: a file that fails half-way adds nothing.
    QVector<FeeLine> read;
    try {
        const int count = lines.recordCount();
        read.reserve(count);
        for (int i = 0; i < count; ++i) {
            const KTBRecord line = lines.records(i);
            FeeLine f;
            for (int t = 0; t < 5; ++t)
                f.texts[t] = line.asString(QString::fromLatin1(textFields[t]));
            f.grossRateType = line.asInteger(QStringLiteral("GrossRateTypeID"));
            f.hasRatio = !line.isNull(QStringLiteral("CostRatio"));
            if (f.hasRatio)
                f.ratio = line.asFloat(QStringLiteral("CostRatio"));
            f.summaryID = line.asInteger(QStringLiteral("SummaryID"));
            f.output = line.asBoolean(QStringLiteral("Output"));
            read.append(f);
        }
    } catch (const KVNException &e) {
        qDebug() << "fee file" << path << "not read whole:" << e.message();
        if (project())
            project()->addUnitMessage(m_bidNodeID, feeFileFailure(path, e.message()));
        return;
    }
    ::writeFeeFileName(m_model, m_bidNodeID, m_rateType, path);
    try {
        for (const FeeLine &f : read) {
            const KTBRecord row = summary.newRecord();
            row.setAsInteger(QStringLiteral("BidNodeID"), m_bidNodeID);
            for (int t = 0; t < 5; ++t)
                row.setAsString(QString::fromLatin1(textFields[t]), f.texts[t]);
            row.setAsInteger(QStringLiteral("GrossRateTypeID"), f.grossRateType);
            if (f.hasRatio)
                row.setAsFloat(QStringLiteral("CostRatio"), f.ratio);
            row.setAsInteger(QStringLiteral("RateType"), m_rateType);
            row.setAsInteger(QStringLiteral("SummaryID_YF"), f.summaryID);
            row.setAsFloat(QStringLiteral("Amount"), 0.0);
            row.setAsInteger(QStringLiteral("IsDisplay"), f.output ? 0 : 1);
            summary.append(row);
        }
    } catch (const KVNException &e) {
        qDebug() << "fee lines of" << path << "not appended whole:" << e.message();
    }
}

void YGZFYLoader::writeFeeFileName()
{
    const KTBRecord node = dbTable(m_model, "BidNode").locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    if (node.isNull())
        return;
    node.setAsString(m_rateType == 0 ? QStringLiteral("YysFYFileName") : QStringLiteral("ZzsFYFileName"),
                     m_feeFileName);
}

QString YGZFYLoader::findFeeFile(const QString &nameField)
{
    if (!project())
        return QString();
    const QString statement = ktbStatement(QStringLiteral("select * from TradeSummaryTemplate where (Province='%1')"),
                                           {project()->province()});
    for (const KTBModel &model : {project()->regionalSpecialModel(), m_model}) {
        if (dbTable(model, "TradeSummaryTemplate").isNull())
            continue;
        try {
            const QString path = matchTemplate(model.executeSQL(statement), nameField);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                return path;
        } catch (const KVNException &e) {
            qDebug() << "fee-file template not read:" << e.message();
        }
    }
    return QString();
}

QString YGZFYLoader::matchTemplate(const KTBTable &rows, const QString &nameField)
{
    // A walk without a match gives no file, not the name an earlier walk found.
    const int count = rows.recordCount();
    for (int i = 0; i < count; ++i) {
        const KTBRecord row = rows.records(i);
        const int dbid = row.asInteger(QStringLiteral("DBID"));
        const int tradeID = row.asInteger(QStringLiteral("TradeID"));
        bool applies = false;
        switch (row.asInteger(QStringLiteral("ModelType"))) {
        case 0: applies = true; break;
        case 1: applies = dbid == m_dbID; break;
        case 2: applies = dbid == m_dbID && tradeID == m_normTradeID; break;
        case 3: applies = tradeID == m_tradeSummaryID; break;
        case 4: applies = varDictValue(dbid) == tradeID; break;
        default: break;
        }
        if (!applies)
            continue;
        const QString name = row.asString(nameField);
        const QString path = pathInConfigFolder(name);
        if (path.isEmpty())
            return QString();
        m_feeFileName = name;
        return path;
    }
    return QString();
}

int YGZFYLoader::varDictValue(int id)
{
    const KTBTable dict = dbTable(m_model, "varDict");
    if (dict.isNull())
        return -1;
    try {
        KTBRecord entry;
        const int count = dict.recordCount();
        for (int i = 0; i < count && entry.isNull(); ++i) {
            if (dict.records(i).id() == id)
                entry = dict.records(i);
        }
        if (entry.isNull())
            return -1;
        KTBModel source;
        switch (entry.asInteger(QStringLiteral("DataSource"))) {
        case 0: source = m_unitModel; break;
        case 1: source = m_model; break;
        case 2: source = project() ? project()->regionalSpecialModel() : KTBModel(); break;
        default: return -1;
        }
        if (source.isNull())
            return -1;
        const KTBTable result = source.executeSQL(entry.asString(QStringLiteral("LoadScript")));
        if (result.recordCount() < 1)
            return -1;
        return int(result.records(0).asInt64Of(0));
    } catch (const KVNException &e) {
        qDebug() << "varDict" << id << "not evaluated:" << e.message();
        return -1;
    }
}

QString YGZYYSFYLoader::feeFilePath() { return findFeeFile(QStringLiteral("YysFYFileName")); }

QString YGZZZSFYLoader::feeFilePath() { return findFeeFile(QStringLiteral("ZssFYFileName")); }

QString YGZFYLoaderXJ::provinceRulePath(const QString &nameField)
{
    const KTBModel special = project() ? project()->regionalSpecialModel() : KTBModel();
    if (dbTable(special, "QJXX").recordCount() < 1)
        return findFeeFile(nameField);
    try {
        const KTBTable rows = special.executeSQL(
            QStringLiteral("select * from TradeSummaryTemplate where TempFlag='%1'").arg(QStringLiteral("预算价")));
        if (rows.recordCount() < 1)
            return QString();
        const QString name = rows.records(0).asString(nameField);
        const QString path = pathInConfigFolder(name);
        if (!path.isEmpty())
            m_feeFileName = name;
        return path;
    } catch (const KVNException &e) {
        qDebug() << "fee-file template not read:" << e.message();
        return QString();
    }
}

QString YGZFYLoaderXJ_YYS::feeFilePath() { return provinceRulePath(QStringLiteral("YysFYFileName")); }

QString YGZFYLoaderXJ_ZZS::feeFilePath() { return provinceRulePath(QStringLiteral("ZssFYFileName")); }

} // namespace YGZ
