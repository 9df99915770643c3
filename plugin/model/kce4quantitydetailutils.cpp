/*
 * Builds a scratch calculation model from a table that describes its columns, fills it with the
 * rows and cells of an XML text, and lets the engine evaluate it. A caller builds the model, then
 * fills it from a record or from the bare text; both paths load the cells in loading mode and
 * afterwards move the expression texts from the Check table into QuantityDetail. The two tables
 * pair up by row index, so they must grow together. Loading appends to whatever rows the tables
 * already hold, so a reused model is reset before the next fill.
 */
#include "model/kce4quantitydetailutils.h"

#include "ktbdatabaseinterfaces.h"
#include "ktbengineinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmacrodefinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbschemainterfaces.h"
#include "ktbtableinterfaces.h"
#include "ktbtypeinterfaces.h"
#include "kxpengineinterfaces.h"
#include "kxpinterfaces.h"
#include "model/kce4grossrateutils.h"
#include "model/kce4modelutils.h"
#include "model/kce4recordaccess.h"
#include "model/kce4scratchengine.h"
#include "vasto/vastoclasses.h"
#include "shared/vastoxmlconvert.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QHash>
#include <algorithm>
#include <functional>
#include <exception>
#include <vector>

namespace {

// Takes over the reference that an interface getter hands out, so it is released when the TIntf
// goes away. Wrapping a pointer whose reference belongs to someone else would release it once too
// often.
template <class T>
TIntf<T> OwnQD(T *p)
{
    return TIntf<T>::Adopt(p);
}

const char *const kUnit = "KCE4ModelUtils";

// Looks in database 0, which is the BusinessDB that BuildQuantityDetailModel adds. The result is
// empty when that database has no such table.
TIntf<IKTBTable> ScratchTableQD(IKTBModel *model, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnQD(model->databases(0));
    return OwnQD(db->findTable(name));
}

TIntf<IKTBFieldSchemas> FieldsOf(IKTBTable *table)
{
    TIntf<IKTBTableSchema> schema = OwnQD(table->tableSchema());
    return OwnQD(schema->fieldSchemas());
}

// QueryInterface already counts the reference it returns, so the pointer is adopted. A null object
// or a refused interface gives an empty TIntf for the caller to test.
template <class T>
TIntf<T> FaceOf(IUnknown *object, const GUID &iid)
{
    void *p = nullptr;
    if (!object || object->QueryInterface(iid, &p) != S_OK)
        return TIntf<T>();
    return OwnQD(static_cast<T *>(p));
}

// The options stand in the same database as the column table. A missing table and one that is not
// a property table end in the same error, so the caller can use the result without testing it.
TIntf<IKTBPropTable> OptionsOf(IKTBTable *calcSchema)
{
    TIntf<IKTBDatabase> db = OwnQD(calcSchema->database());
    TIntf<IKTBTable> table = db ? OwnQD(db->findTable(QStringLiteral("QuantityDetailOption"))) : TIntf<IKTBTable>();
    TIntf<IKTBPropTable> options = FaceOf<IKTBPropTable>(table.get(), IID_IKTBPropTable);
    if (!options)
        throw EVastoError(QStringLiteral("the database of %1 has no property table QuantityDetailOption")
                              .arg(calcSchema->fullName()));
    return options;
}

// A missing option reads as an empty text, the same as one left blank.
QString OptionText(IKTBPropTable *options, const char *name)
{
    const QString key = QLatin1String(name);
    TIntf<IKTBField> field = OwnQD(options->findField(key));
    return field ? field->asString() : QString();
}

// VarDict and MacroDict share this layout. CostCode and Value are declared as the code and value
// fields of the macro definition, and CheckExpressions reads that definition to learn which codes
// a cell may name.
void AddDictTable(IKTBTables *tables, const QString &name)
{
    TIntf<IKTBTable> table = OwnQD(tables->New(tkNormalTable));
    table->setName(name);
    AddFieldSchema(table.get(), fkPrimaryKey, QStringLiteral("ID"), nullptr, QString(), dtLongInt);
    AddFieldSchema(table.get(), fkNormalData, QStringLiteral("CostCode"), nullptr, QString(), dtString);
    AddFieldSchema(table.get(), fkNormalData, QStringLiteral("Unit"), nullptr, QString(), dtString);
    AddFieldSchema(table.get(), fkNormalData, QStringLiteral("Remark"), nullptr, QString(), dtText);
    AddFieldSchema(table.get(), fkNormalData, QStringLiteral("Value"), nullptr, QString(), dtDouble);
    TIntf<IKTBTableSchema> schema = OwnQD(table->tableSchema());
    TIntf<IKTBKeyValueMacroDef> def = OwnQD(schema->keyValueMacroDef());
    def->setCodeFieldName(QStringLiteral("CostCode"));
    def->setValueFieldName(QStringLiteral("Value"));
    tables->add(table.get());
}

// Leaves the model in operating mode however the work inside ends.
template <class Work>
void InLoadingMode(IKTBModel *model, Work work)
{
    model->setMode(mLoading);
    try {
        work();
    } catch (...) {
        // A second failure while switching back is dropped, so that the rethrow below still
        // carries the first error.
        try {
            model->setMode(mOperating);
        } catch (...) {
        }
        throw;
    }
    model->setMode(mOperating);
}

XMLNodePtr ChildNamed(IXMLNode *node, const char *name)
{
    TIntf<IXMLNodeList> children = node->ChildNodes();
    return children ? children->FindNode(name) : XMLNodePtr();
}

// A missing attribute and one that is not a whole number both give -1 with ok false. A text such
// as "-3" is a valid number and comes back with ok true, so the caller has to check the range
// itself.
int IntAttribute(IXMLNode *node, const char *name, bool &ok)
{
    TIntf<IXMLNodeAttributes> attributes = node->Attributes();
    TIntf<IXMLNodeAttribute> attribute = attributes ? attributes->NamedItems(name) : TIntf<IXMLNodeAttribute>();
    ok = bool(attribute);
    if (!ok)
        return -1;
    const QByteArray text = attribute->AsString().trimmed();
    const int value = text.toInt(&ok);
    return ok ? value : -1;
}

QByteArray TextAttribute(IXMLNode *node, const char *name)
{
    TIntf<IXMLNodeAttributes> attributes = node->Attributes();
    TIntf<IXMLNodeAttribute> attribute = attributes ? attributes->NamedItems(name) : TIntf<IXMLNodeAttribute>();
    return attribute ? attribute->AsString() : QByteArray();
}

// The rows and cells of the detail text; expression cells go to Check.
void LoadCells(IKTBModel *model, const QByteArray &text)
{
    TIntf<IXMLDocument> document = CreateXMLDocument(false, false);
    // An empty text is not handed to the parser. A document without a root element loads nothing
    // and is no error.
    if (!text.isEmpty())
        document->SetXML(text);
    XMLNodePtr root = document->DocumentElement();
    if (!root)
        return;
    XMLNodePtr rowCount = ChildNamed(root.get(), "RowCount");
    if (!rowCount)
        VastoAssertionFailure(kUnit, 4214);
    XMLNodePtr cells = ChildNamed(root.get(), "Cells");
    TIntf<IXMLNodeList> cellList = cells ? cells->ChildNodes() : TIntf<IXMLNodeList>();
    // The stored count, but never more rows than the text has bytes: a count or a cell's row
    // number alone cannot make the model allocate what the text does not hold. A cell beyond
    // the rows is refused below.
    const int rows = std::max(0, std::min(rowCount->AsInteger(), text.size()));
    TIntf<IKTBTable> detail = ScratchTableQD(model, QStringLiteral("QuantityDetail"));
    TIntf<IKTBTable> check = ScratchTableQD(model, QStringLiteral("Check"));
    std::vector<TIntf<IKTBRecord>> detailRows, checkRows;
    // With RowCount 1000 and a text of 300 bytes, 300 rows are made; with RowCount -2, none. Check
    // gets its row in the same pass, so index i means the same line in both tables, which
    // CheckExpressions relies on.
    for (int i = 0; i < rows; ++i) {
        detailRows.push_back(OwnQD(detail->newRecord()));
        detail->append(detailRows.back().get());
        if (check) {
            checkRows.push_back(OwnQD(check->newRecord()));
            check->append(checkRows.back().get());
        }
    }
    // The element must be there, but it may be empty: the rows made above then stay without cell
    // values.
    if (!cells)
        VastoAssertionFailure(kUnit, 4236);
    TIntf<IKTBFieldSchemas> fields = FieldsOf(detail.get());
    for (int i = 0, n = cellList ? cellList->Count() : 0; i < n; ++i) {
        XMLNodePtr cell = cellList->Nodes(i);
        if (cell->NodeType() != VastoXML::Element)
            continue;
        bool ok = false;
        const int row = IntAttribute(cell.get(), "R", ok);
        // R counts rows from 0, so with 3 rows the values 0 to 2 pass. The row is checked before
        // the column, so a cell with a bad row fails the load even if its column would have been
        // skipped.
        if (!ok || row < 0 || row >= rows)
            VastoAssertionFailure(kUnit, 4248);
        const QString name = kgbk::decode(TextAttribute(cell.get(), "F"));
        const int index = fields->indexOf(name);
        // A column the detail table does not have is skipped, so a text that still carries cells
        // of a dropped column can be loaded.
        if (name.isEmpty() || index < 0)
            continue;
        TIntf<IKTBFieldSchema> field = OwnQD(fields->items(index));
        const int kind = field->fieldKind();
        // Key, calculated and nested-table columns are not set from the text, whatever it holds
        // for them.
        if (kind == fkPrimaryKey || kind == fkCalc || kind == fkNestedTable)
            continue;
        const QString value = kgbk::decode(cell->AsString());
        IKTBRecord *target = detailRows[size_t(row)].get();
        // The expression waits in Check as plain text and the real cell is emptied, because the
        // engine may reject it. CheckExpressions assigns it later, where a failure touches one
        // cell only.
        if (kind == fkExpr) {
            // checkRows is empty when the model has no Check table; an expression cell then fails
            // here instead of reading past the vector.
            if (size_t(row) >= checkRows.size())
                VastoAssertionFailure(kUnit, 4258);
            checkRows[size_t(row)]->setAsString(name, value);
            target->setExpression(name, QString());
        } else {
            target->setValue(name, QVariant(value));
        }
    }
}

// Every expression cell takes its text from Check; one the engine rejects counts "0".
void CheckExpressions(IKTBModel *model, const TKCE4DetailFailure &failed)
{
    TIntf<IKTBTable> detail = ScratchTableQD(model, QStringLiteral("QuantityDetail"));
    TIntf<IKTBTable> check = ScratchTableQD(model, QStringLiteral("Check"));
    if (!check)
        return;
    // Rows are matched by index below, so unequal counts would give cells the expressions of
    // another line.
    if (check->recordCount() != detail->recordCount())
        VastoAssertionFailure(kUnit, 3892);
    // The codes of the macro friends, as the cells may name them.
    QHash<QString, QString> friendCodes;
    TIntf<IKTBTableSchema> detailSchema = OwnQD(detail->tableSchema());
    // Names are separated by semicolons and may have blanks around them. A name without a table,
    // or a table that lacks a code or value field, adds no codes.
    for (const QString &name : detailSchema->keyValueMacroFriendTableNames().split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TIntf<IKTBTable> friendTable = ScratchTableQD(model, name.trimmed());
        if (!friendTable)
            continue;
        TIntf<IKTBTableSchema> schema = OwnQD(friendTable->tableSchema());
        TIntf<IKTBKeyValueMacroDef> def = OwnQD(schema->keyValueMacroDef());
        const QString codeField = def->codeFieldName(), valueField = def->valueFieldName();
        if (codeField.isEmpty() || valueField.isEmpty())
            continue;
        for (int i = 0, n = friendTable->recordCount(); i < n; ++i) {
            const QString code = OwnQD(friendTable->records(i))->asString(codeField).trimmed();
            // Codes are kept trimmed and in lower case, and the first one met wins. With the list
            // "VarDict;MacroDict" and a code "A1" in both tables, "a1" in a cell refers to the
            // VarDict row.
            if (!code.isEmpty() && !friendCodes.contains(code.toLower()))
                friendCodes.insert(code.toLower(), FriendCodeReference(friendTable->name(), valueField, codeField, code));
        }
    }
    // A name that is no friend code gives an empty text. The name is trimmed and lowered just as
    // the keys were, so both places must change together.
    const std::function<QString(const QString &)> friendCode = [&](const QString &name) {
        return friendCodes.value(name.trimmed().toLower());
    };
    TIntf<IKTBFieldSchemas> fields = FieldsOf(detail.get());
    std::vector<QString> expressions;
    for (int j = 0, n = fields->count(); j < n; ++j) {
        TIntf<IKTBFieldSchema> field = OwnQD(fields->items(j));
        if (field->fieldKind() == fkExpr)
            expressions.push_back(field->fieldName());
    }
    for (int i = 0, n = detail->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> row = OwnQD(detail->records(i));
        TIntf<IKTBRecord> cells = OwnQD(check->records(i));
        for (const QString &name : expressions) {
            // Cells the text did not mention are covered too: a blank expression becomes "0".
            QString text = cells->asString(name);
            if (text.trimmed().isEmpty())
                text = QStringLiteral("0");
            try {
                row->setExpression(name, friendCodes.isEmpty() ? text : RewriteVariables(text, friendCode));
            } catch (const std::exception &e) {
                // Only exceptions derived from std::exception are absorbed; after one of them the
                // loop goes on with the next cell.
                if (failed)
                    failed(e);
                row->setExpression(name, QStringLiteral("0"));
            }
        }
    }
    // A new expression text does not recompute the fields calculated from it: the model
    // computes them all as it starts running again.
    model->setMode(mLoading);
    model->setMode(mOperating);
}

} // namespace

// Each record of calcSchema describes one column. The tables are put together in design mode and
// the switch to operating mode comes last, so the caller gets a model that is ready to be filled.
TIntf<IKTBModel> TKCE4QuantityDetailUtils::BuildQuantityDetailModel(IKTBTable *calcSchema)
{
    // Read first, so that a database without the option table fails before a model is created.
    TIntf<IKTBPropTable> options = OptionsOf(calcSchema);
    TIntf<IKXPEngine> kxp = OwnQD(calcSchema->kxpEngine());
    // The new model is given the expression engine of the source table, not the scratch engine's
    // default one.
    TIntf<IKTBModel> model = OwnQD(ScratchEngine()->createModel(false, kxp.get()));
    model->setMode(mDesign);
    TIntf<IKTBDatabase> db = OwnQD(model->New(QStringLiteral("BusinessDB"), QString()));
    model->add(db.get());
    TIntf<IKTBTables> tables = OwnQD(db->tables());
    AddDictTable(tables.get(), QStringLiteral("VarDict"));
    AddDictTable(tables.get(), QStringLiteral("MacroDict"));
    TIntf<IKTBTable> check = OwnQD(tables->New(tkNormalTable));
    check->setName(QStringLiteral("Check"));
    TIntf<IKTBTable> detail = OwnQD(tables->New(tkNormalTable));
    detail->setName(QStringLiteral("QuantityDetail"));

    for (int i = 0, n = calcSchema->recordCount(); i < n; ++i) {
        TIntf<IKTBRecord> column = OwnQD(calcSchema->records(i));
        const int kind = column->asInteger(QStringLiteral("FieldKind"));
        const int dataType = column->asInteger(QStringLiteral("DataType"));
        const QString name = column->asString(QStringLiteral("FieldName"));
        TIntf<IKTBFieldSchema> field;
        AddFieldSchema(detail.get(), kind, name, &field, QString(), dataType);
        // Check mirrors only the expression columns, as plain text fields under the same names,
        // and the key. CheckExpressions depends on those equal names.
        if (kind == fkExpr)
            AddFieldSchema(check.get(), fkNormalData, name, nullptr, QString(), dtText);
        else if (kind == fkPrimaryKey)
            AddFieldSchema(check.get(), fkPrimaryKey, name, nullptr, QString(), dtLongInt);
        // Key and calculated columns get no default expression. The settings that follow depend on
        // the kind and are applied only if the field offers the matching interface.
        if (kind != fkPrimaryKey && kind != fkCalc)
            field->setDefaultExpr(column->asString(QStringLiteral("DefaultExpr")));
        if (kind == fkCalc) {
            if (auto calc = FaceOf<IKTBCalcFieldSchema>(field.get(), IID_IKTBCalcFieldSchema))
                calc->setCalcExpr(column->asString(QStringLiteral("CalcExpr")));
        } else if (kind == fkEnum) {
            if (auto names = FaceOf<IKTBEnumFieldSchema>(field.get(), IID_IKTBEnumFieldSchema))
                names->setEnumNames(column->asString(QStringLiteral("EnumNames")));
        } else if (kind == fkNullExprData) {
            if (auto nullExpr = FaceOf<IKTBNullExprDataFieldSchema>(field.get(), IID_IKTBNullExprDataFieldSchema))
                nullExpr->setNullExpr(column->asString(QStringLiteral("NullExpr")));
        }
        if (dataType == dtDecimal)
            field->setPrecision(uint8_t(column->asInteger(QStringLiteral("Precision"))));
    }
    tables->add(check.get());

    TIntf<IKTBTableSchema> schema = OwnQD(detail->tableSchema());
    QString friends = OptionText(options.get(), "MacroFriendTableNames");
    // MacroDict has to be among the friends because FillQuantityDetailModel puts QDL there. ""
    // becomes "MacroDict", "VarDict" becomes "VarDict;MacroDict", and a list that names it in any
    // letter case stays as it is.
    if (!friends.contains(QLatin1String("MacroDict"), Qt::CaseInsensitive))
        friends = friends.trimmed().isEmpty() ? QStringLiteral("MacroDict") : friends + QStringLiteral(";MacroDict");
    schema->setKeyValueMacroFriendTableNames(friends);
    TIntf<IKTBKeyValueMacroDef> def = OwnQD(schema->keyValueMacroDef());
    def->setCodeFieldName(OptionText(options.get(), "KeyValueMacroDefCode"));
    def->setValueFieldName(OptionText(options.get(), "KeyValueMacroDefValue"));
    tables->add(detail.get());
    model->setMode(mOperating);
    return model;
}

// Works in a fixed order: the QDL macro, the project's variables, the cells, then the expressions.
// The expressions come last because CheckExpressions collects its codes from the dictionaries
// filled before.
void TKCE4QuantityDetailUtils::FillQuantityDetailModel(IKTBRecord *record, IKTBModel *model,
                                                       const TKCE4DetailFailure &failed)
{
    TIntf<IKTBTable> macros = ScratchTableQD(model, QStringLiteral("MacroDict"));
    // Removes the macros of the record handled before; otherwise its QDL would still be found for
    // a record that has none.
    if (model->mode() == mOperating)
        macros->clear();
    TIntf<IKTBTable> table = TableOf(record);
    if (table->fullName().compare(QLatin1String("FBFX:NormItem"), Qt::CaseInsensitive) == 0 &&
        FindRecordField(record, QStringLiteral("BQItemID"))) {
        // The row is appended only after QDL has been evaluated, so a failed evaluation leaves no
        // macro behind. An evaluation that returns no data counts as 0.
        try {
            TIntf<IKXPData> quantity = OwnQD(record->evalExpr(QStringLiteral("QDL")));
            TIntf<IKTBRecord> row = OwnQD(macros->newRecord());
            row->setAsString(QStringLiteral("CostCode"), QStringLiteral("QDL"));
            row->setAsFloat(QStringLiteral("Value"), quantity ? quantity->asFloat() : 0.0);
            macros->append(row.get());
        } catch (const std::exception &e) {
            // A norm item whose bill quantity does not evaluate has no "QDL".
            if (failed)
                failed(e);
        }
    }
    InLoadingMode(model, [&] {
        TIntf<IKTBDatabase> db = OwnQD(table->database());
        TIntf<IKTBTable> projectVars = db ? OwnQD(db->findTable(QStringLiteral("VarDict"))) : TIntf<IKTBTable>();
        // The project's Code field becomes CostCode here. If the project has no VarDict table, the
        // scratch table is neither cleared nor filled.
        if (projectVars) {
            TIntf<IKTBTable> vars = ScratchTableQD(model, QStringLiteral("VarDict"));
            vars->clear();
            for (int i = 0, n = projectVars->recordCount(); i < n; ++i) {
                TIntf<IKTBRecord> source = OwnQD(projectVars->records(i));
                TIntf<IKTBRecord> row = OwnQD(vars->newRecord());
                row->setAsString(QStringLiteral("CostCode"), source->asString(QStringLiteral("Code")));
                row->setAsFloat(QStringLiteral("Value"), source->asFloat(QStringLiteral("Value")));
                row->setAsString(QStringLiteral("Unit"), source->asString(QStringLiteral("Unit")));
                row->setAsString(QStringLiteral("Remark"), source->asString(QStringLiteral("Remark")));
                vars->append(row.get());
            }
        }
        // The field's text is encoded first because LoadCells parses bytes and decodes names and
        // values cell by cell.
        LoadCells(model, kgbk::encode(record->asString(QStringLiteral("QuantityDetail"))));
    });
    CheckExpressions(model, failed);
}

// Touches neither VarDict nor MacroDict, so cells that name their codes use whatever rows those
// tables hold at the time.
void TKCE4QuantityDetailUtils::LoadQuantityDetailText(IKTBModel *model, const QByteArray &text,
                                                      const TKCE4DetailFailure &failed)
{
    InLoadingMode(model, [&] { LoadCells(model, text); });
    CheckExpressions(model, failed);
}

// Clears the records of every table, dictionaries included, and leaves the columns alone, so the
// model can be filled again without being rebuilt.
void TKCE4QuantityDetailUtils::ResetQuantityDetailModel(IKTBModel *model)
{
    InLoadingMode(model, [&] {
        TIntf<IKTBDatabase> db = OwnQD(model->databases(0));
        TIntf<IKTBTables> tables = OwnQD(db->tables());
        for (int i = 0, n = tables->count(); i < n; ++i)
            OwnQD(tables->items(i))->clear();
    });
}
