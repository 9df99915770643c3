/*
 * Looks up ratio catalogues and ratios in a model and turns confirmed options into an overhead
 * rate. Every lookup runs its own query over the selector's model, so nothing is kept between
 * calls. The base manager owns the entries and hands the project's model to its selector in
 * setProject(). The derived manager addresses its entries by position, and they exist only once
 * refresh() or loadEntries() has run on the finished object. overheadRate() then reads two of them
 * and goes from catalogue to sub-catalogue to ratio.
 */
#include "ygzratioselector.h"
#include "confirm/confirmframe.h"
#include "ktb/ktbquery.h"

namespace YGZ {

namespace {

// Every record of a query's result, or none when there is no model or the engine refuses it.
KTBTable ratioRows(const KTBModel &model, const QString &statement) { return ygzconfirm::runQuery(model, statement); }

// A null field matches no number, not even 0, so a record without a parent is not taken for a
// child of catalogue 0.
bool ratioFieldIs(const KTBRecord &record, const char *name, int value)
{
    const KTBField field = record.findField(QString::fromLatin1(name));
    return !field.isNull() && field.asInteger() == value;
}

QString ratioFieldText(const KTBRecord &record, const char *name)
{
    const KTBField field = record.findField(QString::fromLatin1(name));
    return field.isNull() ? QString() : field.asString();
}

} // namespace

YGZRatioSelector::YGZRatioSelector(QObject *parent) : QObject(parent) {}

YGZRatioSelector::~YGZRatioSelector() = default;

void YGZRatioSelector::setModel(const KTBModel &model) { m_model = model; }

// The query fetches the whole table and the parent is compared here; ids come back in record
// order, which decides the first match in overheadRate().
QList<int> YGZRatioSelector::childCatalogs(int parent) const
{
    QList<int> out;
    const KTBTable rows = ratioRows(m_model, QStringLiteral("select * from RatioCatalog;"));
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i)
        if (ratioFieldIs(rows.records(i), "PID", parent))
            out << rows.records(i).asInteger(QStringLiteral("RatioCatalogID"));
    return out;
}

QString YGZRatioSelector::catalogDescription(int catalog) const
{
    const KTBTable rows = ratioRows(m_model, QStringLiteral("select * from RatioCatalog;"));
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i)
        if (ratioFieldIs(rows.records(i), "RatioCatalogID", catalog))
            return ratioFieldText(rows.records(i), "Description");
    return QString();
}

QList<int> YGZRatioSelector::ratios(int catalog) const
{
    QList<int> out;
    const KTBTable rows = ratioRows(m_model, QStringLiteral("select * from Ratio ;"));
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i)
        if (ratioFieldIs(rows.records(i), "RatioCatalogID", catalog))
            out << rows.records(i).asInteger(QStringLiteral("RatioID"));
    return out;
}

QString YGZRatioSelector::ratioDescription(int ratio) const
{
    const KTBTable rows = ratioRows(m_model, QStringLiteral("select * from Ratio;"));
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i)
        if (ratioFieldIs(rows.records(i), "RatioID", ratio))
            return ratioFieldText(rows.records(i), "Description");
    return QString();
}

// A ratio that is not found and one whose value is null both give 0.0, so the caller can't tell
// them apart from a stored zero.
double YGZRatioSelector::ratioValue(int ratio) const
{
    const KTBTable rows = ratioRows(m_model, QStringLiteral("select * from Ratio;"));
    for (int i = 0; !rows.isNull() && i < rows.recordCount(); ++i)
        if (ratioFieldIs(rows.records(i), "RatioID", ratio)) {
            const KTBField value = rows.records(i).findField(QStringLiteral("Value"));
            return value.isNull() ? 0.0 : value.asFloat();
        }
    return 0.0;
}

int YGZRatioSelector::catalogByDescription(const QString &description) const
{
    // The description goes into the statement as a quoted value, never as statement text.
    const KTBTable rows = ratioRows(
        m_model, ktbStatement(QStringLiteral("select * from RatioCatalog where Description='%1';"), {description}));
    // -1 stands for no match; with several records of the same description the first one counts.
    if (rows.isNull() || rows.recordCount() < 1)
        return -1;
    return rows.records(0).asInteger(QStringLiteral("RatioCatalogID"));
}

YGZRatioManager::YGZRatioManager(QObject *parent) : QObject(parent)
{
    // The base's own entries only: a subclass is not built yet.
    YGZRatioManager::loadEntries();
}

YGZRatioManager::~YGZRatioManager() { qDeleteAll(entries); }

void YGZRatioManager::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    selector.setModel(project ? project->ygzModel() : KTBModel());
}

// The entries are deleted before the list is cleared, and typed values go with them. loadEntries()
// is virtual, so here the derived manager's list is built; called directly a second time it would
// append its entries again.
void YGZRatioManager::refresh()
{
    qDeleteAll(entries);
    entries.clear();
    loadEntries();
}

void YGZRatioManager::loadEntries() { entryCount = entries.size(); }

} // namespace YGZ

void YGZRatioManagerQC::loadEntries()
{
    // The order is fixed by the setters and getters, which use the positions 0 to 4. The two
    // entries of kind 1, at 3 and 4, are the ones overheadRate() reads.
    const struct {
        const char *name;
        int kind;
    } items[] = {{"工程名称", 0}, {"地区", 0}, {"建筑面积", 0}, {"工程类别", 1}, {"工程地点", 1}};
    for (const auto &item : items)
        entries << new YGZ::RatioEntry{QString::fromUtf8(item.name), QString(), item.kind};
    entryCount = entries.size();
}

void YGZRatioManagerQC::setValue(int index, const QString &text)
{
    // Text set before the entries are loaded is dropped, and value() gives an empty string then.
    if (index < entries.size())
        entries[index]->value = text;
}

QString YGZRatioManagerQC::value(int index) const { return index < entries.size() ? entries[index]->value : QString(); }

double YGZRatioManagerQC::overheadRate(const QString &mapperName) const
{
    const QString category = this->category();
    const QString location = this->location();
    const int mapper = catalogIdOf(mapperName);
    const QList<int> children = selector.childCatalogs(mapper);
    int catalog = mapper;
    // With sub-catalogues the category must name one of them: if catalogue 5 has children 6 and 7
    // and the category is the description of 7, only ratios of 7 are searched. Without any, the
    // ratios hang on the mapper's catalogue itself and the category plays no part.
    if (!children.isEmpty()) {
        catalog = 0;
        for (int child : children)
            if (selector.catalogDescription(child) == category) {
                catalog = child;
                break;
            }
    }
    for (int ratio : selector.ratios(catalog))
        if (selector.ratioDescription(ratio) == location)
            return selector.ratioValue(ratio);
    return 0.0;
}
