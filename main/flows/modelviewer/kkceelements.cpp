#include "kkceelements.h"

#include "process/kcontainer.h"
#include "process/kfilefaults.h"
#include "process/kpricingtablereader.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
#include "kvncommon/kvnfiguretext.h"
#include "ktbtypeinterfaces.h"
#include "ktb/ktbexceptions.h"
#include "ktb/ktbhandles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

#include <functional>

namespace kflows {

namespace {

const QString kBusiness = QStringLiteral("BusinessDB");

QString fieldText(const KTBRecord &record, const char *name)
{
    const QString field = QLatin1String(name);
    return !record.findField(field).isValid() || record.isNull(field) ? QString() : record.asString(field).trimmed();
}

// A record with neither code nor name is still data (a bill item may carry only its amounts):
// it is listed by its kind, its key and the values it holds, e.g.
// "清单项（BQItemID 1，无编码和名称）OverheadAmount 50，ProfitAmount 30". A field is named by the
// schema's display name where the model gives one.
QString unnamedRecord(const KTBTable &table, const KTBRecord &record, const QString &kind, const QString &missing)
{
    const KTBTableSchema schema = table.isNull() ? KTBTableSchema() : table.schema();
    auto label = [&](const KTBField &field) {
        const KTBFieldSchema fs = schema.isNull() ? KTBFieldSchema() : schema.findFieldSchema(field.fieldName());
        const QString shown = fs.isNull() ? QString() : fs.displayName().trimmed();
        return shown.isEmpty() ? field.fieldName() : shown;
    };
    auto valueText = [](const KTBField &field) {
        switch (field.dataType()) {
        case dtDouble:
        case dtDecimal:
            return plainFigureText(field.asFloat());
        case dtBlob:
        case dtTable:
        case dtGUID:
            return QString();
        default: {
            const QString text = field.asString().simplified();
            return text.size() > 20 ? text.left(20) + QStringLiteral("…") : text;
        }
        }
    };
    QString key;
    QStringList values;
    for (int i = 0; i < record.fieldCount(); ++i) {
        const KTBField field = record.fields(i);
        if (field.isNull() || field.isInvalid())
            continue;
        if (field.fieldKind() == fkPrimaryKey) {
            if (key.isEmpty())
                key = label(field) + QLatin1Char(' ') + field.asString();
            continue;
        }
        // Links to other records place the record; they do not tell it apart.
        if (field.fieldKind() == fkForeignKey || field.fieldKind() == fkNestedTable)
            continue;
        const QString text = valueText(field);
        if (!text.isEmpty() && values.size() < 4)
            values << label(field) + QLatin1Char(' ') + text;
    }
    const QString out = kind + QStringLiteral("（") + (key.isEmpty() ? QString() : key + QStringLiteral("，")) + missing + QStringLiteral("）");
    return values.isEmpty() ? out : out + values.join(QStringLiteral("，"));
}

// "code name", or whichever of the two there is; a record with neither as unnamedRecord says.
QString codeAndName(const KTBTable &table, const KTBRecord &record, const char *nameField, const QString &kind)
{
    const QString code = fieldText(record, "Code"), name = fieldText(record, nameField);
    if (code.isEmpty() && name.isEmpty())
        return unnamedRecord(table, record, kind, QStringLiteral("无编码和名称"));
    return code.isEmpty() ? name : name.isEmpty() ? code : code + QLatin1Char(' ') + name;
}

// The name field's text, or what identifies a record without one.
QString nameOr(const KTBTable &table, const KTBRecord &record, const char *nameField, const QString &kind)
{
    const QString name = fieldText(record, nameField);
    return name.isEmpty() ? unnamedRecord(table, record, kind, QStringLiteral("无名称")) : name;
}

// The field that identifies a table's records: `preferred` where the table has it, else its
// primary key (a project tree keyed by BidNodeID rather than ID).
QByteArray idFieldOf(const KTBTable &table, const char *preferred)
{
    if (table.isNull() || table.fieldIndex(QLatin1String(preferred)) >= 0)
        return preferred;
    const KTBFieldSchemas fields = table.schema().isNull() ? KTBFieldSchemas() : table.schema().fieldSchemas();
    for (int i = 0; !fields.isNull() && i < fields.count(); ++i)
        if (fields.items(i).fieldKind() == fkPrimaryKey)
            return fields.items(i).fieldName().toLatin1();
    return preferred;
}

// The records of a table as a forest by their parent field; a parent that names no record of the
// table (null, -1, a missing id) makes a root. Each record is placed once, so a cycle cannot loop.
QList<KProjectElement> forest(const KTBTable &table, const char *preferredId, const char *parentField,
                              const std::function<QString(const KTBRecord &)> &nameOf,
                              const std::function<QList<KProjectElement>(const KTBRecord &)> &extra = {})
{
    const QByteArray id = idFieldOf(table, preferredId);
    const char *idField = id.constData();
    const int count = table.recordCount();
    QList<KTBRecord> records;
    QHash<QString, int> byId;
    for (int i = 0; i < count; ++i) {
        records << table.records(i);
        byId.insert(fieldText(records.last(), idField), i);
    }
    QHash<int, QList<int>> children;
    QList<int> roots;
    for (int i = 0; i < count; ++i) {
        const int parent = byId.value(fieldText(records[i], parentField), -1);
        if (parent < 0 || parent == i)
            roots << i;
        else
            children[parent] << i;
    }
    QSet<int> placed;
    std::function<KProjectElement(int)> build = [&](int i) {
        placed.insert(i);
        KProjectElement element{nameOf(records[i]), {}};
        for (int child : children.value(i))
            if (!placed.contains(child))
                element.children << build(child);
        if (extra)
            element.children << extra(records[i]);
        return element;
    };
    QList<KProjectElement> out;
    for (int root : roots)
        out << build(root);
    // Records only reachable through a cycle of parents.
    for (int i = 0; i < count; ++i)
        if (!placed.contains(i))
            out << build(i);
    return out;
}

QList<KProjectElement> unitElements(const KTBModel &model)
{
    QList<KProjectElement> out;
    const KTBTable titles = model.findTable(kBusiness, QStringLiteral("FBFX:BQItemTitle"));
    const KTBTable items = model.findTable(kBusiness, QStringLiteral("FBFX:BQItem"));
    QHash<QString, QList<KProjectElement>> itemsOfTitle;
    QList<KProjectElement> untitled;
    if (!items.isNull()) {
        for (int i = 0; i < items.recordCount(); ++i) {
            const KTBRecord item = items.records(i);
            const QString title = fieldText(item, "BQItemTitleID");
            (titles.isNull() || title.isEmpty() ? untitled : itemsOfTitle[title]) << KProjectElement{codeAndName(items, item, "Description", QStringLiteral("清单项")), {}};
        }
    }
    if (!titles.isNull()) {
        QSet<QString> titleIds;
        for (int i = 0; i < titles.recordCount(); ++i)
            titleIds.insert(fieldText(titles.records(i), "BQItemTitleID"));
        for (auto it = itemsOfTitle.cbegin(); it != itemsOfTitle.cend(); ++it)
            if (!titleIds.contains(it.key()))
                untitled << it.value();
        out << forest(titles, "BQItemTitleID", "PID", [&](const KTBRecord &r) { return nameOr(titles, r, "Description", QStringLiteral("分部")); },
                      [&](const KTBRecord &r) { return itemsOfTitle.value(fieldText(r, "BQItemTitleID")); });
    }
    out << untitled;
    const KTBTable measures = model.findTable(kBusiness, QStringLiteral("CSXM:MeasureItem"));
    if (!measures.isNull() && measures.recordCount() > 0)
        out << KProjectElement{QStringLiteral("措施项目"),
                               forest(measures, "MeasureItemID", "PID", [&](const KTBRecord &r) { return codeAndName(measures, r, "Description", QStringLiteral("措施项")); })};
    return out;
}

QList<KProjectElement> bidElements(const KTBTable &nodes, const std::function<QList<KProjectElement>(const KTBRecord &)> &unitOf)
{
    return forest(nodes, "ID", "PID", [&](const KTBRecord &r) { return nameOr(nodes, r, "NodeName", QStringLiteral("工程节点")); }, unitOf);
}

template <class F>
auto guarded(F f) -> decltype(f())
{
    try {
        return f();
    } catch (const KVNException &error) {
        // A model whose tables lack the fields read here lists what was read before.
        qDebug().noquote() << error.message();
        return {};
    }
}

} // namespace

QList<KProjectElement> modelElements(const KTBModel &model)
{
    if (model.isNull())
        return {};
    return guarded([&] {
        QList<KProjectElement> out;
        const KTBTable elements = model.findTable(QStringLiteral("DB"), QStringLiteral("tb_pbselement"));
        if (!elements.isNull()) {
            for (int i = 0; i < elements.recordCount(); ++i)
                out << KProjectElement{nameOr(elements, elements.records(i), "pbselementname", QStringLiteral("指标元素")), {}};
            return out;
        }
        const KTBTable nodes = model.findTable(kBusiness, QStringLiteral("BidNode"));
        if (!nodes.isNull())
            return bidElements(nodes, {});
        return unitElements(model);
    });
}

QList<KProjectElement> pricingFileElements(const QString &path, QString *error, QString *warning)
{
    const QString name = QFileInfo(path).fileName();
    auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("无法读取计价文件 %1\n%2").arg(name, why);
        return QList<KProjectElement>();
    };
    // The units the file lists that cannot be read, by name and reason.
    QStringList unreadableUnits;
    auto shown = [&](const QList<KProjectElement> &elements) {
        if (warning && !unreadableUnits.isEmpty())
            *warning = QStringLiteral("计价文件 %1 中有单位工程无法读取\n%2\n其余的工程数据照常列出")
                           .arg(name, unreadableUnits.join(QLatin1Char('\n')));
        return elements;
    };
    // What the file is when it is no pricing file: no container, cut short, another product's.
    if (const kce5::KFault fault = kce5::pricingContainerFault(path); fault.code)
        return fail(kce5::faultSentence(fault.code, fault.detail));
    QTemporaryDir folder;
    if (!folder.isValid())
        return fail(QStringLiteral("无法建立临时文件夹"));
    QStringList models;
    if (!kce5::extractModels(path, folder.path(), &models))
        return fail(kce5::faultSentence(kce5::kFaultCut, QStringLiteral("压缩包中的数据已损坏，或超出可读取的大小")));
    auto load = [](const QString &file) {
        KTBModel model;
        return getKTBModel(model, file) ? model : KTBModel();
    };
    const QString bidFile = kce5::findFileNoCase(folder.path(), QStringLiteral("Bid.KTB"));
    const KTBModel bid = bidFile.isEmpty() ? KTBModel() : load(bidFile);
    const KTBTable nodes = bid.isNull() ? KTBTable() : bid.findTable(kBusiness, QStringLiteral("BidNode"));
    if (!nodes.isNull()) {
        const QList<KProjectElement> tree = guarded([&] {
            return bidElements(nodes, [&](const KTBRecord &node) {
                const QString unit = kce5::findUnitModel(folder.path(), fieldText(node, "BidNodeID"));
                if (unit.isEmpty())
                    return QList<KProjectElement>();
                const KTBModel model = load(unit);
                // Named, not dropped: the user sees which unit of the file could not be read.
                if (model.isNull()) {
                    unreadableUnits << kce5::unitDamagedDetail(kce5::unitLabel(fieldText(node, "NodeName"), unit));
                    return QList<KProjectElement>{{QStringLiteral("（无法读取此单位工程的数据）"), {}}};
                }
                return modelElements(model);
            });
        });
        return tree.isEmpty() ? fail(QStringLiteral("文件中没有工程数据")) : shown(tree);
    }
    QList<KProjectElement> out;
    int projectModels = 0, unreadable = 0;
    for (const QString &file : models) {
        const QString fileName = QFileInfo(file).fileName();
        if (fileName.compare(QLatin1String("Bid.KTB"), Qt::CaseInsensitive) == 0 ||
            fileName.compare(QLatin1String("CONFIG.KTB"), Qt::CaseInsensitive) == 0)
            continue;
        ++projectModels;
        const KTBModel model = load(file);
        if (model.isNull()) {
            // Named, not dropped: the user sees which model of the file could not be read.
            ++unreadable;
            unreadableUnits << kce5::unitDamagedDetail(fileName);
            out << KProjectElement{fileName + QStringLiteral("（无法读取）"), {}};
            continue;
        }
        const QString project = guarded([&] { return kce5::projectInfoContent(model, QStringLiteral("工程名称")).trimmed(); });
        out << KProjectElement{project.isEmpty() ? fileName : project, modelElements(model)};
    }
    if (projectModels > 0 && unreadable == projectModels)
        return fail(QStringLiteral("文件中的工程数据都已损坏，无法读取"));
    return out.isEmpty() ? fail(QStringLiteral("文件中没有工程数据")) : shown(out);
}

} // namespace kflows
