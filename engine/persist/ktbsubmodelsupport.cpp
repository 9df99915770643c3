#include "ktbsubmodelsupport.h"
#include "ki18n.h"
#include "ktbdefinitionlists.h"
#include "ktbfieldschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbruledefs.h"
#include "ktbsubmodelfields.h"
#include "ktbsubmodelinfo.h"
#include "ktbtableschema.h"

namespace {
IKTBSubModelInfo *intf(CKTBSubModelInfo *info) { return info ? static_cast<IKTBSubModelInfo *>(info) : nullptr; }

[[noreturn]] void fieldError(const char *message, const QString &path, const QString &owner, const QString &context)
{
    QString text = getKTBi18nStr(message);
    for (const QString &part : {path, owner, context}) {
        const int at = text.indexOf(QLatin1String("%s"));
        if (at >= 0)
            text.replace(at, 2, part);
    }
    ktbError(text, KTBCode::Unnumbered);
}
} // namespace

bool fireBeforeGetSubModel(CKTBModel *model, CKTBSubModelInfo *info)
{
    return model->doBeforeGetSubModel(intf(info));
}

void fireAfterGetSubModel(CKTBModel *model, IKTBModel *subModel, CKTBSubModelInfo *info)
{
    model->doAfterGetSubModel(subModel, intf(info));
}

CKTBFieldSchema *findForeignKeyFieldSchema(CKTBTableSchema *schema, const QString &path, const QString &owner,
                                           const QString &context)
{
    CKTBTableSchema *inSchema = schema;
    QString name = path;
    const int dot = path.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        CKTBFieldSchema *nested = schema->fieldSchemaList()->findField(path.left(dot).trimmed());
        if (!nested || nested->fieldKind() != fkNestedTable || !nested->nestedTableSchema())
            fieldError(KTBSubModelMsg::InvalidFieldName, path, owner, context);
        inSchema = nested->nestedTableSchema();
        name = path.mid(dot + 1).trimmed();
    }
    CKTBFieldSchema *field = inSchema->fieldSchemaList()->findField(name);
    if (!field)
        fieldError(KTBSubModelMsg::InvalidFieldName, path, owner, context);
    if (field->fieldKind() != fkForeignKey)
        fieldError(KTBSubModelMsg::NeedForeignKey, path, owner, context);
    return field;
}

bool givesProperty(const KTBSubModelFieldInfo *info, const QString &name)
{
    return info && info->usedPropNames()->contains(name.trimmed());
}

void stripTableSchema(CKTBTableSchema *schema, bool stripMacros)
{
    for (CKTBRuleDefs *rules : {schema->insertRuleDefsObject(), schema->deleteRuleDefsObject(),
                                schema->moveRuleDefsObject(), static_cast<CKTBRuleDefs *>(schema->modifyRuleDefsObject())})
        if (rules)
            rules->clear();
    if (CKTBReadonlyRuleDefs *rules = schema->readonlyRuleDefsObject())
        rules->clear();
    if (!stripMacros)
        return;
    if (CKTBCustomMacroDefs *macros = schema->customMacroDefsObject())
        macros->clear();
    schema->setRowRefEnable(false);
    if (CKTBKeyValueMacroSchema *keyValue = schema->keyValueMacroSchema()) {
        keyValue->setCodeFieldName(QString());
        keyValue->setDescriptionFieldName(QString());
        keyValue->setValueFieldName(QString());
    }
    schema->setKeyValueMacroFriendTableNames(QString());
}
