/*
 * Moves field values out of records into two other forms: arrays of encoded key entries, and the
 * data values an expression evaluates. A key array holds one pointer per key part and no type
 * information, so encoding, printing and freeing each work out the entry type from the same key,
 * which must be passed unchanged. The rest finds records by key text, through an index file where
 * there is one, classifies references, creates parsers, and binds fields, macros and variables to
 * expression values, with null and invalid states carried over.
 */
#include "ktbkeyvalues.h"
#include "kconvert.h"
#include "ktbconditionparser.h"
#include "ktbcontext.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbindexfiles.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbparserfactory.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include "kxpinterfaces.h"
#include "ki18n.h"
#include "ktbmacros.h"
#include "ktbvariables.h"
#include <QMutexLocker>
#include <cstring>

namespace {
// Booleans are stored in the entry pointer itself, without an allocation. False is 1 rather than 0
// so that it differs from a null entry; neither value may be dereferenced or deleted.
constexpr quintptr kFalseEntry = 1;
constexpr quintptr kTrueEntry = 2;

// The record a key reference reads from: a reference into the source's own table needs no
// resolution; others go through the owner's reference resolution.
CKTBRecord *keyRecordOf(CKTBRecord *record, CKTBRefInfo *ref)
{
    if (!record)
        return nullptr;
    if (ref->stepCount() == 0 && (!ref->schema() || ref->schema() == record->tableSchema()))
        return record;
    return record->resolveRecord(ref);
}

CKTBRecord *keyRecordOf(CKTBTable *table, CKTBRefInfo *ref)
{
    return table ? table->resolveRecord(ref) : nullptr;
}

// A null result stands for a missing record, an invalid or null field, an empty text or an empty
// blob alike; the key cannot tell them apart afterwards. The type allocated in each case must
// match the one freeKeyValues deletes and keyValuesText reads.
void *encodeEntry(CKTBRecord *record, CKTBFieldSchema *fs)
{
    if (!record || !fs || record->isInvalid(fs) || record->isFieldNull(fs))
        return nullptr;
    const KTBDataType type = static_cast<KTBDataType>(fs->dataType());
    switch (dataTypeCategory(type)) {
    case dcInteger:
        return new int32_t(record->fieldAsInteger(fs));
    case dcFloat:
    case dcDateTime:
        return new double(record->fieldAsFloat(fs));
    case dcText: {
        const QString text = record->fieldAsString(fs);
        return text.isEmpty() ? nullptr : new QString(text);
    }
    case dcBoolean:
        return reinterpret_cast<void *>(record->fieldAsBoolean(fs) ? kTrueEntry : kFalseEntry);
    case dcInt64:
        if (type == dtUInt64)
            return new uint64_t(record->fieldAsUInt64(fs));
        return new int64_t(record->fieldAsInt64(fs));
    case dcBlob: {
        const QByteArray bytes = record->fieldAsByteArray(fs);
        return bytes.isEmpty() ? nullptr : new QByteArray(bytes);
    }
    case dcGUID:
        return new GUID(record->fieldAsGUID(fs));
    default:
        return nullptr;
    }
}

template <class Source>
KTBKeyValues encodeFrom(Source *source, const std::vector<CKTBRefParamInfo *> &key)
{
    const size_t n = key.size();
    // Zeroed memory lets freeKeyValues run on a half-filled array, as entries not reached yet read
    // as null. An empty key still asks for one slot, because calloc may return null for a size of
    // zero.
    KTBKeyValues values = static_cast<KTBKeyValues>(calloc(n ? n : 1, sizeof(void *)));
    try {
        for (size_t i = 0; i < n; ++i) {
            CKTBRefParamInfo *ref = key[i];
            // A part without a field keeps its null slot, so that values[i] still belongs to
            // key[i].
            if (!ref || !ref->fieldSchema())
                continue;
            values[i] = encodeEntry(keyRecordOf(source, ref), ref->fieldSchema());
        }
    } catch (...) {
        // Resolving a reference or reading a field can throw midway; the entries encoded so far
        // are released with the array before the error goes on.
        freeKeyValues(key, values);
        throw;
    }
    return values;
}

KTBDataCategory categoryOf(CKTBRefParamInfo *ref)
{
    // A part without a field gets dcNone, which leads the switches on this category to their
    // default branch.
    return ref && ref->fieldSchema() ? dataTypeCategory(static_cast<KTBDataType>(ref->fieldSchema()->dataType()))
                                     : dcNone;
}

bool isProviderValueType(uint8_t type) { return type >= 30 && type <= 38; }
} // namespace

KTBKeyValues encodeRecordKeyValues(CKTBRecord *record, const std::vector<CKTBRefParamInfo *> &key)
{
    return encodeFrom(record, key);
}

KTBKeyValues encodeRecordKeyValues(CKTBTable *table, const std::vector<CKTBRefParamInfo *> &key)
{
    return encodeFrom(table, key);
}

// Needs the key the array was encoded with: the field's data type decides which delete is used,
// and the key's size how many slots are read. The entries come from new and the array from calloc,
// hence the two ways of release.
void freeKeyValues(const std::vector<CKTBRefParamInfo *> &key, KTBKeyValues values)
{
    if (!values)
        return;
    for (size_t i = 0; i < key.size(); ++i) {
        void *entry = values[i];
        if (!entry)
            continue;
        const KTBDataType type =
            key[i] && key[i]->fieldSchema() ? static_cast<KTBDataType>(key[i]->fieldSchema()->dataType()) : dtString;
        switch (categoryOf(key[i])) {
        case dcInteger: delete static_cast<int32_t *>(entry); break;
        case dcFloat:
        case dcDateTime: delete static_cast<double *>(entry); break;
        case dcText: delete static_cast<QString *>(entry); break;
        case dcInt64:
            if (type == dtUInt64)
                delete static_cast<uint64_t *>(entry);
            else
                delete static_cast<int64_t *>(entry);
            break;
        case dcBlob: delete static_cast<QByteArray *>(entry); break;
        case dcGUID: delete static_cast<GUID *>(entry); break;
        default: break; // Booleans own nothing
        }
    }
    free(values);
}

// Null entries add no text but keep their separator, so the parts stay in place: an integer 7, a
// null and a true Boolean give "7||1". A null array gives the separators alone.
QString keyValuesText(const std::vector<CKTBRefParamInfo *> &key, KTBKeyValues values)
{
    QString text;
    for (size_t i = 0; i < key.size(); ++i) {
        if (i > 0)
            text += QLatin1Char('|');
        void *entry = values ? values[i] : nullptr;
        if (!entry)
            continue;
        // The field schema needs no test here, because encoding leaves the entry null for a part
        // without one.
        const KTBDataType type = static_cast<KTBDataType>(key[i]->fieldSchema()->dataType());
        switch (categoryOf(key[i])) {
        case dcInteger: text += QString::number(*static_cast<int32_t *>(entry)); break;
        case dcFloat:
        case dcDateTime: text += floatToStr(*static_cast<double *>(entry)); break;
        case dcText: text += *static_cast<QString *>(entry); break;
        case dcBoolean: text += reinterpret_cast<quintptr>(entry) == kTrueEntry ? QLatin1Char('1') : QLatin1Char('0'); break;
        case dcInt64:
            if (type == dtInt64)
                text += QString::number(*static_cast<int64_t *>(entry));
            else
                text += QString::number(*static_cast<uint64_t *>(entry));
            break;
        case dcBlob: text += QString::fromLatin1(*static_cast<QByteArray *>(entry)); break;
        case dcGUID: text += GUIDToStr(*static_cast<GUID *>(entry)); break;
        default: break;
        }
    }
    return text;
}

// An empty list counts as all fields. A null reference fails the cast and makes the answer false.
bool allFieldReferences(const std::vector<CKTBRefInfo *> &references)
{
    for (CKTBRefInfo *ref : references) {
        CKTBRefVarInfo *var = dynamic_cast<CKTBRefVarInfo *>(ref);
        if (!var || var->kind() != rkField)
            return false;
    }
    return true;
}

bool isStoredFieldKind(CKTBFieldSchema *field)
{
    // A range test on the enumeration: it depends on the order of the field kinds, and a kind
    // placed between these two would count as stored.
    return field && field->fieldKind() >= fkPrimaryKey && field->fieldKind() <= fkEnum;
}

// Stricter than allFieldReferences: each reference must also lead to a field schema of a stored
// kind. An empty list again gives true.
bool allStoredFieldReferences(const std::vector<CKTBRefInfo *> &references)
{
    for (CKTBRefInfo *ref : references) {
        CKTBRefFieldInfo *field = dynamic_cast<CKTBRefFieldInfo *>(ref);
        if (!field || field->kind() != rkField || !isStoredFieldKind(field->fieldSchema()))
            return false;
    }
    return true;
}

CKTBConditionParser *createTableConditionParser(CKTBTable *table, const QString &text, bool allowFolding,
                                                bool foldConstants)
{
    return CKTBParserFactory::createConditionParser(text, allowFolding, foldConstants, table);
}

CKTBParser *createTableExprParser(CKTBTable *table, const QString &text, bool allowFolding, bool foldConstants,
                                  bool)
{
    return CKTBParserFactory::createTableParser(text, allowFolding, foldConstants, table);
}

CKTBParser *createRecordExprParser(CKTBRecord *record, const QString &text, bool allowFolding, bool foldConstants)
{
    return CKTBParserFactory::createRecordExprParser(text, allowFolding, foldConstants, record);
}

CKTBIndexFile *indexFileOfField(CKTBTable *table, int32_t fieldIndex)
{
    CKTBIndexFiles *files = table ? table->indexFileList() : nullptr;
    return files ? files->find(fieldIndex) : nullptr;
}

// Works through the primary key's index file only, with no scan to fall back on. Null therefore
// means either that no record matches or that the table, its primary key or the index file is
// absent.
CKTBRecord *findRecordByKeyText(CKTBTable *table, const QString &keyText)
{
    CKTBFieldSchema *pk = table && table->schema() ? table->schema()->primaryKeyFieldSchema() : nullptr;
    CKTBIndexFile *file = pk ? indexFileOfField(table, pk->index()) : nullptr;
    if (!file)
        return nullptr;
    std::vector<CKTBRecord *> found;
    file->collectRecords(QVariant(keyText), found);
    return found.empty() ? nullptr : found.front();
}

CKTBRecord *ktbFindKeyValueRecord(CKTBTable *table, CKTBFieldSchema *codeField, const QString &code)
{
    if (!table || !codeField)
        return nullptr;
    // Only the code searched for is trimmed: " AB " looks for "AB", while stored values are
    // compared as they are.
    const QString key = code.trimmed();
    if (CKTBIndexFile *file = indexFileOfField(table, codeField->index())) {
        std::vector<CKTBRecord *> found;
        file->collectRecords(QVariant(key), found);
        // An index file's answer is final; the scan below serves only tables that have none for
        // this field.
        return found.empty() ? nullptr : found.front();
    }
    // The code field is case-insensitive and unique once its schema compiled.
    for (int32_t i = 0; i < table->recordCount(); ++i) {
        CKTBRecord *record = table->recordAt(i);
        if (!record->isFieldNull(codeField) &&
            record->fieldAsString(codeField).compare(key, Qt::CaseInsensitive) == 0)
            return record;
    }
    return nullptr;
}

// The value is read through the field's record, and the field's own data type picks the setter;
// recordFieldToExprValue goes by the type of the target instead. Without a field, record or schema
// the target keeps what it held before.
void fieldToExprValue(CKTBField *field, IKXPData *value)
{
    if (!field || !value)
        return;
    CKTBRecord *record = field->ownerRecord();
    CKTBFieldSchema *fs = field->schema();
    if (!record || !fs)
        return;
    // Invalid is tested before null, so a field that is both arrives as invalid.
    if (record->isInvalid(fs)) {
        value->setIsInvalid(true);
        return;
    }
    if (record->isFieldNull(fs)) {
        value->setIsNull(true);
        return;
    }
    const KTBDataType type = static_cast<KTBDataType>(fs->dataType());
    switch (dataTypeCategory(type)) {
    case dcInteger: value->setAsInteger(record->fieldAsInteger(fs)); break;
    case dcFloat:
    case dcDateTime: value->setAsFloat(record->fieldAsFloat(fs)); break;
    case dcText: value->setAsString(record->fieldAsString(fs)); break;
    case dcBoolean: value->setAsBoolean(record->fieldAsBoolean(fs)); break;
    case dcInt64:
        if (type == dtUInt64)
            value->setAsUInt64(record->fieldAsUInt64(fs));
        else
            value->setAsInt64(record->fieldAsInt64(fs));
        break;
    case dcBlob: value->setAsVariant(record->fieldAsVariant(fs)); break;
    case dcGUID: value->setAsGUID(record->fieldAsGUID(fs)); break;
    default: break;
    }
}

// The type the target already has decides what it receives: a provider type gets the field object
// itself, other types get the field's value converted by the record's matching accessor. A missing
// record or field gives a null interface in the first case and a null value in the second.
void recordFieldToExprValue(IKXPData *value, CKTBRecord *record, CKTBFieldSchema *fieldSchema)
{
    if (!value)
        return;
    const uint8_t type = value->dataType();
    // Null and invalid states are not looked at on this path, since the receiver gets the field
    // object and can ask it.
    if (isProviderValueType(type)) {
        if (!record || !fieldSchema) {
            value->setAsInterface(nullptr);
            return;
        }
        CKTBTable *table = record->ownerTable();
        CKTBField *field = nullptr;
        if (CKTBProviderObjectList *own = ktbThreadProviderHold()) {
            // A thread of a refresh: no parser is built meanwhile, and the record guards the
            // creation of its field objects itself.
            field = record->fieldAt(fieldSchema->index());
            own->append(static_cast<IKTBProvider *>(field));
        } else {
            // Field lookup and registration with the context happen under one hold of the table's
            // mutex, which ends with this block. QMutexLocker accepts a null mutex, so a record
            // without a table goes on unlocked.
            QMutexLocker lock(table ? table->mutex() : nullptr);
            field = record->fieldAt(fieldSchema->index());
            CKTBContext *context = table ? table->context() : nullptr;
            if (field && context && context->tempProviders())
                context->tempProviders()->add(static_cast<IKTBProvider *>(field));
        }
        // The inner cast must come first: it moves the pointer to the provider part of the field,
        // and reinterpret_cast then keeps that address. Reinterpreting the field pointer directly
        // could hand out a wrong address.
        value->setAsInterface(field ? reinterpret_cast<IUnknown *>(static_cast<IKTBProvider *>(field)) : nullptr);
        return;
    }
    if (!record || !fieldSchema) {
        value->setIsNull(true);
        return;
    }
    // The state is set in both cases, not only when invalid, so a value used again for another
    // record does not depend on its earlier mark.
    value->setIsInvalid(record->isInvalid(fieldSchema));
    if (value->isInvalid())
        return;
    const bool null = record->isFieldNull(fieldSchema);
    if (!null) {
        switch (type) {
        // An integer value takes no floating setter; it is given its field's value as it is.
        case 10: value->setAsVariant(record->fieldAsVariant(fieldSchema)); break;
        case 11:
        case 14: value->setAsFloat(record->fieldAsFloat(fieldSchema)); break;
        case 12: value->setAsString(record->fieldAsString(fieldSchema)); break;
        case 13: value->setAsBoolean(record->fieldAsBoolean(fieldSchema)); break;
        case 17: value->setAsInt64(record->fieldAsInt64(fieldSchema)); break;
        case 19: value->setAsGUID(record->fieldAsGUID(fieldSchema)); break;
        case 70: value->setAsUInt64(record->fieldAsUInt64(fieldSchema)); break;
        default: break;
        }
    }
    // Comes after the setters and runs for null fields too, which skip the switch and get their
    // state here alone.
    value->setIsNull(null);
}

// ---------------------------------------------------------------------------------------------
// Macro and variable references of an evaluation

namespace {
constexpr const char *kVariableNotDefined = "Variable [%s] is not defined";

// The illegal state is tested before null and is passed on as invalid; the value itself is read
// only when neither holds.
void copyProviderValue(IKXPData *value, IKTBProvider *provider)
{
    if (provider->isIllegal()) {
        value->setIsInvalid(true);
        return;
    }
    if (provider->isNull()) {
        value->setIsNull(true);
        return;
    }
    value->setAsVariant(provider->asVariant());
}

// Copies by the nature of the source: lists by content, objects by interface pointer, arrays by
// assign, anything else through a variant. Null is tested before invalid here, so a source that is
// both arrives as null.
void copyData(IKXPData *target, IKXPData *source)
{
    if (!source || source->isNull()) {
        target->setIsNull(true);
        return;
    }
    if (source->isInvalid()) {
        target->setIsInvalid(true);
        return;
    }
    if (source->isList()) {
        void *from = nullptr, *to = nullptr;
        source->QueryInterface(IID_IKXPListData, &from);
        target->QueryInterface(IID_IKXPListData, &to);
        // Contents are copied only when both sides offer the list interface; otherwise the source
        // goes on to the branches below. The target is cleared first, so its old items are
        // replaced and not extended.
        if (from && to) {
            auto *list = static_cast<IKXPListData *>(to);
            list->clear();
            auto *items = static_cast<IKXPListData *>(from);
            list->copyFrom(items, 0, items->count());
        }
        // Each successful query added a reference, which is given back whether or not the copy
        // took place, so this must stay ahead of the return.
        if (from)
            static_cast<IKXPListData *>(from)->Release();
        if (to)
            static_cast<IKXPListData *>(to)->Release();
        if (from && to)
            return;
    }
    const uint8_t type = source->dataType();
    if (source->isInterface() || (type >= edtModel && type <= edtView)) {
        IUnknown *object = source->asInterface();
        target->setAsInterface(object);
        // Gives back the reference that asInterface returned, after the target has been handed the
        // object.
        if (object)
            object->Release();
        return;
    }
    // Arrays are shared by the values assigned from one another.
    if (type >= edtDatabaseDynArray && type <= edtRecordDynArray) {
        target->assign(source);
        return;
    }
    target->setAsVariant(source->asVariant());
}
} // namespace

// The target's type picks the form: a provider type receives the macro object, a list type the
// macro's own list object rather than a copy, and other types the macro's current value. Without a
// context no macro is bound, which ends like a macro not found: a null interface for the first
// two, a null value for the rest.
void bindMacroReference(CKTBContext *context, IKXPData *value, CKTBRefInfo *ref, CKTBRecord *record, CKTBTable *table)
{
    if (!value)
        return;
    CKTBMacro *macro = context ? ktbBindMacro(context, record, table, ref) : nullptr;
    const uint8_t type = value->dataType();
    if (!macro) {
        if (isProviderType(type) || isProviderListType(type))
            value->setAsInterface(nullptr);
        else
            value->setIsNull(true);
        return;
    }
    auto *provider = static_cast<IKTBProvider *>(macro);
    if (isProviderType(type)) {
        value->setAsInterface(reinterpret_cast<IUnknown *>(provider));
        return;
    }
    if (isProviderListType(type)) {
        CKTBTableMacroListData *list = macro->listValue();
        value->setAsInterface(list ? static_cast<IUnknown *>(static_cast<IKXPListData *>(list)) : nullptr);
        return;
    }
    copyProviderValue(value, provider);
}

void variableToExprValue(CKTBContext *context, IKXPData *value, CKTBRefVarInfo *ref)
{
    if (!value || !ref)
        return;
    // The cast is unchecked, so callers must pass a reference that really is a
    // CKTBRefVariableInfo.
    auto *variableRef = static_cast<CKTBRefVariableInfo *>(ref);
    CKTBVariableRegister *variables = context ? context->variableRegister : nullptr;
    CKTBVariable *variable = variables ? variables->find(variableRef->name()) : nullptr;
    // An unknown variable, or a missing context or register, raises an error, where an unbound
    // macro just gives null. The lines below use the variable untested and rely on the error to
    // leave the function.
    if (!variable)
        ktbErrorFmt(getKTBi18nStr(kVariableNotDefined), variableRef->name(), KTBCode::Unnumbered);
    IKXPData *held = variable->valueObj();
    const QString fieldPart = variableRef->fieldPart();
    // A reference to the variable alone takes over whatever it holds, lists and objects included.
    if (fieldPart.isEmpty()) {
        copyData(value, held);
        return;
    }
    // A record variable: the named field of the record it holds.
    CKTBRecord *record = nullptr;
    if (held && !held->isNull()) {
        if (IUnknown *object = held->asInterface()) {
            // An object that is no record gives null here, and the reference then evaluates like
            // one to an empty variable.
            record = dynamic_cast<CKTBRecord *>(object);
            object->Release(); // the variable keeps the record
        }
    }
    // The field is looked up by name at each evaluation, in the schema of the record held now, so
    // the variable may hold records of different tables over time.
    CKTBFieldSchema *fs = nullptr;
    if (record && record->tableSchema())
        fs = record->tableSchema()->fieldSchemaList()->findField(fieldPart);
    // A null record or an unknown field name is left to this call, which turns it into a null
    // value or a null interface to suit the target.
    recordFieldToExprValue(value, record, fs);
}
