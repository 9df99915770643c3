#pragma once
// Projects for the confirmation pages' tests, made with the fixture kit: an application folder
// with the template and a province folder (regional special model, rate files), a project whose
// conversion model holds the given "ProjectInfo" and trade nodes, and readers of what was written.
#include "core/ygzproject.h"
#include "kfixturedescription.h"
#include "ktaxreformfixtures.h"
#include "modal/kmodal.h"
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

namespace confirmfixtures {

// While it lives, message boxes are answered at once and their texts kept: a page refusing its
// start says which input it needs in one.
struct Boxes {
    QStringList texts;
    Boxes()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window))
                texts << box->text();
            return QMessageBox::Ok;
        });
    }
    ~Boxes() { kmodal::setModalAnswerer({}); }
    Boxes(const Boxes &) = delete;
    Boxes &operator=(const Boxes &) = delete;
};

// Once per process, before the application object: the usage log and any fallback folder go to
// a folder of the test's own.
inline void privateUserFolders()
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
}

// A rate file of the lower-case form; rows are [flbid, flbpid, fydm, value, description, zydm].
inline QString rateFile(const QString &id, const QString &rows)
{
    return QStringLiteral(R"("%1": {"databases": [{"name": "DB", "tables": [{"name": "flb", "fields": [
      {"name": "flbid", "kind": "key"}, {"name": "flbpid", "kind": "foreign", "master": "flb"},
      {"name": "fydm", "type": "string"}, {"name": "value", "type": "double"},
      {"name": "description", "type": "string", "unicode": true}, {"name": "zydm", "type": "string"}],
      "columns": ["flbid", "flbpid", "fydm", "value", "description", "zydm"], "rows": [%2]}]}]})")
        .arg(id, rows);
}

// The regional special model; flbRows in the upper-case form of the Xinjiang tree.
inline QString regionalModel(const QString &flbRows = QString())
{
    return QStringLiteral(R"("rs": {"databases": [{"name": "DB", "tables": [
      {"name": "TradeRate", "fields": [{"name": "TradeRateID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
        {"name": "TradeID", "type": "integer"}, {"name": "TradeName", "type": "string", "unicode": true},
        {"name": "RateCode", "type": "string"}, {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "ProjectRate", "fields": [{"name": "ProjectRateID", "kind": "key"}, {"name": "BidNodeID", "type": "integer"},
        {"name": "RateCode", "type": "string"}, {"name": "RateYYS", "type": "double"}, {"name": "RateZZS", "type": "double"}]},
      {"name": "BaseInfo", "fields": [{"name": "BaseInfoID", "kind": "key"},
        {"name": "title", "type": "string", "unicode": true}, {"name": "Content", "type": "string", "unicode": true}]},
      {"name": "ZHDJJSFS", "fields": [{"name": "ZHDJJSFSID", "kind": "key"}, {"name": "JSFS", "type": "integer"}],
        "columns": ["JSFS"], "rows": [[7]]},
      {"name": "FLB", "fields": [{"name": "FLBID", "kind": "key"}, {"name": "FLBPID", "kind": "foreign", "master": "FLB"},
        {"name": "ZYDM", "type": "string"}, {"name": "Description", "type": "string", "unicode": true},
        {"name": "FYDM", "type": "string"}, {"name": "Value", "type": "double"}],
        "columns": ["FLBID", "FLBPID", "ZYDM", "Description", "FYDM", "Value"], "rows": [%1]}]}]})")
        .arg(flbRows);
}

// Rows of a table as "a|b|c" texts, in record order.
inline QStringList rows(const KTBTable &table, const QStringList &fields)
{
    QStringList out;
    for (int i = 0; !table.isNull() && i < table.recordCount(); ++i) {
        QStringList cells;
        for (const QString &field : fields)
            cells << table.records(i).asString(field);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList tradeRates(const KTBModel &model)
{
    return rows(model.findTable(QStringLiteral("DB"), QStringLiteral("TradeRate")),
                {QStringLiteral("TradeID"), QStringLiteral("RateCode"), QStringLiteral("RateZZS")});
}

inline QStringList baseInfo(const KTBModel &model)
{
    return rows(model.findTable(QStringLiteral("DB"), QStringLiteral("BaseInfo")),
                {QStringLiteral("title"), QStringLiteral("Content")});
}

struct Info {
    QString name;
    QString province;
    double area;
};

// A project of the kit: the models and files of the description's outputs, the province folder
// "<folder>/" loaded when folder is not empty, one "ProjectInfo" record when info is given, and
// one trade node per pair (BidNodeID, TradeSummaryID).
class Project {
public:
    Project(const QString &models, const QString &outputs, const QString &folder, const Info *info,
            const std::vector<std::pair<int, int>> &tradeNodes = {})
    {
        const QString description = QStringLiteral(R"({"models": {%1}, "outputs": [%2]})").arg(models, outputs);
        if (!models.isEmpty() && !app.write(description)) {
            error = app.error();
            return;
        }
        YGZProject::setApplicationFolder(app.path());
        project.setFiles({app.path() + QStringLiteral("/bid.KCE5")});
        project.prepareWorkFolder();
        if (!folder.isEmpty())
            project.loadProvinceConfig(app.path() + QLatin1Char('/') + folder + QLatin1Char('/'));
        const KTBModel model = project.ygzModel();
        if (model.isNull()) {
            error = QStringLiteral("no conversion model");
            return;
        }
        if (info) {
            const KTBTable table = model.findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
            const KTBRecord record = table.newRecord();
            record.setAsString(QStringLiteral("ProjectName"), info->name);
            record.setAsString(QStringLiteral("Province"), info->province);
            record.setAsFloat(QStringLiteral("FloorArea"), info->area);
            table.append(record);
        }
        const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        for (const auto &node : tradeNodes) {
            const KTBRecord record = nodes.newRecord();
            record.setAsInteger(QStringLiteral("BidNodeID"), node.first);
            record.setAsInteger(QStringLiteral("NodeType"), 2);
            record.setAsInteger(QStringLiteral("TradeSummaryID"), node.second);
            nodes.append(record);
        }
    }
    ~Project()
    {
        project.clear();
        YGZProject::setApplicationFolder(QString());
    }

    KTBModel ygz() const { return project.ygzModel(); }
    KTBModel regional() const { return project.regionalSpecialModel(); }
    KTBRecord projectInfo() const
    {
        const KTBTable table = ygz().findTable(QStringLiteral("DB"), QStringLiteral("ProjectInfo"));
        return table.recordCount() > 0 ? table.records(0) : KTBRecord();
    }

    ktaxreform::ApplicationFolder app;
    YGZProject project;
    QString error;
};

} // namespace confirmfixtures
