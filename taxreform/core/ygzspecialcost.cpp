/*
 * Fills the amounts and ratios of one bid node's lines in the summary table from the tables and
 * scripts of a regional special model. calc first maps the unit's two fee files to rate types 0
 * and 1, then copies the business tables the scripts name into the special model, and only then
 * runs the scripts and the rate steps. Those steps find their lines by cost code, rate type and
 * bid node, and a later step overwrites what an earlier one wrote to the same field. Failed
 * scripts are logged and reported on the unit instead of stopping the calculation.
 */
#include "ygzspecialcost.h"
#include "global/kreasons.h"
#include "ygzscriptpreprocess.h"
#include "kvncommon/kvnfiguretext.h"
#include <QDebug>
#include <exception>

namespace YGZ {

namespace {

// Looks in the "DB" namespace; the business model's tables stand under "BusinessDB" and are looked
// up separately.
KTBTable regionalTable(const KTBModel &model, const char *name)
{
    return model.findTable(QStringLiteral("DB"), QString::fromLatin1(name));
}

// Cost ratios and rates are single-precision figures of the configuration, taken by the float's
// own digits (0.03, not 0.0299999993).
double asRate(double value) { return figureOf(float(value)); }

// The first field of the first record of a result, when there is one.
bool firstValue(const KTBTable &result, double &value)
{
    // Without a row the value is left alone, so the 0 a caller starts with stays in force.
    if (result.recordCount() < 1 || result.records(0).fieldCount() < 1)
        return false;
    value = result.records(0).fields(0).asFloat();
    return true;
}

} // namespace

YGZSpecialCost::YGZSpecialCost() : m_sorter(new TableTopSort) {}

YGZSpecialCost::~YGZSpecialCost()
{
    m_sorter.reset();
    m_businessModel = KTBModel();
    m_ygzModel = KTBModel();
}

void YGZSpecialCost::setProject(YGZProject *project)
{
    YGZProjectManagerBase::setProject(project);
    // The model is taken once, at this call, and the steps below use this copy. A null project
    // leaves an empty model.
    m_ygzModel = project ? project->ygzModel() : KTBModel();
}

void YGZSpecialCost::trace(const QString &) const {}

void YGZSpecialCost::calc()
{
    trace(QStringLiteral("+++ YGZSpecialCost::calc"));
    // Comes first: the script, special-data, summary-rate and input-rate steps skip every row
    // whose FYFileName is not in this map.
    buildFYFileMap();
    QStringList tables;
    collectScriptTables(tables);
    copyTables(tables);
    // A model the copy left out of operation takes no statements: the unit goes without its
    // special cost, and says so.
    const KTBModel special = specialModel();
    // copyTables logs its exceptions and does not pass them on, so the model's mode is the sign of
    // a copy that went wrong.
    if (!special.isNull() && special.mode() != mOperating) {
        qDebug().noquote() << "the regional special model could not return to operation after the table copy; no special cost for bid node"
                           << m_bidNodeID;
        if (project())
            project()->addUnitMessage(m_bidNodeID, QStringLiteral("地区专项费用未能计算：复制表格后专项费用模型无法恢复运行（详情已写入日志），请重新计算"));
        return;
    }
    // The order decides who wins. A script, calcProjectRate, calcSummaryRate and calcInputRate can
    // all write CostRatio of the same line, and the last one to write it stands.
    loadScript();
    calcSpecialData();
    calcProjectRate();
    calcSummaryRate();
    calcInputRate();
    trace(QStringLiteral("--- YGZSpecialCost::calc"));
}

void YGZSpecialCost::buildFYFileMap()
{
    // -1 stands for no bid node; nothing is added to the map then.
    if (m_bidNodeID == -1 || !project())
        return;
    const KTBRecord node = regionalTable(m_ygzModel, "BidNode").locate(QStringLiteral("BidNodeID"), m_bidNodeID);
    if (node.isNull())
        return;
    // The value is the RateType the summary lines carry: 0 for the Yys fee file, 1 for the Zzs
    // one. The file name is the key, so a name standing in both fields ends with 1.
    m_fyFileRateTypes.insert(node.asString(QStringLiteral("YysFYFileName")), 0);
    m_fyFileRateTypes.insert(node.asString(QStringLiteral("ZzsFYFileName")), 1);
}

// Gives every line that matches on all three keys, not just the first. The records are handles:
// setting a field on one changes the summary table itself.
QVector<KTBRecord> YGZSpecialCost::unitLines(const QString &costCode, int rateType) const
{
    QVector<KTBRecord> lines;
    const KTBTable summary = summaryTable();
    for (int i = 0; i < summary.recordCount(); ++i) {
        const KTBRecord line = summary.records(i);
        if (line.asString(QStringLiteral("CostCode")) == costCode && line.asInteger(QStringLiteral("RateType")) == rateType &&
            line.asInteger(QStringLiteral("BidNodeID")) == m_bidNodeID)
            lines.append(line);
    }
    return lines;
}

void YGZSpecialCost::writeSummaryField(const QString &costCode, double value, int rateType, const QString &fieldName)
{
    const bool amount = fieldName == QLatin1String("Amount");
    for (const KTBRecord &line : unitLines(costCode, rateType)) {
        // The field name comes from the script tables, so a line may not have it; such a line is
        // passed over.
        if (!line.findField(fieldName).isValid())
            continue;
        // Amounts keep their full precision. Every other field is treated as a rate and goes
        // through asRate, so 0.03 read as a single-precision figure is stored as 0.03.
        line.setAsFloat(fieldName, amount ? value : asRate(value));
        if (amount)
            line.setAsString(QStringLiteral("BaseAmount"), QString());
    }
}

// The Amount case of writeSummaryField, for rows that name no field. Here too BaseAmount is
// emptied along with the new amount.
void YGZSpecialCost::writeSummaryAmount(const QString &costCode, double value, int rateType)
{
    for (const KTBRecord &line : unitLines(costCode, rateType)) {
        line.setAsFloat(QStringLiteral("Amount"), value);
        line.setAsString(QStringLiteral("BaseAmount"), QString());
    }
}

void YGZSpecialCost::reportFailedLine(const QString &costCode, const QString &fieldName, const QString &error)
{
    if (!project())
        return;
    // The engine raises in English: the user reads its reason in Chinese, with what it names.
    project()->addUnitMessage(m_bidNodeID, QStringLiteral("费用代号 %1（%2）的脚本出错：%3").arg(costCode, fieldName, kreason::engineReason(error)));
}

void YGZSpecialCost::loadScript()
{
    trace(QStringLiteral("+++ YGZSpecialCost::loadScript"));
    const KTBModel special = specialModel();
    // Both tables are needed: ScriptCommand says which fee file and cost code a script serves,
    // ScriptStore holds the script itself.
    if (regionalTable(special, "ScriptStore").isNull() || regionalTable(special, "ScriptCommand").isNull())
        return;
    // Each command row brings the fields of the ScriptStore row its ScriptStoreID refers to, so
    // the loop reads the command and its script from one record.
    const KTBTable commands = special.executeSQL(QStringLiteral(
        "select *,~ScriptStoreID.TableName,~ScriptStoreID.LoadScript,~ScriptStoreID.FieldName,~ScriptStoreID.DataSource FROM ScriptCommand"));
    for (int i = 0; i < commands.recordCount(); ++i) {
        const KTBRecord row = commands.records(i);
        const auto mapped = m_fyFileRateTypes.constFind(row.asString(QStringLiteral("FYFileName")));
        // Skips commands for fee files this unit does not use and commands whose store row has no
        // script.
        if (mapped == m_fyFileRateTypes.constEnd() || row.isNull(QStringLiteral("LoadScript")))
            continue;
        // The isValid column is optional: without it every row counts as valid, with it a false
        // value switches the row off.
        if (row.findField(QStringLiteral("isValid")).isValid() && !row.asBoolean(QStringLiteral("isValid")))
            continue;
        const QString script = row.asString(QStringLiteral("LoadScript"));
        const int source = row.asInteger(QStringLiteral("DataSource"));
        const int id = row.asInteger(QStringLiteral("ScriptStoreID"));
        trace(QString::number(id));
        // DataSource picks the model the script queries: 0 the business model, 1 the special model
        // with its copied tables, any other number the project's own model.
        const KTBModel target = source == 0 ? m_businessModel : source == 1 ? special : m_ygzModel;
        // Three outcomes follow: a row gives its first field, no row clears ok and leaves 0, an
        // exception fills error. One bad script must not keep the remaining ones from running, so
        // exceptions are caught inside the loop.
        double value = 0;
        bool ok = true;
        QString error;
        try {
            if (!firstValue(target.executeSQL(script), value)) {
                qDebug() << "table null ----";
                qDebug().noquote() << script;
                ok = false;
            }
        } catch (const KVNException &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        } catch (...) {
            error = QStringLiteral("未知的错误");
        }
        const QString costCode = row.asString(QStringLiteral("CostCode"));
        const QString fieldName = row.asString(QStringLiteral("FieldName"));
        if (!error.isNull()) {
            // A failed script gives the line no amount: 0, as for a script without rows; the
            // unit lists the line so the user knows its figure is missing.
            trace(QStringLiteral("ScriptStoreID %1").arg(id));
            trace(script);
            qDebug().noquote() << "special-cost script" << id << "failed:" << script << "-" << error;
            reportFailedLine(costCode, fieldName, error);
            ok = false;
            value = 0;
        }
        // Amount is written in every case, as 0 when the script gave nothing, so no figure from an
        // earlier calculation remains. Another field, such as CostRatio, changes only when the
        // script returned a row; otherwise it keeps its value.
        if (ok || fieldName == QLatin1String("Amount"))
            writeSummaryField(costCode, value, mapped.value(), fieldName);
    }
    trace(QStringLiteral("--- YGZSpecialCost::loadScript"));
}

// Works like loadScript for rows that carry their own statement, but always writes Amount: a
// statement without a row or one that raises a KVNException writes 0.
void YGZSpecialCost::calcSpecialData()
{
    const KTBTable rows = regionalTable(specialModel(), "SpecialDataCalc");
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord row = rows.records(i);
        const auto mapped = m_fyFileRateTypes.constFind(row.asString(QStringLiteral("FYFileName")));
        if (mapped == m_fyFileRateTypes.constEnd() || row.isNull(QStringLiteral("ExecSQL")))
            continue;
        const QString statement = row.asString(QStringLiteral("ExecSQL"));
        // Only two sources here: 0 is the business model and any other number the special model.
        const KTBModel target = row.asInteger(QStringLiteral("DataSource")) == 0 ? m_businessModel : specialModel();
        double value = 0;
        try {
            if (!firstValue(target.executeSQL(statement), value)) {
                qDebug() << "table null ----";
                qDebug().noquote() << statement;
            }
        } catch (const KVNException &e) {
            qDebug().noquote() << "special-data statement failed:" << statement << "-" << e.message();
            reportFailedLine(row.asString(QStringLiteral("CostCode")), QStringLiteral("Amount"), e.message());
            value = 0;
        }
        writeSummaryAmount(row.asString(QStringLiteral("CostCode")), value, mapped.value());
    }
}

// Carries the unit's project rates into CostRatio. RateInfo translates a RateCode into two cost
// codes, one for each rate type, so one rate row can feed a line of type 0 from RateYYS and a line
// of type 1 from RateZZS.
void YGZSpecialCost::calcProjectRate()
{
    const KTBTable rates =
        m_ygzModel.executeSQL(ktbStatement(QStringLiteral("select * from ProjectRate where (BidNodeID=%1)"), {m_bidNodeID}));
    const KTBTable summary = summaryTable();
    const KTBTable info = regionalTable(specialModel(), "RateInfo");
    if (info.isNull())
        return;
    for (int i = 0; i < rates.recordCount(); ++i) {
        const KTBRecord rate = rates.records(i);
        const QString code = rate.asString(QStringLiteral("RateCode"));
        KTBRecord entry;
        // Stops at the first RateInfo row with this code; later duplicates are not looked at.
        for (int j = 0; j < info.recordCount() && entry.isNull(); ++j)
            if (info.records(j).asString(QStringLiteral("RateCode")) == code)
                entry = info.records(j);
        if (entry.isNull())
            continue;
        const QString yysCode = entry.asString(QStringLiteral("CostCodeYYS"));
        const QString zzsCode = entry.asString(QStringLiteral("CostCodeZZS"));
        for (int j = 0; j < summary.recordCount(); ++j) {
            const KTBRecord line = summary.records(j);
            if (line.asInteger(QStringLiteral("BidNodeID")) != m_bidNodeID)
                continue;
            const QString lineCode = line.asString(QStringLiteral("CostCode"));
            const int rateType = line.asInteger(QStringLiteral("RateType"));
            // Code and rate type must both fit. Where both cost codes are the same, the rate type
            // still sends RateYYS to the type 0 line and RateZZS to the type 1 line.
            if (lineCode == yysCode && rateType == 0)
                line.setAsFloat(QStringLiteral("CostRatio"), asRate(rate.asFloat(QStringLiteral("RateYYS"))));
            if (lineCode == zzsCode && rateType == 1)
                line.setAsFloat(QStringLiteral("CostRatio"), asRate(rate.asFloat(QStringLiteral("RateZZS"))));
        }
    }
}

// False when the business summary has no line for the type, no CostRatio field or a null ratio.
// The ratio is then 100, but the return value is what separates that from a real 100.
bool YGZSpecialCost::businessGrossRatio(int grossRateTypeID, double &ratio) const
{
    ratio = 100;
    const KTBTable summary = m_businessModel.findTable(QStringLiteral("BusinessDB"), QStringLiteral("Summary"));
    const KTBRecord line = summary.locate(QStringLiteral("GrossRateTypeID"), grossRateTypeID);
    if (line.isNull() || !line.findField(QStringLiteral("CostRatio")).isValid() || line.isNull(QStringLiteral("CostRatio")))
        return false;
    ratio = line.asFloat(QStringLiteral("CostRatio"));
    return true;
}

void YGZSpecialCost::calcSummaryRate()
{
    const KTBTable rows = regionalTable(specialModel(), "SummaryRate");
    for (int i = 0; i < rows.recordCount(); ++i) {
        const KTBRecord row = rows.records(i);
        const auto mapped = m_fyFileRateTypes.constFind(row.asString(QStringLiteral("FYFileName")));
        if (mapped == m_fyFileRateTypes.constEnd())
            continue;
        double ratio = 100;
        // Without a ratio in the business model the line keeps what the earlier steps gave it.
        if (!businessGrossRatio(row.asInteger(QStringLiteral("GrossRateTypeID")), ratio))
            continue;
        for (const KTBRecord &line : unitLines(row.asString(QStringLiteral("CostCode")), mapped.value()))
            line.setAsFloat(QStringLiteral("CostRatio"), asRate(ratio));
    }
}

// Runs last, so a rate listed in InputRate replaces a CostRatio set by the scripts or the other
// two rate steps.
void YGZSpecialCost::calcInputRate()
{
    const KTBTable inputs = regionalTable(specialModel(), "InputRate");
    if (inputs.isNull())
        return;
    const KTBTable rates =
        m_ygzModel.executeSQL(ktbStatement(QStringLiteral("select * from ProjectRate where (BidNodeID=%1)"), {m_bidNodeID}));
    for (int i = 0; i < inputs.recordCount(); ++i) {
        const KTBRecord input = inputs.records(i);
        const auto mapped = m_fyFileRateTypes.constFind(input.asString(QStringLiteral("FYFileName")));
        if (mapped == m_fyFileRateTypes.constEnd())
            continue;
        const QString code = input.asString(QStringLiteral("RateCode"));
        // No stop at the first match: if the unit has several rates with this code, the last one
        // stays in the line.
        for (int j = 0; j < rates.recordCount(); ++j) {
            const KTBRecord rate = rates.records(j);
            if (rate.asString(QStringLiteral("RateCode")) != code)
                continue;
            // The fee file's rate type picks the column: 1 reads RateZZS, 0 reads RateYYS.
            const double value = rate.asFloat(mapped.value() != 0 ? QStringLiteral("RateZZS") : QStringLiteral("RateYYS"));
            writeSummaryField(input.asString(QStringLiteral("CostCode")), value, mapped.value(), QStringLiteral("CostRatio"));
        }
    }
}

// ---- The copy of the business tables ----

void YGZSpecialCost::collectScriptTables(QStringList &tables) const
{
    collectTableNames(tables, QStringLiteral("ScriptStore"), QStringLiteral("TableName"));
    collectTableNames(tables, QStringLiteral("SpecialDataCalc"), QStringLiteral("TableName"));
}

void YGZSpecialCost::collectTableNames(QStringList &tables, const QString &tableName, const QString &fieldName) const
{
    const KTBTable rows = specialModel().findTable(QStringLiteral("DB"), tableName);
    for (int i = 0; i < rows.recordCount(); ++i) {
        const QString text = rows.records(i).asString(fieldName);
        if (text.isEmpty())
            continue;
        // One field may name several tables: "A,B" adds A and B. The comparison is case-sensitive,
        // as in the later checks against this list.
        for (const QString &part : text.split(QLatin1Char(',')))
            if (!tables.contains(part, Qt::CaseSensitive))
                tables << part;
    }
}

void YGZSpecialCost::buildTableGraph(const QStringList &tables)
{
    // A relation to an empty name enters the table without a master, so tables that have no
    // foreign keys still come out of the sorter.
    for (const QString &name : tables)
        m_sorter->addRelation(name, QString());
    for (const QString &name : tables) {
        const KTBTable table = m_businessModel.findTable(QStringLiteral("BusinessDB"), name);
        if (table.isNull())
            continue;
        // A property table is entered on its own; its fields are not searched for masters.
        if (table.tableKind() == tkPropTable) {
            m_sorter->addRelation(name, QString());
            continue;
        }
        const KTBFieldSchemas fields = table.schema().fieldSchemas();
        for (int i = 0; i < fields.count(); ++i) {
            const KTBFieldSchema field = fields.items(i);
            if (field.fieldKind() != fkForeignKey)
                continue;
            const QString master = KTBForeignKeyFieldSchema(field).masterTableName();
            // Only masters that are copied too count for the order. A table that refers to itself
            // is left out, since it would have to come before itself.
            if (master != table.name() && master != name && tables.contains(master, Qt::CaseSensitive))
                m_sorter->addRelation(name, master);
        }
    }
}

// Rebuilds each table's structure in the special model, field by field. The model must be in
// design mode, which copyTables sets beforehand.
void YGZSpecialCost::copyTableSchemas(const QStringList &sorted)
{
    const KTBModel special = specialModel();
    const KTBTables tables = special.databases(0).tables();
    for (const QString &name : sorted) {
        const KTBTable source = m_businessModel.findTable(QStringLiteral("BusinessDB"), name);
        if (source.isNull())
            break;
        // A table of that name left by an earlier calculation is removed, so the copy follows the
        // fields the business table has now.
        if (!special.findTable(QStringLiteral("DB"), name).isNull())
            tables.remove(name);
        const KTBTable copy = tables.New(source.tableKind());
        const KTBFieldSchemas from = source.schema().fieldSchemas();
        const KTBFieldSchemas to = copy.schema().fieldSchemas();
        for (int i = 0; i < from.count(); ++i) {
            const KTBFieldSchema field = from.items(i);
            int kind = field.fieldKind();
            int dataType = field.dataType();
            QString master;
            // Enum fields become plain integers in the copy, so no enum definition has to be
            // carried over.
            if (kind == fkEnum) {
                kind = fkNormalData;
                dataType = dtLongInt;
            } else if (kind == fkForeignKey) {
                master = KTBForeignKeyFieldSchema(field).masterTableName();
                // A foreign key needs its master in the same model. If A refers to B and only A is
                // copied, the field becomes an integer that keeps the ID; if both are copied, it
                // stays a foreign key.
                if (!sorted.contains(master, Qt::CaseSensitive)) {
                    kind = fkNormalData;
                    dataType = dtLongInt;
                }
            }
            const KTBFieldSchema made = to.add(kind);
            made.setDataType(dataType);
            made.setDisplayName(field.displayName());
            made.setFieldName(field.fieldName());
            if (kind == fkForeignKey)
                KTBForeignKeyFieldSchema(made).setMasterTableName(master);
        }
        // Only the Resource copy gets this additional field, which the business table is not asked
        // for. fillOriginalCodes fills it once the records are in.
        if (name.compare(QLatin1String("Resource"), Qt::CaseInsensitive) == 0) {
            const KTBFieldSchema extra = to.add(fkNormalData);
            extra.setDataType(dtString);
            extra.setFieldName(QStringLiteral("OriginalCode"));
        }
        copy.setDisplayName(source.displayName());
        copy.setName(source.name());
        copy.setNameSpace(source.nameSpace());
        // The table joins the model last, when its fields, name and namespace are set.
        tables.add(copy);
    }
}

void YGZSpecialCost::copyTableRecords(const QStringList &sorted)
{
    const KTBModel special = specialModel();
    for (const QString &name : sorted) {
        const KTBTable source = m_businessModel.findTable(QStringLiteral("BusinessDB"), name);
        if (source.isNull())
            break;
        const KTBTable target = special.findTable(QStringLiteral("DB"), name);
        if (source.tableKind() == tkPropTable) {
            // A property table holds its values in one record, which is overwritten in place;
            // appending would add a second. Both sides must have that record, otherwise nothing is
            // copied.
            if (source.recordCount() > 0 && target.recordCount() > 0)
                target.records(0).assign(source.records(0));
        } else {
            // Emptied first, so a repeated copy does not double the records.
            target.clear();
            target.appendFrom(source);
        }
        if (name.compare(QLatin1String("Resource"), Qt::CaseInsensitive) == 0)
            fillOriginalCodes(target);
    }
}

// The code before its first "-", else before its first "@", else the whole code: what the two
// updates "OriginalCode = the part before '@'" and then "before '-' where there is one" give,
// written while the records are loaded instead of in two passes of statements.
void YGZSpecialCost::fillOriginalCodes(const KTBTable &resources)
{
    // Without a code field or the OriginalCode field there is nothing to derive, and the table is
    // left as it is.
    const int code = resources.fieldIndex(QStringLiteral("code"));
    if (code < 0 || resources.fieldIndex(QStringLiteral("OriginalCode")) < 0)
        return;
    const QString originalCode = QStringLiteral("OriginalCode");
    for (int i = 0; i < resources.recordCount(); ++i) {
        const KTBRecord record = resources.records(i);
        const QString text = record.asStringOf(code);
        // "101-2@5" is cut at the "-" and gives "101"; "101@5" has no "-", is cut at the "@" and
        // also gives "101"; "101" is kept whole.
        int cut = text.indexOf(QLatin1Char('-'));
        if (cut < 0)
            cut = text.indexOf(QLatin1Char('@'));
        record.setAsString(originalCode, cut < 0 ? text : text.left(cut));
    }
}

QStringList YGZSpecialCost::copyTables(QStringList tables)
{
    trace(QStringLiteral("+++ YGZSpecialCost::copyTables"));
    // No script names a table, so nothing is copied and the preprocessing does not run either.
    if (tables.isEmpty())
        return tables;
    YGZScriptPreprocess preprocess;
    preprocess.setProject(project());
    // The preprocessing works on the copied tables, so its own needs join the list before the
    // order is worked out.
    for (const QString &name : preprocess.requiredTables())
        if (!tables.contains(name, Qt::CaseSensitive))
            tables << name;
    buildTableGraph(tables);
    m_sorter->sort();
    const QStringList sorted = m_sorter->sortedTables();
    const KTBModel special = specialModel();
    try {
        // The modes go with the steps: design to change tables, loading to fill them, operating to
        // run statements. An exception leaves the model in whichever mode it had reached, which
        // the block after this one tries to put right.
        special.setMode(mDesign);
        copyTableSchemas(sorted);
        special.setMode(mLoading);
        copyTableRecords(sorted);
        special.setMode(mOperating);
    } catch (const KVNException &e) {
        qDebug().noquote() << "business tables not copied whole:" << e.message();
    }
    // The scripts need the model in operation whatever step failed.
    try {
        if (!special.isNull() && special.mode() != mOperating)
            special.setMode(mOperating);
    } catch (const KVNException &e) {
        qDebug().noquote() << "regional special model not back in operation:" << e.message();
    }
    // Comes after the copy because it changes the copied records, and before calc goes on to the
    // scripts, which read the result.
    preprocess.exec();
    trace(QStringLiteral("--- YGZSpecialCost::copyTables"));
    return sorted;
}

} // namespace YGZ
