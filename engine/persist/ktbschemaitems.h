#pragma once
// The properties of a schema's objects as both model readers set them, in one order, from the
// texts of an object's child elements: the document reader reads them off the object's element,
// the streaming reader off the texts it gathered as they came, so that one document reads alike
// (and is refused by the same item first) on either road.
//
// A source of texts answers by an element's qualified name:
//   text(name)            the element's text, empty without it
//   has(name)             whether the object holds the element
//   flag(name, def)       a truth value
//   number(name, def)     a number the document gives must be one
//   integer(name, def)    a damaged number reads 0
//   extProps(list)        the object's extended properties
//   constants(list)       a model's or database's constants
//   scripts(list)         a database's scripts
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbexprfieldschema.h"
#include "ktbexprrewrite.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbruledefs.h"
#include "ktbscripts.h"
#include "ktbtableschema.h"
#include "ktbxmlnames.h"
#include "kconvert.h"

namespace KTBSchemaItems {

// Older documents wrote expressions in forms the parser no longer reads.
inline QString convertExpression(QString text, int32_t version)
{
    if (version < ktbFormatVersions().v1_2_7)
        text = rewriteAggregateSuffixes(text);
    if (version < ktbFormatVersions().v1_3_8)
        text = convertInListToBrackets(text);
    return text;
}

template <class Texts> void addExtProp(CKVNExtPropDefs *list, const Texts &t)
{
    using namespace KTBXml;
    CKVNExtPropDef *def = list->insert(-1);
    def->setCode(t.text(Code));
    def->setValue(t.text(Value));
}

template <class Texts> void addConstant(CKTBTableConstDefs *list, const Texts &t)
{
    using namespace KTBXml;
    CKTBConstDef *def = list->insertConst(-1);
    def->setCode(t.text(Code));
    def->setDescription(t.text(Description));
    def->setValue(t.text(Value));
}

template <class Texts> void addRule(CKTBRuleDefsBase *list, const Texts &t, bool readonly)
{
    using namespace KTBXml;
    CKTBRuleDef *rule = list->insertRule(-1);
    rule->setName(t.text(Name));
    if (readonly) {
        auto *ro = static_cast<CKTBReadonlyRuleDef *>(rule);
        ro->setRecordConstraint(t.text(RecordConstraint));
        ro->setFieldConstraint(t.text(FieldConstraint));
    } else {
        rule->setConstraint(t.text(Constraint));
    }
    rule->setConstraintErrMsg(t.text(ConstraintErrMsg));
    rule->setRemark(t.text(Remark));
}

// index: the item's trimmed index attribute, empty without one.
template <class Texts>
void addCustomMacro(CKTBCustomMacroDefs *list, const QString &index, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    list->insert(-1)->Release(); // the list keeps its own reference
    CKTBCustomMacroDef *def = list->macroAt(list->count() - 1);
    if (!index.isEmpty())
        def->setIndex(strToInt(index));
    def->setCode(t.text(Code));
    def->setAlias(t.text(AliasCode));
    def->setDescription(t.text(Description));
    def->setExpression(convertExpression(t.text(ValueExpr), version));
    def->setExtData(t.text(ExtData));
    def->setRemark(t.text(Remark));
}

template <class Texts> void setKeyValueMacro(CKTBKeyValueMacroSchema *def, const Texts &t)
{
    using namespace KTBXml;
    def->setCodeFieldName(t.text(CodeFieldName));
    def->setDescriptionFieldName(t.text(DescriptionFieldName));
    def->setValueFieldName(t.text(ValueFieldName));
}

// The model's texts and definitions; a document older than 1.1.7 names no model.
template <class Texts> void setModelTexts(CKTBModel *model, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    model->setName(version < ktbFormatVersions().v1_1_7 ? QStringLiteral("Model") : t.text(Name));
    model->setAliasName(t.text(AliasName));
    model->setDisplayName(t.text(DisplayName));
    model->setExtData(t.text(ExtData));
    t.extProps(model->extPropDefsObj());
    model->setRemark(t.text(Remark));
    model->setRequiredTriggerDLLFiles(t.text(RequiredTriggerDLLFiles));
    t.constants(model->constDefsObj());
}

// A database's texts and definitions, through the checks its own setters make; one that has its
// names already (a database read by name) keeps them.
template <class Texts> void setDatabaseTexts(CKTBDatabase *database, const Texts &t)
{
    using namespace KTBXml;
    if (database->name().isEmpty())
        database->setName(t.text(Name));
    if (database->aliasName().isEmpty())
        database->setAliasName(t.text(AliasName));
    database->setDisplayName(t.text(DisplayName));
    database->setExtData(t.text(ExtData));
    t.extProps(database->extPropDefList());
    t.scripts(database->scriptList());
    database->setRemark(t.text(Remark));
    database->setLogCommand(t.flag(LogCommand, true));
    t.constants(database->constDefList());
}

// A property the document leaves out has the vocabulary's default, which a new schema's own
// defaults are not in every case.
template <class Texts> void setTableSchemaTexts(CKTBTableSchema *ts, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    ts->setNameSpace(t.text(NameSpace));
    ts->setName(t.text(Name));
    ts->setAliasName(t.text(AliasName));
    ts->setDisplayName(t.text(DisplayName));
    ts->setCatalog(t.text(Catalog));
    ts->setRemark(t.text(Remark));
    ts->setExtData(t.text(ExtData));
    t.extProps(ts->extPropDefsObject());
    ts->setCommandEnable(version < ktbFormatVersions().v2_0_0 ? true : t.flag(CommandEnable, false));
    ts->setApplyUpdateEnabled(t.flag(ApplyUpdateEnabled, true));
    ts->setPrimaryKeyMinVal(QVariant(qulonglong(t.has(PrimaryKeyMinVal) ? strToUInt64(t.text(PrimaryKeyMinVal)) : 0)));
    ts->setRowRefEnable(t.flag(RowRefEnable, false));
    ts->setKeyValueMacroFriendTableNames(t.has(KeyValueMacroFriendTableNames) ? t.text(KeyValueMacroFriendTableNames)
                                                                             : t.text(RecordMacroFriendTableNames));
}

// What every kind reads: names, texts, the data type and what it brings.
template <class Texts> void setFieldBase(CKTBFieldSchema *fs, int kind, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    fs->setFieldName(t.text(FieldName));
    fs->setAliasName(t.text(AliasName));
    fs->setDisplayName(t.text(DisplayName));
    fs->setHint(t.text(Hint));
    fs->setRemark(t.text(Remark));
    if (kind != fkCalc)
        fs->setApplyUpdateEnabled(t.flag(ApplyUpdateEnabled, true));
    fs->setExtData(t.text(ExtData));
    t.extProps(fs->extPropDefsObject());
    // A data type the document gives must be a number: an emptied one would read as a string.
    const int type = t.number(DataType, dtString);
    ktbCheckReadFieldType(fs->fieldName(), kind, type);
    ktbCheckTypeParts(fs->fieldName(), type, [&](const char *part) { return t.has(part); });
    fs->setDataType(type);
    if (type == dtDecimal) {
        fs->setPrecision(ktbReadPrecision(fs->fieldName(), t.number(Precision, 0)));
        fs->setIgnoreZero(version < ktbFormatVersions().v1_3_8 ? true : t.flag(IgnoreZero, false));
    } else if (type == dtString || type == dtText) {
        fs->setIsUniCode(t.flag(IsUniCode, false));
        fs->setStrLength(ktbReadStrLength(fs->fieldName(), t.number(StrLength, 0)));
        fs->setTrimSpace(t.flag(TrimSpace, true));
        fs->setCaseSensitive(t.flag(CaseSensitive, false));
    }
}

// What the kinds that hold data read besides: the requirement, the lookup and the expressions
// of the read-only state and the default.
template <class Texts> void setFieldData(CKTBFieldSchema *fs, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    const KTBFormatVersions &v = ktbFormatVersions();
    fs->setRequired(t.flag(Required, false));
    fs->setRequiredErrMsg(t.text(RequiredErrMsg));
    fs->setLookupList(t.text(LookupList));
    fs->setLookupSQL(t.text(LookupSQL));
    fs->setLookupTableName(t.text(LookupTableName));
    fs->setLookupResult(t.text(LookupResult));
    fs->setLookupDescription(t.text(LookupDescription));
    fs->setLookupCondition(t.text(LookupCondition));
    QString nullText = t.text(LookupNullStr);
    if (version == v.v2_1_0 && !nullText.isEmpty()) {
        if (nullText.size() > 2 && nullText.count(QLatin1Char('\'')) == 2 && nullText.startsWith(QLatin1Char('\''))
            && nullText.endsWith(QLatin1Char('\'')))
            nullText = nullText.mid(1, nullText.size() - 2);
        else
            nullText.prepend(QLatin1Char('='));
    }
    fs->setLookupNullStr(nullText);
    if (version < v.v1_4_9)
        fs->setLookupKind(fs->lookupTableName().isEmpty() ? lkNone : lkTable);
    else
        fs->setLookupKind(t.number(LookupKind, lkNone));
    fs->setReadonlyExpr(t.text(ReadonlyExpr));
    fs->setDefaultExpr(t.text(DefaultExpr));
}

// A field's own items by its kind; a nested table's schema is the reader's to read after them.
template <class Texts> void setField(CKTBFieldSchema *fs, int kind, const Texts &t, int32_t version)
{
    using namespace KTBXml;
    switch (kind) {
    case fkPrimaryKey:
        setFieldBase(fs, kind, t, version);
        fs->setIsUniqueErrMsg(t.text(IsUniqueErrMsg));
        break;
    case fkNormalData:
    case fkEnum:
        setFieldBase(fs, kind, t, version);
        setFieldData(fs, t, version);
        fs->setIsIndexField(t.flag(IsIndexField, false));
        fs->setIsUnique(t.flag(IsUnique, false));
        fs->setIsUniqueErrMsg(t.text(IsUniqueErrMsg));
        fs->setConstraint(t.text(Constraint));
        fs->setConstraintErrMsg(t.text(ConstraintErrMsg));
        if (kind == fkEnum) {
            if (auto *e = dynamic_cast<IKTBEnumFieldSchema *>(fs)) {
                // Names written on lines of their own are as many names: the parser reads a line
                // end as a line feed, which the names' setter drops.
                QString names = t.text(EnumNames);
                names.replace(QLatin1Char('\n'), QLatin1Char('\r'));
                if (version < ktbFormatVersions().v1_4_9)
                    names.replace(QLatin1Char(';'), QLatin1Char('\r'));
                e->setEnumNames(names);
            }
        }
        break;
    case fkForeignKey:
        setFieldBase(fs, kind, t, version);
        setFieldData(fs, t, version);
        fs->setIsUnique(t.flag(IsUnique, false));
        fs->setIsUniqueErrMsg(t.text(IsUniqueErrMsg));
        if (auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs)) {
            fk->setAggregate(t.flag(Aggregate, false));
            fk->setMasterTableName(t.text(MasterTableName));
            fk->setRelationship(t.number(Relationship, 0));
        }
        fs->setConstraintErrMsg(t.text(ConstraintErrMsg));
        break;
    case fkExpr:
    case fkNullExprData:
        setFieldBase(fs, kind, t, version);
        setFieldData(fs, t, version);
        if (auto *x = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs)) {
            x->setCalcResultApplyUpdateEnabled(t.flag(CalcResultApplyUpdateEnabled, false));
            fs->setReadonlyExpr(t.text(ReadonlyExpr));
            fs->setDefaultExpr(t.text(DefaultExpr));
            x->setNullExpr(convertExpression(t.text(NullExpr), version));
        }
        fs->setConstraintErrMsg(t.text(ConstraintErrMsg));
        break;
    case fkCalc:
        setFieldBase(fs, kind, t, version);
        if (auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fs)) {
            calc->setCalcResultApplyUpdateEnabled(t.flag(CalcResultApplyUpdateEnabled, false));
            const bool staticExpr = version < ktbFormatVersions().v1_1_7 && t.has(StaticExpr);
            calc->setCalcExpr(convertExpression(t.text(staticExpr ? StaticExpr : CalcExpr), version));
        }
        break;
    case fkNestedTable:
        setFieldBase(fs, kind, t, version);
        break;
    default:
        break;
    }
}

// The field a record's element names (by the element's qualified name, letter case aside; same
// compares them), -1 for none. Fields mostly stand in the schema's order, so the one after the
// last found is asked first.
template <class Same> int fieldOfElement(CKTBFieldSchemas *fields, const QString &name, int last, Same same)
{
    const int count = fields->count();
    if (last + 1 < count && same(name, fields->fieldAt(last + 1)->fieldName()))
        return last + 1;
    for (int i = 0; i < count; ++i)
        if (i != last + 1 && same(name, fields->fieldAt(i)->fieldName()))
            return i;
    return -1;
}

} // namespace KTBSchemaItems
