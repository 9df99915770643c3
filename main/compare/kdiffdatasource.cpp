#include "kdiffdatasource.h"

#include "compare/kcomparecontroller.h"
#include "compare/kcomparedatasource.h"

#include "global/kglobalfuncs.h"
#include "global/kindexrecords.h"
#include "global/kjobdata.h"
#include "global/kmatchresult.h"

#include "ktb/ktbexceptions.h"
#include "ktb/ktbquery.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>
#include <utility>

namespace {

const QString kDb = QStringLiteral("DB");

QString newId()
{
    QString text = QUuid::createUuid().toString();
    text.chop(1);
    text.remove(0, 1);
    text.remove(QLatin1Char('-'));
    return text;
}

// The rows of a two-column query, each field read as text.
void readRows(const KTBTable &result, const char *first, const char *second, KDiffDataSource::Rows &out)
{
    for (int i = 0, n = result.recordCount(); i < n; ++i) {
        const KTBRecord r = result.records(i);
        out.push_back({r.asString(QString::fromLatin1(first)), r.asString(QString::fromLatin1(second))});
    }
}

// A statement the model refuses leaves the page empty rather than ending the window.
KTBTable run(const KTBModel &model, const QString &statement)
{
    try {
        return model.executeSQL(statement, false);
    } catch (const KVNException &e) {
        qWarning().noquote() << "comparison model:" << statement << e.message();
    }
    return KTBTable();
}

// The key of the node a parent id names: its BidNodeID, or else its record id, which pricing
// files use when the two differ. Empty when no node has it.
QString parentOf(const KKCEFileData &file, int parentId)
{
    const QString key = QString::number(parentId);
    if (file.bidNodes.contains(key))
        return key;
    for (auto it = file.bidNodes.cbegin(); it != file.bidNodes.cend(); ++it)
        if (it.value() && it.value()->recordId != 0 && it.value()->recordId == parentId)
            return it.key();
    return QString();
}

} // namespace

KDiffDataSource::KDiffDataSource(QObject *parent)
    : KDiffDataSource(parent, templateModelPath())
{
}

KDiffDataSource::KDiffDataSource(QObject *parent, const QString &templatePath)
    : QObject(parent)
    , m_id(newId())
    , m_templatePath(templatePath)
{
    // The per-user data folder: an all-users folder is not writable here. Without one the
    // folder is relative to the current one.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    m_workFolder = QDir::fromNativeSeparators(base) + QStringLiteral("/KMX/") + m_id;
    prepareWorkModel();
}

KDiffDataSource::~KDiffDataSource()
{
    m_model = KTBModel();
    // Only this window's own folder goes, and links in it are removed, never followed.
    DeleteTempDir(workFolder());
    deleteControllers();
}

QString KDiffDataSource::workModelPath() const { return workFolder() + QStringLiteral("/kmx.KTB"); }

QString KDiffDataSource::templateModelPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/kmxdata/kmx.ktb");
}

void KDiffDataSource::prepareWorkModel()
{
    m_modelError.clear();
    QDir().mkpath(workFolder());
    const QString path = workModelPath();
    if (!QFileInfo::exists(path) && !QFile::copy(m_templatePath, path)) {
        m_model = KTBModel();
        m_modelError = QStringLiteral("找不到对比的数据模型：\n%1").arg(QDir::toNativeSeparators(m_templatePath));
        return;
    }
    // A copy of a read-only template stays read-only; the window saves over it.
    QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!getKTBModel1(m_model, path, false))
        m_modelError = QStringLiteral("对比的数据模型无法读取：\n%1").arg(QDir::toNativeSeparators(m_templatePath));
    else if (table(QStringLiteral("OpenFiles")).isNull())
        // The program's own model, named by its path; what it lacks in the words of its use.
        m_modelError = QStringLiteral("对比的数据模型不完整，没有记录要打开的计价文件的地方，请重新安装程序：\n%1")
                           .arg(QDir::toNativeSeparators(m_templatePath));
}

void KDiffDataSource::save()
{
    if (m_model.isNull())
        return;
    try {
        KTBModelPersistent(m_model).saveAs(workModelPath(), ffPlainXml);
    } catch (const KVNException &e) {
        qWarning().noquote() << "comparison model not saved:" << e.message();
    }
}

KTBTable KDiffDataSource::table(const QString &name) const { return m_model.findTable(kDb, name); }

void KDiffDataSource::clearOpenFiles()
{
    const KTBTable files = table(QStringLiteral("OpenFiles"));
    if (!files.isNull() && files.recordCount() > 0)
        files.clear();
}

void KDiffDataSource::addOpenFiles(const QStringList &paths)
{
    m_skippedFiles.clear();
    const KTBTable files = table(QStringLiteral("OpenFiles"));
    if (paths.isEmpty() || files.isNull()) {
        m_skippedFiles = paths;
        return;
    }
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.exists()) {
            m_skippedFiles << path;
            continue;
        }
        const KTBRecord r = files.newRecord();
        r.setAsString(QStringLiteral("FilePath"), info.absoluteFilePath());
        r.setAsString(QStringLiteral("Name"), info.fileName());
        files.append(r);
    }
}

void KDiffDataSource::writeOpenedProjects()
{
    const KTBTable files = table(QStringLiteral("OpenFiles"));
    for (int i = 0; i < files.recordCount(); ++i) {
        const KTBRecord r = files.records(i);
        if (!r.asBoolean(QStringLiteral("isFinished")) || r.asInteger(QStringLiteral("IsError")) != 0)
            continue;
        if (KCompareController *controller = m_controllers.value(r.asString(QStringLiteral("uuid")), nullptr))
            writeProjectTree(controller);
    }
}

void KDiffDataSource::writeProjectTree(KCompareController *controller)
{
    KKCEFileData *file = controller ? controller->dataSource()->getFileData() : nullptr;
    if (!file || file->bidNodes.isEmpty())
        return;
    QMap<int, int> written; // source parent id -> new BidNodeID
    // In the file's order: the calculation reads the units, and numbers what it lists of their
    // bills, in the order they are written here.
    for (const KBidNodeData *node : file->nodesInFileOrder()) {
        if (node->nodeType != 2)
            continue;
        // A parent that is missing, or is itself a unit (ids pointing at each other), would put
        // the unit under nothing or write a unit twice: such a unit gets a project of its own.
        const QString parentKey = node->parentId == -1 ? QString() : parentOf(*file, node->parentId);
        const KBidNodeData *parent = parentKey.isEmpty() ? nullptr : file->bidNodes.value(parentKey, nullptr);
        int parentRecord = -1;
        if (!parent || parent->nodeType == 2) {
            writeBidNode(controller, QString(), parentRecord, -1);
        } else if (written.contains(node->parentId)) {
            parentRecord = written.value(node->parentId);
        } else {
            writeBidNode(controller, parentKey, parentRecord, -1);
            written.insert(node->parentId, parentRecord);
        }
        int unitRecord = -1;
        writeBidNode(controller, file->bidNodes.key(const_cast<KBidNodeData *>(node)), unitRecord, parentRecord);
    }
}

void KDiffDataSource::writeBidNode(KCompareController *controller, const QString &key, int &newId, int parentId)
{
    newId = -1;
    const KTBTable nodes = table(QStringLiteral("BidNode"));
    KKCEFileData *file = controller ? controller->dataSource()->getFileData() : nullptr;
    if (nodes.isNull() || !file)
        return;
    const QString projectId = controller->dataSource()->getProjID();
    const KTBRecord r = nodes.newRecord();
    if (key.isEmpty()) {
        r.setAsString(QStringLiteral("NodeName"), file->projectName);
        r.setAsInteger(QStringLiteral("NodeType"), 1);
        r.setAsFloat(QStringLiteral("FloorArea"), file->buildArea);
        r.setAsString(QStringLiteral("DisplayName"), file->projectName);
        r.setAsString(QStringLiteral("CtrlUUID"), projectId);
        r.setAsInteger(QStringLiteral("ProjectType"), file->projectType);
        r.setAsString(QStringLiteral("Province"), file->region);
        r.setAsInteger(QStringLiteral("EstiType"), file->estiType);
    } else {
        const KBidNodeData *node = file->bidNodes.value(key, nullptr);
        if (!node)
            return;
        const bool project = node->nodeType != 2;
        r.setAsString(QStringLiteral("NodeName"), node->nodeName);
        r.setAsInteger(QStringLiteral("NodeType"), project ? 1 : 2);
        // A project record carries the project's facts whichever node it came from; the
        // calculation reads them from the project records alone.
        if (project) {
            r.setAsInteger(QStringLiteral("ProjectType"), file->projectType);
            r.setAsString(QStringLiteral("Province"), file->region);
            r.setAsInteger(QStringLiteral("EstiType"), file->estiType);
        }
        r.setAsFloat(QStringLiteral("FloorArea"), file->buildArea);
        r.setAsString(QStringLiteral("uuid"), key);
        r.setAsString(QStringLiteral("DisplayName"), file->projectName);
        r.setAsString(QStringLiteral("CtrlUUID"), projectId);
        r.setAsString(QStringLiteral("KTBFilePath"), node->modelPath);
        if (parentId != -1)
            r.setAsInteger(QStringLiteral("PID"), parentId);
    }
    nodes.append(r);
    newId = r.asInteger(QStringLiteral("BidNodeID"));
}

void KDiffDataSource::prepareCalculation()
{
    deleteControllers();
    // The controllers are new, and so are the ids the failures were kept by.
    m_failed.clear();
    // A start after a start finds its projects under the ids of the one before.
    const QHash<QString, QString> before = std::exchange(m_projectFiles, {});
    const KTBTable files = table(QStringLiteral("OpenFiles"));
    const KTBTable nodes = table(QStringLiteral("BidNode"));
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord r = nodes.records(i);
        if (r.asInteger(QStringLiteral("NodeType")) != 1)
            continue;
        auto *controller = new KCompareController(nullptr);
        KCompareDataSource *source = controller->dataSource();
        m_controllers.insert(source->getProjID(), controller);
        // The file the project was opened from, while the record still names its opening.
        const QString opened = r.asString(QStringLiteral("CtrlUUID"));
        QString path = before.value(opened);
        for (int f = 0; path.isEmpty() && !opened.isEmpty() && !files.isNull() && f < files.recordCount(); ++f)
            if (files.records(f).asString(QStringLiteral("uuid")) == opened)
                path = files.records(f).asString(QStringLiteral("FilePath"));
        m_projectFiles.insert(source->getProjID(), path);
        r.setAsString(QStringLiteral("CtrlUUID"), source->getProjID());
        if (KMatchResult *match = source->getMatchResult()) {
            match->name = r.asString(QStringLiteral("NodeName"));
            match->floorarea = r.asFloat(QStringLiteral("FloorArea"));
        }
        KKCEFileData *file = source->getFileData();
        if (!file)
            continue;
        file->projectType = r.asInteger(QStringLiteral("ProjectType"));
        file->region = r.asString(QStringLiteral("Province"));
        file->valid = true;
        file->estiType = r.asInteger(QStringLiteral("EstiType"));
        file->projectName = r.asString(QStringLiteral("NodeName"));
        addBidNodeData(file, r);
        const KTBTable units = run(m_model, ktbStatement(QStringLiteral("select ProjectType, Province, pid+0 as pid, NodeType, FloorArea, "
                                                                        "BidNode.BidNodeID, BidNode.NodeName, BidNode.KTBFilePath  "
                                                                        "FROM BidNode  where pid=%1"),
                                                         {r.asInteger(QStringLiteral("BidNodeID"))}));
        for (int u = 0; u < units.recordCount(); ++u)
            addBidNodeData(file, units.records(u));
    }
}

void KDiffDataSource::addBidNodeData(KKCEFileData *fileData, const KTBRecord &record)
{
    if (!fileData || record.isNull())
        return;
    auto *node = new KBidNodeData;
    node->modelPath = record.asString(QStringLiteral("KTBFilePath"));
    node->nodeType = record.asInteger(QStringLiteral("NodeType"));
    node->parentId = record.isNull(QStringLiteral("PID")) ? -1 : record.asInteger(QStringLiteral("PID"));
    node->floorArea = record.asFloat(QStringLiteral("FloorArea"));
    node->bidNodeId = record.asString(QStringLiteral("BidNodeID"));
    // Named in a failure of its unit.
    node->nodeName = record.asString(QStringLiteral("NodeName"));
    // The comparison reads only ticked nodes; every node the user kept takes part.
    node->checked = true;
    delete fileData->bidNodes.value(node->bidNodeId, nullptr);
    fileData->bidNodes.insert(node->bidNodeId, node);
}

void KDiffDataSource::deleteControllers()
{
    const ControllerMap controllers = m_controllers;
    m_controllers.clear();
    qDeleteAll(controllers);
}

void KDiffDataSource::forEachController(const std::function<void(KCompareController *)> &function)
{
    const QStringList keys = m_controllers.keys();
    for (const QString &key : keys) {
        KCompareController *controller = m_controllers.value(key, nullptr);
        if (!controller)
            continue;
        if (KMatchResult *match = controller->dataSource()->getMatchResult(); match && !(match->floorarea > 0))
            match->floorarea = 1;
        if (function)
            function(controller);
    }
}

void KDiffDataSource::cancelAll(const std::function<void(KCompareController *)> &function)
{
    const QStringList keys = m_controllers.keys();
    for (const QString &key : keys) {
        KCompareController *controller = m_controllers.value(key, nullptr);
        if (!controller)
            continue;
        controller->cancel();
        if (function)
            function(controller);
    }
}

QStringList KDiffDataSource::projectIds() const
{
    QStringList ids;
    const KTBTable nodes = table(QStringLiteral("BidNode"));
    for (int i = 0; i < nodes.recordCount(); ++i) {
        const KTBRecord r = nodes.records(i);
        if (r.asInteger(QStringLiteral("NodeType")) == 1)
            ids << r.asString(QStringLiteral("CtrlUUID"));
    }
    return ids;
}

QStringList KDiffDataSource::resultProjectIds() const
{
    QStringList ids = projectIds();
    for (const QString &id : m_failed)
        ids.removeAll(id);
    return ids;
}

void KDiffDataSource::writeMatchResults()
{
    const KTBTable results = table(QStringLiteral("MatchResult"));
    if (results.isNull())
        return;
    results.clear();
    for (const QString &id : resultProjectIds()) {
        KCompareController *controller = m_controllers.value(id, nullptr);
        const KMatchResult *match = controller ? controller->dataSource()->getMatchResult() : nullptr;
        if (!match)
            continue;
        for (const KMatchResultChildRecord *c : match->results) {
            if (!c)
                continue;
            const KTBRecord r = results.newRecord();
            // The pages select a project's rows by its CtrlUUID, which is the controller's id.
            r.setAsString(QStringLiteral("MciProjPbsElementID"), id);
            r.setAsString(QStringLiteral("PbsElementCode"), c->pbselementcode);
            r.setAsString(QStringLiteral("PbsElementName"), c->pbselementname);
            r.setAsString(QStringLiteral("MeasureCode"), c->measurecode);
            r.setAsString(QStringLiteral("Unit"), c->unit);
            r.setAsFloat(QStringLiteral("BuildArea"), c->denominatorvalue);
            const double percent = c->percent * 100;
            r.setAsFloat(QStringLiteral("Percent"), percent > 0 ? percent : 0.0);
            r.setAsFloat(QStringLiteral("UnitIndex"), c->unitindex);
            r.setAsFloat(QStringLiteral("MeasureValue"), c->measurevalue);
            r.setAsInteger(QStringLiteral("ZBModelType"), c->modeltype);
            r.setAsString(QStringLiteral("remark"), c->remark);
            r.setAsInteger(QStringLiteral("TradeFlag"), c->tradeflag);
            results.append(r);
        }
    }
}

void KDiffDataSource::writeTemplates()
{
    const KTBTable items = table(QStringLiteral("tb_pbselement"));
    if (m_controllers.isEmpty() || items.isNull())
        return;
    items.clear();
    // The first calculated project's templates, by kind and model id: the hashes that hold them
    // are walked in another order on every run. A failed project may have none.
    const KCompareController *first = nullptr;
    for (auto it = m_controllers.cbegin(); it != m_controllers.cend() && !first; ++it)
        if (!m_failed.contains(it.key()))
            first = it.value();
    if (!first)
        return;
    const KCompareDataSource *source = first->dataSource();
    QList<int> kinds = source->templateKeys();
    std::sort(kinds.begin(), kinds.end());
    for (const int kind : qAsConst(kinds)) {
        const KCompareDataSource::TemplateMap *templates = source->getTemplateData(kind);
        if (!templates)
            continue;
        QStringList models = templates->keys();
        models.sort();
        for (const QString &model : qAsConst(models)) {
            const KSingleTemplateData *data = templates->value(model);
            if (!data)
                continue;
            for (const KPbElementRecord *e : data->elements) {
                if (!e)
                    continue;
                const KTBRecord r = items.newRecord();
                r.setAsString(QStringLiteral("pbselementcode"), e->pbselementcode);
                r.setAsString(QStringLiteral("pbselementname"), e->pbselementname);
                r.setAsString(QStringLiteral("dimoptionvalue"), e->dimoptionvalue);
                r.setAsString(QStringLiteral("dimname"), e->dimname);
                r.setAsString(QStringLiteral("measurecode"), e->measurecode);
                r.setAsString(QStringLiteral("unit"), e->unit);
                r.setAsString(QStringLiteral("remark"), e->remark);
                r.setAsInteger(QStringLiteral("TemType"), kind);
                r.setAsString(QStringLiteral("ModelID"), model);
                items.append(r);
                qDebug().noquote() << "template item" << e->pbselementcode << e->pbselementname << e->dimoptionvalue
                                   << e->dimname << e->measurecode << e->unit << e->remark << kind << model;
            }
        }
    }
}

void KDiffDataSource::writeBillItems()
{
    const KTBTable items = table(QStringLiteral("FBFX:BQItem"));
    if (items.isNull())
        return;
    items.clear();
    for (const QString &id : resultProjectIds()) {
        KCompareController *controller = m_controllers.value(id, nullptr);
        const KQueryKCEData *query = controller ? controller->dataSource()->getQueryData() : nullptr;
        if (!query)
            continue;
        const QString projectId = controller->dataSource()->getProjID();
        for (const KBQItemRecord *b : query->billItems) {
            if (!b)
                continue;
            const KTBRecord r = items.newRecord();
            r.setAsString(QStringLiteral("MciProjPbsElementID"), projectId);
            r.setAsString(QStringLiteral("strBQItemID"), b->uuid);
            r.setAsString(QStringLiteral("Code"), b->code);
            r.setAsString(QStringLiteral("Unit"), b->unit);
            r.setAsFloat(QStringLiteral("Quantity"), b->quantity);
            r.setAsString(QStringLiteral("Description"), b->description);
            r.setAsString(QStringLiteral("Spec"), b->spec);
            r.setAsInteger(QStringLiteral("BQItemType"), b->bqItemType);
            r.setAsFloat(QStringLiteral("Amount"), b->amount);
            r.setAsFloat(QStringLiteral("Rate"), b->rate);
            items.append(r);
        }
    }
}

void KDiffDataSource::projectList(Rows &out) const
{
    const KTBTable result = run(m_model, QStringLiteral("select BidNode.NodeName, BidNode.DisplayName, BidNode.CtrlUUID  FROM BidNode "
                                                        "where BidNode.NodeType= 1 "));
    if (result.isNull())
        return;
    out.clear();
    readRows(result, "CtrlUUID", "NodeName", out);
    if (!m_failed.isEmpty())
        out.erase(std::remove_if(out.begin(), out.end(), [this](const std::vector<QString> &row) { return m_failed.contains(row.at(0)); }),
                  out.end());
}

void KDiffDataSource::tradeList(Rows &out) const
{
    out.clear();
    const KTBTable result = run(m_model, QStringLiteral("select distinct PbsElementName,PbsElementCode  FROM MatchResult where "
                                                        "((tradeflag=1) and (MatchResult.ZBModelType=1)) order by PbsElementCode"));
    readRows(result, "PbsElementName", "PbsElementCode", out);
}

void KDiffDataSource::childList(const QString &code, Rows &out) const
{
    // The code comes from the web service: it goes in as a literal, never as statement text.
    const KTBTable result = run(
        m_model, ktbStatement(QStringLiteral("select distinct PbsElementCode,MatchResult.PbsElementName  FROM MatchResult where "
                                             "((pos('%1', MatchResult.PbsElementCode) = 1) and (matchresult.ZBModelType=1) and "
                                             "(length(MatchResult.PbsElementCode)=length('%1')+3)) order by PbsElementCode "),
                              {code}));
    if (result.isNull())
        return;
    out.clear();
    readRows(result, "PbsElementName", "PbsElementCode", out);
}

KDiffDataSource::Rows KDiffDataSource::childList(QString code) const
{
    Rows out;
    childList(code, out);
    return out;
}

QString KDiffDataSource::padName(const QString &name)
{
    if (name.size() > 7)
        return name;
    const QString pad((7 - name.size()) / 2 + 1, QLatin1Char(' '));
    return pad + name + pad;
}
