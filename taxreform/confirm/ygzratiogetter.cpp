/*
 * Looks up rates by the catalogue numbers a caller passes and appends them as rows for the nodes
 * of the conversion model. YGZLNRatioGetter, YGZYNRatioGetter and YGZHBRatioGetter query the
 * regional model's "Ratio" table, while YGZSDRatioGetter and YGZGDRatioGetter open separate rate
 * files and walk the parent and child rows of their "FLB" table. The base class's add methods do
 * the shared writing: project rates go to ygzModel, trade rates to the regional model, which is
 * fetched from the project at each use. setProject has to come before getRatios, because it fills
 * ygzModel; without a project nothing is written. Rows are appended without a look for earlier
 * ones, so a second getRatios would write them again.
 */
#include "ygzratiogetter.h"
#include "confirm/confirmframe.h"
#include "ktb/ktbquery.h"
#include "kvncommon/kvnfiguretext.h"
#include <QMap>
#include <QStringList>
#include <QVariantList>
#include <algorithm>
#include <cmath>

namespace {

const QString kGetterDB = QStringLiteral("DB");

// A missing field and a null one both read as the empty string, so callers test for emptiness
// only.
QString getterText(const KTBRecord &record, const QString &name)
{
    const KTBField field = record.findField(name);
    return field.isNull() ? QString() : field.asString();
}

// Reads through the field's text, so the fallback covers a null field, an empty one and text that
// is no whole number: "12" gives 12, "2.5" gives the fallback. Callers that compare the result
// with an id or a type pass -1, so that a missing value is not taken for 0.
int getterInt(const KTBRecord &record, const QString &name, int fallback = 0)
{
    const KTBField field = record.findField(name);
    if (field.isNull())
        return fallback;
    bool ok = false;
    const int value = field.asString().toInt(&ok);
    return ok ? value : fallback;
}

// Tells a real 0 from no value, which getterInt with its default fallback cannot do.
bool getterHasValue(const KTBRecord &record, const QString &name)
{
    const KTBField field = record.findField(name);
    return !field.isNull() && !field.asString().isEmpty();
}

// Rates are single precision: a double from a record is narrowed here, and goes on as the float's
// own digits (3.41, not 3.41000008583069), so every row written and every product of two rates
// holds the figures the rate file holds.
double getterRate(const KTBRecord &record, const QString &name)
{
    // The name is tried as given and then in lower case, so "Value" also finds a column "value". A
    // field null under both names gives 0.
    KTBField field = record.findField(name);
    if (field.isNull())
        field = record.findField(name.toLower());
    return field.isNull() ? 0.0 : figureOf(static_cast<float>(field.asFloat()));
}

// A query's result on the model; null when there is no model or the engine refuses it.
KTBTable getterQuery(const KTBModel &model, const QString &pattern, const QVariantList &values)
{
    return ygzconfirm::runQuery(model, ktbStatement(pattern, values));
}

// A null table counts as one without rows, so loops and first-row checks need no null test of
// their own.
int getterRows(const KTBTable &table) { return table.isNull() ? 0 : table.recordCount(); }

// The unit projects of the conversion model, in table order.
QList<KTBRecord> unitProjects(const KTBModel &ygzModel)
{
    QList<KTBRecord> out;
    const KTBTable nodes = ygzModel.isNull() ? KTBTable() : ygzModel.findTable(kGetterDB, QStringLiteral("BidNode"));
    // The fallback -1 keeps a node without a type out of the list. The records are collected
    // before the callers append their rate rows.
    for (int i = 0; i < getterRows(nodes); ++i)
        if (getterInt(nodes.records(i), QStringLiteral("NodeType"), -1) == 2)
            out << nodes.records(i);
    return out;
}

} // namespace

YGZRatioGetter::~YGZRatioGetter() { ygzModel = KTBModel(); }

// ygzModel is taken once here, after the base class has stored the project. A null project resets
// it to a null model, on which the later steps do nothing.
void YGZRatioGetter::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    ygzModel = project ? project->ygzModel() : KTBModel();
}

KTBModel YGZRatioGetter::regionalModel() const { return project() ? project()->regionalSpecialModel() : KTBModel(); }

void YGZRatioGetter::addProjectRate(const QString &rateCode, int bidNodeId, double rateYys, double rateZzs)
{
    const KTBTable table = ygzModel.isNull() ? KTBTable() : ygzModel.findTable(kGetterDB, QStringLiteral("ProjectRate"));
    if (table.isNull())
        return;
    const KTBRecord record = table.newRecord();
    record.setAsInteger(QStringLiteral("BidNodeID"), bidNodeId);
    record.setAsString(QStringLiteral("RateCode"), rateCode);
    record.setAsFloat(QStringLiteral("RateYYS"), rateYys);
    record.setAsFloat(QStringLiteral("RateZZS"), rateZzs);
    table.append(record);
}

// Only the first row of the result counts, so the query has to be narrow enough to put the wanted
// record there.
void YGZRatioGetter::applyRatioQuery(QString query, int bidNodeId, QString rateCode)
{
    // 100 stands only when the query yields no row. A row that is found but has a null rate gives
    // 0 for it, not 100.
    double yys = 100;
    double zzs = 100;
    const KTBTable rows = ygzconfirm::runQuery(regionalModel(), query);
    if (getterRows(rows) > 0) {
        yys = getterRate(rows.records(0), QStringLiteral("RateYYS"));
        zzs = getterRate(rows.records(0), QStringLiteral("RateZZS"));
    }
    addProjectRate(rateCode, bidNodeId, yys, zzs);
}

void YGZRatioGetter::addTradeRate(const QString &rateCode, int tradeId, const QString &tradeName, int bidNodeId,
                                  double rateYys, double rateZzs)
{
    const KTBModel regional = regionalModel();
    const KTBTable table = regional.isNull() ? KTBTable() : regional.findTable(kGetterDB, QStringLiteral("TradeRate"));
    if (table.isNull())
        return;
    const KTBRecord record = table.newRecord();
    record.setAsInteger(QStringLiteral("BidNodeID"), bidNodeId);
    record.setAsString(QStringLiteral("TradeName"), tradeName);
    record.setAsInteger(QStringLiteral("TradeID"), tradeId);
    record.setAsString(QStringLiteral("RateCode"), rateCode);
    record.setAsFloat(QStringLiteral("RateYYS"), rateYys);
    record.setAsFloat(QStringLiteral("RateZZS"), rateZzs);
    table.append(record);
}

void YGZRatioGetter::addGCXXTrade(const QString &description, const QHash<QString, double> &rates)
{
    const KTBModel regional = regionalModel();
    if (regional.isNull())
        return;
    const KTBTable trades = regional.findTable(kGetterDB, QStringLiteral("GCXXTrade"));
    const KTBTable rateTable = regional.findTable(kGetterDB, QStringLiteral("GCXXRate"));
    if (trades.isNull() || rateTable.isNull())
        return;
    const KTBRecord trade = trades.newRecord();
    trade.setAsString(QStringLiteral("Description"), description);
    // The trade is appended before its id is read, as this code never sets "GCXXTradeID" itself;
    // the rate rows below are tied to the trade by that id alone.
    trades.append(trade);
    const int tradeId = trade.asInteger(QStringLiteral("GCXXTradeID"));
    QStringList codes = rates.keys();
    // A QHash hands out its keys in no fixed order, so they are sorted before the rows are
    // written.
    std::sort(codes.begin(), codes.end());
    for (const QString &code : codes) {
        const KTBRecord rate = rateTable.newRecord();
        rate.setAsInteger(QStringLiteral("GCXXTradeID"), tradeId);
        rate.setAsString(QStringLiteral("RateCode"), code);
        rate.setAsFloat(QStringLiteral("Value"), rates.value(code));
        rateTable.append(rate);
    }
}

YGZLNRatioGetter::~YGZLNRatioGetter() = default;

// Two catalogue lookups narrow the "Ratio" query: group1Catalog is the parent under which the
// project's trade is sought, and group2Catalog supplies the description text. group0Catalog is
// used as it is for the "sz" rate. A unit project that passes both lookups gets four "ProjectRate"
// rows, three for the codes and one for "sz", with 100/100 where "Ratio" has no match.
void YGZLNRatioGetter::getRatios(int group0Catalog, int group1Catalog, int group2Catalog)
{
    if (ygzModel.isNull() || regionalModel().isNull())
        return;
    const QString codes[] = {QStringLiteral("aqwm"), QStringLiteral("qygl"), QStringLiteral("ly")};
    const QString direct = QStringLiteral("sz");
    for (const KTBRecord &node : unitProjects(ygzModel)) {
        const int bidNode = getterInt(node, QStringLiteral("BidNodeID"));
        const int cat = catalogOfTrade(group1Catalog, getterInt(node, QStringLiteral("TradeSummaryID"), -1));
        const QString desc = catalogDescription(group2Catalog);
        // A trade that is not under the parent, or an empty description, leaves the project
        // without any row, the "sz" one included, although that query needs neither value.
        if (cat == -1 || desc.isEmpty())
            continue;
        for (const QString &code : codes)
            applyRatioQuery(ktbStatement(QStringLiteral("select * from Ratio where (RatioCatalogID=%1) and "
                                                        "(Description='%2') and (RateCode='%3')"),
                                         {cat, desc, code}),
                            bidNode, code);
        applyRatioQuery(ktbStatement(QStringLiteral("select * from Ratio where (RatioCatalogID=%1) and (RateCode='%2')"),
                                     {group0Catalog, direct}),
                        bidNode, direct);
    }
}

// Finds the first child of the parent catalogue with the given trade and returns its id, or -1
// when there is none.
int YGZLNRatioGetter::catalogOfTrade(int parentCatalog, int tradeSummaryId) const
{
    const KTBModel regional = regionalModel();
    const KTBTable catalog = regional.isNull() ? KTBTable() : regional.findTable(kGetterDB, QStringLiteral("RatioCatalog"));
    for (int i = 0; i < getterRows(catalog); ++i) {
        const KTBRecord record = catalog.records(i);
        // Both fields must hold a value before they are compared: getterInt reads an empty one as
        // 0, so a top row without "PID" would otherwise pass for a child of catalogue 0.
        if (getterHasValue(record, QStringLiteral("PID")) && getterInt(record, QStringLiteral("PID")) == parentCatalog
            && getterHasValue(record, QStringLiteral("TradeSummaryID"))
            && getterInt(record, QStringLiteral("TradeSummaryID")) == tradeSummaryId)
            return getterInt(record, QStringLiteral("RatioCatalogID"), -1);
    }
    return -1;
}

// The first row with the id decides; an unknown id gives the empty string, on which getRatios
// skips the project.
QString YGZLNRatioGetter::catalogDescription(int catalog) const
{
    const KTBModel regional = regionalModel();
    const KTBTable table = regional.isNull() ? KTBTable() : regional.findTable(kGetterDB, QStringLiteral("RatioCatalog"));
    for (int i = 0; i < getterRows(table); ++i)
        if (getterInt(table.records(i), QStringLiteral("RatioCatalogID"), -1) == catalog)
            return getterText(table.records(i), QStringLiteral("Description"));
    return QString();
}

YGZYNRatioGetter::~YGZYNRatioGetter() = default;

void YGZYNRatioGetter::getRatios(int catalog)
{
    const KTBModel regional = regionalModel();
    if (regional.isNull() || ygzModel.isNull())
        return;
    // The same statement is used twice: here for the "GLFRate" figure and the rate code, and in
    // applyRatioQuery for each node's "ProjectRate" row. Both take the first row.
    const QString query = ktbStatement(QStringLiteral("select * from Ratio where RatioCatalogID=%1"), {catalog});
    double rate = 0;
    QString code;
    const KTBTable rows = ygzconfirm::runQuery(regional, query);
    if (getterRows(rows) > 0) {
        rate = getterRate(rows.records(0), QStringLiteral("RateZZS"));
        code = getterText(rows.records(0), QStringLiteral("RateCode"));
    }
    const KTBTable nodes = ygzModel.findTable(kGetterDB, QStringLiteral("BidNode"));
    for (int i = 0; i < getterRows(nodes); ++i) {
        const KTBRecord node = nodes.records(i);
        // Only type 1 is left out. Nodes of any other type, and those without a type, get the
        // rate, which is wider than the type 2 that unitProjects selects.
        if (getterInt(node, QStringLiteral("NodeType"), -1) == 1)
            continue;
        // This changes the node's own record, whereas the call after it appends a new row.
        node.setAsFloat(QStringLiteral("GLFRate"), rate);
        applyRatioQuery(query, getterInt(node, QStringLiteral("BidNodeID")), code);
    }
}

YGZHBRatioGetter::~YGZHBRatioGetter() = default;

// One rate, from the first "Ratio" row of the catalogue, serves the whole model. A type 1 node
// becomes a "GCXXTrade" entry under its node name, a type 2 node gets a "ProjectRate" row with 0
// as its "RateYYS", and other nodes are passed over.
void YGZHBRatioGetter::getRatios(int catalog)
{
    if (ygzModel.isNull())
        return;
    const KTBTable rows = getterQuery(regionalModel(), QStringLiteral("select RateZZS,RateCode FROM Ratio where RatioCatalogID=%1"),
                                      {catalog});
    // Without a matching row nothing is written; the 100/100 of applyRatioQuery does not apply
    // here.
    if (getterRows(rows) == 0)
        return;
    const QString code = getterText(rows.records(0), QStringLiteral("RateCode"));
    const double rate = getterRate(rows.records(0), QStringLiteral("RateZZS"));
    QHash<QString, double> rates;
    rates.insert(code, rate);
    const KTBTable nodes = ygzModel.findTable(kGetterDB, QStringLiteral("BidNode"));
    for (int i = 0; i < getterRows(nodes); ++i) {
        const KTBRecord node = nodes.records(i);
        const int type = getterInt(node, QStringLiteral("NodeType"), -1);
        if (type == 1)
            addGCXXTrade(getterText(node, QStringLiteral("NodeName")), rates);
        else if (type == 2)
            addProjectRate(code, getterInt(node, QStringLiteral("BidNodeID")), 0, rate);
    }
}

namespace {

// A rate file of the province folder, or null when it is missing or refused.
KTBModel rateFileModel(YGZProject *project, const QString &file)
{
    if (!project)
        return KTBModel();
    KTBModel model;
    // The file name is joined straight onto the folder, so the folder text has to end with its
    // separator.
    if (!loadModelFile(model, project->provinceConfigFolder() + file, true))
        return KTBModel();
    return model;
}

} // namespace

YGZSDRatioGetter::~YGZSDRatioGetter() = default;

// The first two files are read for each project's own trade, the third for every trade of the
// regional dictionary. With choice 0 for the second file, a group 1 branch yields only leaves
// whose ZYDM is "0", while group 2 branches do not depend on the choice.
void YGZSDRatioGetter::getRatios(int group0Catalog, int group1Catalog)
{
    loadFLBRates(QStringLiteral("Rate_CSF.KTB"), group1Catalog);
    loadFLBRates(QStringLiteral("Rate_GF.KTB"), 0);
    loadTradeFLBRates(QStringLiteral("Rate_GLFLY.KTB"), group0Catalog);
}

void YGZSDRatioGetter::loadFLBRates(const QString &file, int choice)
{
    const KTBModel rates = rateFileModel(project(), file);
    if (rates.isNull())
        return;
    // One index serves all projects of the file, so the table is read once and not again for each
    // walk. A file without "FLB" gives an empty index, in which no trade is found.
    const FLBIndex flb(rates.findTable(kGetterDB, QStringLiteral("FLB")));
    for (const KTBRecord &node : unitProjects(ygzModel))
        applyFLB(flb, choice, getterInt(node, QStringLiteral("BidNodeID")),
                 getterInt(node, QStringLiteral("BQTradeSummaryID"), -1));
}

// Applies the file to every pairing of a dictionary trade with a unit project, so 40 trades and 3
// projects make 120 walks over the one index. Each project therefore receives rows for trades
// other than its own.
void YGZSDRatioGetter::loadTradeFLBRates(const QString &file, int choice)
{
    const KTBModel rates = rateFileModel(project(), file);
    const KTBModel regional = regionalModel();
    if (rates.isNull() || regional.isNull())
        return;
    const FLBIndex flb(rates.findTable(kGetterDB, QStringLiteral("FLB")));
    const KTBTable trades = regional.findTable(kGetterDB, QStringLiteral("TradeSummaryDict"));
    QList<int> units;
    for (const KTBRecord &node : unitProjects(ygzModel))
        units << getterInt(node, QStringLiteral("BidNodeID"));
    // Trades form the outer loop, so the appended rows are grouped by trade and, within a trade,
    // follow the projects' table order.
    for (int i = 0; i < getterRows(trades); ++i) {
        const int trade = getterInt(trades.records(i), QStringLiteral("TradeSummaryID"), -1);
        for (int unit : units)
            applyFLB(flb, choice, unit, trade);
    }
}

void YGZSDRatioGetter::applyFLB(KTBTable flb, int choice, int bidNodeId, int tradeSummaryId)
{
    applyFLB(FLBIndex(flb), choice, bidNodeId, tradeSummaryId);
}

// Walks from the trade's row to its branches and, for group 1, on to the leaves. Say trade 7 is
// named by row 10, whose group 1 branch "A" has leaves "1" with 2.5 and "2" with 3: choice 2
// writes "A" with 0 and 3, once as a project rate and once as a trade rate. A group 2 branch
// writes its own value whatever the choice, and other groups write nothing.
void YGZSDRatioGetter::applyFLB(const FLBIndex &flb, int choice, int bidNodeId, int tradeSummaryId)
{
    // Two fixed levels below the trade row, so a parent cycle cannot hold the walk.
    const int tradeRow = flb.tradeRow(tradeSummaryId);
    if (tradeRow == -1)
        return;
    const QString wanted = QString::number(choice);
    // The child lists hold positions in rows, not ids, so b and c index the vector while branch.id
    // is the key for the next level down. An id without children gives an empty list.
    for (int b : flb.children.value(tradeRow)) {
        const FLBIndex::Row &branch = flb.rows[b];
        if (branch.group == 1) {
            for (int c : flb.children.value(branch.id)) {
                const FLBIndex::Row &leaf = flb.rows[c];
                if (leaf.zydm == wanted) {
                    addProjectRate(branch.fydm, bidNodeId, 0, leaf.value);
                    addTradeRate(branch.fydm, tradeSummaryId, QString(), bidNodeId, 0, leaf.value);
                }
            }
        } else if (branch.group == 2) {
            addProjectRate(branch.fydm, bidNodeId, 0, branch.value);
            addTradeRate(branch.fydm, tradeSummaryId, QString(), bidNodeId, 0, branch.value);
        }
    }
}

// Fills three structures in one pass. Every record adds exactly one entry to rows, even when its
// fields are empty, so the loop counter is both the record's position in the table and its index
// in rows; skipping a record would shift the positions stored in children.
FLBIndex::FLBIndex(const KTBTable &flb)
{
    const int count = getterRows(flb);
    rows.reserve(count);
    for (int i = 0; i < count; ++i) {
        const KTBRecord record = flb.records(i);
        Row row;
        row.id = getterInt(record, QStringLiteral("FLBID"), -1);
        if (getterHasValue(record, QStringLiteral("Group")))
            row.group = getterInt(record, QStringLiteral("Group"), -1);
        row.zydm = getterText(record, QStringLiteral("ZYDM"));
        row.fydm = getterText(record, QStringLiteral("FYDM"));
        row.value = getterRate(record, QStringLiteral("Value"));
        // A row without a parent is listed under no key; it can be reached only through firstTop.
        if (getterHasValue(record, QStringLiteral("FLBPID")))
            children[getterInt(record, QStringLiteral("FLBPID"), -1)] << i;
        // The trade list is split at commas and the first row to name a trade keeps it: with "3,5"
        // in one row and "5,8" in a later one, trade 5 leads to the earlier row. Parts are not
        // trimmed, and tradeRow looks up the plain digits, so " 5" or "05" would not match trade
        // 5.
        if (row.group == 0)
            for (const QString &part : row.zydm.split(QLatin1Char(','), Qt::KeepEmptyParts))
                if (!part.isEmpty() && !firstTop.contains(part))
                    firstTop.insert(part, row.id);
        rows << row;
    }
}

int FLBIndex::tradeRow(int tradeSummaryId) const { return firstTop.value(QString::number(tradeSummaryId), -1); }

YGZGDRatioGetter::~YGZGDRatioGetter() = default;

void YGZGDRatioGetter::getRatios(int catalog)
{
    loadSectionRates(QStringLiteral("Rate.KTB"), catalog);
    loadMeasureRates(QStringLiteral("Rate_CSF.KTB"));
}

// Copies each group 1 row of the file into "SectionRate" with its section range. Its rate is the
// first child value whose "DBID" equals the choice.
void YGZGDRatioGetter::loadSectionRates(const QString &file, int choice)
{
    const KTBModel rates = rateFileModel(project(), file);
    const KTBModel regional = regionalModel();
    if (rates.isNull() || regional.isNull())
        return;
    const KTBTable sections = regional.findTable(kGetterDB, QStringLiteral("SectionRate"));
    if (sections.isNull())
        return;
    const KTBTable rows = ygzconfirm::runQuery(
        rates, QStringLiteral("select FLBID, FYDM, DBID, MinSectionID, MaxSectionID from FLB where Group=1"));
    for (int i = 0; i < getterRows(rows); ++i) {
        const KTBRecord row = rows.records(i);
        // Stays 0 when the choice has no child row; the section row is still appended.
        double rate = 0;
        const KTBTable values = getterQuery(rates, QStringLiteral("select Value from FLB where (FLBPID=%1) and (DBID=%2)"),
                                            {getterInt(row, QStringLiteral("FLBID"), -1), choice});
        if (getterRows(values) > 0)
            rate = getterRate(values.records(0), QStringLiteral("Value"));
        const KTBRecord record = sections.newRecord();
        record.setAsString(QStringLiteral("RateCode"), getterText(row, QStringLiteral("FYDM")));
        record.setAsInteger(QStringLiteral("DBID"), getterInt(row, QStringLiteral("DBID")));
        record.setAsInteger(QStringLiteral("SectionMinID"), getterInt(row, QStringLiteral("MinSectionID")));
        record.setAsInteger(QStringLiteral("SectionMaxID"), getterInt(row, QStringLiteral("MaxSectionID")));
        record.setAsFloat(QStringLiteral("RateZZS"), rate);
        sections.append(record);
    }
}

// For each unit project this finds one level of the rate table and writes all its leaves as
// project and trade rates. Along the way it collects one set of rates for each pair of "DBID" and
// "NormTradeID", which become the "GCXXTrade" entries at the end.
void YGZGDRatioGetter::loadMeasureRates(const QString &file)
{
    const KTBModel rates = rateFileModel(project(), file);
    if (rates.isNull())
        return;
    QMap<QString, QString> names;
    QMap<QString, QHash<QString, double>> tradeRates;
    for (const KTBRecord &node : unitProjects(ygzModel)) {
        const int db = getterInt(node, QStringLiteral("DBID"));
        const QString normName = getterText(node, QStringLiteral("NormTradeName"));
        const int bidNode = getterInt(node, QStringLiteral("BidNodeID"));
        const int normTrade = getterInt(node, QStringLiteral("NormTradeID"));
        // Projects with the same pair share a key, such as "2-5" for database number 2 and norm
        // trade 5. The rates found depend on these two numbers alone, so the first project's name
        // and rates can stand for the later ones.
        const QString key = QStringLiteral("%1-%2").arg(db).arg(normTrade);
        if (!names.contains(key))
            names.insert(key, normName);
        QHash<QString, double> found;
        const KTBTable tops = getterQuery(rates, QStringLiteral("select FLBID FROM FLB where (Group=0) and (DBID=%1)"), {db});
        // Tries the top rows in table order and stops at the first that has a group 1 child.
        for (int t = 0; t < getterRows(tops); ++t) {
            const int top = getterInt(tops.records(t), QStringLiteral("FLBID"), -1);
            // In these queries "DBID" is compared with the project's database number on group 0
            // rows, but with its norm trade on group 1 rows.
            KTBTable levels = getterQuery(
                rates, QStringLiteral("select FLBID FROM FLB where (FLBPID=%1) and (DBID=%2) and (Group=1)"), {top, normTrade});
            // When no child is meant for the norm trade, any group 1 child of this top row will
            // do, and the first one is taken.
            if (getterRows(levels) == 0)
                levels = getterQuery(rates, QStringLiteral("select FLBID FROM FLB where (FLBPID=%1) and (Group=1)"), {top});
            const int level = getterRows(levels) > 0 ? getterInt(levels.records(0), QStringLiteral("FLBID"), -1) : -1;
            // A top row without a usable level passes the search on to the next one.
            if (level == -1)
                continue;
            const KTBTable leaves = getterQuery(
                rates, QStringLiteral("select FYDM, value, Ratio FROM FLB where (Group=2) and (FLBPID=%1)"), {level});
            for (int l = 0; l < getterRows(leaves); ++l) {
                const KTBRecord leaf = leaves.records(l);
                const double value = getterRate(leaf, QStringLiteral("value"));
                const double factor = getterRate(leaf, QStringLiteral("Ratio"));
                const QString code = getterText(leaf, QStringLiteral("FYDM"));
                // The product of the two figures, not of their single-precision neighbours, held at
                // the digits it has: 3 × 1.1 is 3.3.
                const double zzs = holdAtDecimalDigits(value * factor, std::fabs(value * factor));
                // "RateYYS" takes the plain value and "RateZZS" the value times the factor, so a
                // leaf with 3 and 1.1 writes 3 and 3.3. A null "Ratio" reads as 0 and makes the
                // second figure 0.
                addProjectRate(code, bidNode, value, zzs);
                addTradeRate(code, normTrade, normName, bidNode, value, zzs);
                // A code that occurs twice in a level keeps its last figure here, although both
                // leaves have already added their project and trade rows.
                found.insert(code, zzs);
            }
            // Reached once a level was found, even if it had no leaves, so rates from two top rows
            // are never mixed for one project.
            break;
        }
        if (!tradeRates.contains(key))
            tradeRates.insert(key, found);
    }
    // Written after the loop, so that each pair yields one entry however many projects share it.
    // The map runs in text order of the keys, which puts "10-1" before "2-1". A pair for which no
    // rates were found still gets its "GCXXTrade" row, without rate rows.
    for (auto it = tradeRates.constBegin(); it != tradeRates.constEnd(); ++it)
        addGCXXTrade(names.value(it.key()), it.value());
}
