#pragma once
// Small services the sub-model machinery of the model calls while it builds a sub-model: the
// two sub-model events, the foreign-key field a path names, whether a field description gives a
// property, and stripping the behaviour of a schema copied into a sub-model.
#include <QString>

class CKTBModel;
class CKTBSubModelInfo;
class CKTBTableSchema;
class CKTBFieldSchema;
class KTBSubModelFieldInfo;
struct IKTBModel;

namespace KTBSubModelMsg {
constexpr const char *InvalidFieldName = "Invalid FieldName:[%s] in %s of[%s]";
constexpr const char *NeedForeignKey = "Need ForeignKeyFieldName:[%s] in %s of[%s]";
} // namespace KTBSubModelMsg

// The accept flag of the handlers; true without handlers or outside the operating period.
bool fireBeforeGetSubModel(CKTBModel *model, CKTBSubModelInfo *info);
void fireAfterGetSubModel(CKTBModel *model, IKTBModel *subModel, CKTBSubModelInfo *info);
// "Field" or "Nested.Field" (the part after the first dot is one name); owner and context
// fill the error texts.
CKTBFieldSchema *findForeignKeyFieldSchema(CKTBTableSchema *schema, const QString &path, const QString &owner,
                                           const QString &context);
bool givesProperty(const KTBSubModelFieldInfo *info, const QString &name);
// Empties the rules; with stripMacros also the custom macros, the row references, the key-value
// macro's field names and the friend tables.
void stripTableSchema(CKTBTableSchema *schema, bool stripMacros);
