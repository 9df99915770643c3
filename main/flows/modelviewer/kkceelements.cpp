#include "kkceelements.h"

#include "process/kcontainer.h"
#include "process/kfilefaults.h"
#include "process/kpricingtablereader.h"
#include "process/kworkfolders.h"

#include "global/kglobalfuncs.h"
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

// "code name", or whichever of the two there is.
QString codeAndName(const KTBRecord &record, const char *nameField)
{
    const QString code = fieldText(record, "Code"), name = fieldText(record, nameField);
    return code.isEmpty() ? name : name.isEmpty() ? code : code + QLatin1Char(' ') + name;
}

// The records of a table as a forest by their parent field; a parent that names no record of the
// table (null, -1, a missing id) makes a root. Each record is placed once, so a cycle cannot loop.
QList<KProjectElement> forest(const KTBTable &table, const char *idField, const char *parentField,
                              const std::function<QString(const KTBRecord &)> &nameOf,
                              const std::function<QList<KProjectElement>(const KTBRecord &)> &extra = {})
{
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
            (titles.isNull() || title.isEmpty() ? untitled : itemsOfTitle[title]) << KProjectElement{codeAndName(item, "Description"), {}};
        }
    }
    if (!titles.isNull()) {
        QSet<QString> titleIds;
        for (int i = 0; i < titles.recordCount(); ++i)
            titleIds.insert(fieldText(titles.records(i), "BQItemTitleID"));
        for (auto it = itemsOfTitle.cbegin(); it != itemsOfTitle.cend(); ++it)
            if (!titleIds.contains(it.key()))
                untitled << it.value();
        out << forest(titles, "BQItemTitleID", "PID", [](const KTBRecord &r) { return fieldText(r, "Description"); },
                      [&](const KTBRecord &r) { return itemsOfTitle.value(fieldText(r, "BQItemTitleID")); });
    }
    out << untitled;
    const KTBTable measures = model.findTable(kBusiness, QStringLiteral("CSXM:MeasureItem"));
    if (!measures.isNull() && measures.recordCount() > 0)
        out << KProjectElement{QStringLiteral("措施项目"),
                               forest(measures, "MeasureItemID", "PID", [](const KTBRecord &r) { return codeAndName(r, "Description"); })};
    return out;
}

QList<KProjectElement> bidElements(const KTBTable &nodes, const std::function<QList<KProjectElement>(const KTBRecord &)> &unitOf)
{
    return forest(nodes, "ID", "PID", [](const KTBRecord &r) { return fieldText(r, "NodeName"); }, unitOf);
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
                out << KProjectElement{elements.records(i).asString(QStringLiteral("pbselementname")), {}};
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
