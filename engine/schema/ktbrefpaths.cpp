// Resolution of the table part of a reference code: database and table names, "~" foreign-key
// steps, nested tables and the unique chain of master tables; and the key-value macro friend
// tables that rest on it.
#include "ki18n.h"
#include "kconvert.h"
#include "ktbdatabase.h"
#include "ktbdefinitionlists.h"
#include "ktbexception.h"
#include "ktbfieldschema.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbnestedtableschema.h"
#include "ktbrefchecks.h"
#include "ktbschemalists.h"
#include "ktbsymbolrefs.h"
#include "ktbtableschema.h"
#include <memory>

namespace {
constexpr const char *kFriendTableInvalid = "Shared key macro table[%s] invalid";
constexpr const char *kFriendWithoutKeyMacro = "Table[%s] does not define key macro";
constexpr int kFriendTableInvalidCode = 5053;
constexpr int kFriendWithoutKeyMacroCode = 5054;

// One walk of resolvePath: the reference being built, what it is called in messages, and the
// first error met.
struct PathWalk {
    CKTBTableSchema *self;
    CKTBRefInfo *ref;
    QString code;     // the reference's own name, "" for a bare table reference
    QString fullCode; // the text messages name
    // When set, a table that has code as a field or record-level macro must be reached over links;
    // when clear, finding the table is enough. Only tableStep reads it.
    bool flag;
    QString &errorText;
    int32_t &errorCode;
    bool stopped = false; // a master that cannot be found ends the walk without an error

    CKTBTableSchema *target() const { return ref->schema(); }

    bool fail(const char *message, int32_t code, const QString &text)
    {
        // The first error wins, so a later and more general failure cannot hide the precise cause.
        // The result is false in either case, which lets callers return the call directly.
        if (errorText.isEmpty()) {
            errorText = format(getKTBi18nStr(message), text, QStringLiteral("%s"));
            errorCode = code;
        }
        return false;
    }
    bool invalid() { return fail(KTBMsg::ReferencePathInvalid, KTBCode::ReferencePathInvalid, fullCode); }
    bool notUnique() { return fail(KTBMsg::ReferencePathNotUnique, KTBCode::ReferencePathNotUnique, fullCode); }

    QString databaseName(CKTBDatabase *database) const
    {
        // The walk's own database is passed to the table lookup as an empty name, the same as no
        // database.
        return !database || database == self->owner()->database() ? QString() : database->name();
    }

    static CKTBTableSchema *nestedSchemaOf(CKTBTableSchema *schema, const QString &name)
    {
        // A field of any other kind yields null, so a step that names an ordinary field is not
        // taken for a nested table.
        CKTBFieldSchema *field = schema ? schema->fieldSchemaList()->findField(name) : nullptr;
        return field && field->fieldKind() == fkNestedTable ? field->nestedTableSchema() : nullptr;
    }

    static bool namesSchema(CKTBTableSchema *schema, const QString &text)
    {
        if (text.compare(schema->fullName(), Qt::CaseInsensitive) == 0 ||
            text.compare(schema->name(), Qt::CaseInsensitive) == 0)
            return true;
        // Aliases are compared only when one is set; otherwise an empty step would match every
        // table without an alias.
        return !schema->aliasName().isEmpty() && (text.compare(schema->fullAliasName(), Qt::CaseInsensitive) == 0 ||
                                                  text.compare(schema->aliasName(), Qt::CaseInsensitive) == 0);
    }

    // The table holding the nested owner field of schema, when schema is a nested table schema.
    static CKTBTableSchema *holdingSchemaOf(CKTBTableSchema *schema)
    {
        CKTBFieldSchema *ownerField = schema->ownerFieldSchemaObject();
        return ownerField ? ownerField->tableSchemaObject() : nullptr;
    }

    bool foreignKeyStep(const QString &step)
    {
        // The leading "~" is dropped and spaces after it are tolerated, so "~ Customer" looks up
        // the field "Customer".
        const QString name = step.mid(1).trimmed();
        CKTBFieldSchema *key = target()->fieldSchemaList()->findField(name);
        if (!key || key->fieldKind() != fkForeignKey)
            return fail(KTBMsg::NotForeignKeyField, KTBCode::NotForeignKeyField, name);
        ref->addStep(key);
        CKTBTableSchema *master = key->masterTableSchema();
        if (!master) {
            CKTBTableSchema *owner = key->tableSchemaObject();
            CKTBTableSchemaOwner *tableOwner = owner ? owner->owner() : nullptr;
            // The key may not be linked to its master schema yet. The master is then looked up by
            // the table name the key declares, through the owner of the key's table.
            auto *foreign = dynamic_cast<CKTBForeignKeyFieldSchema *>(key);
            if (tableOwner && foreign)
                master = tableOwner->findTableSchema(QString(), foreign->masterTableName().trimmed());
        }
        if (!master) {
            // Left without a target: the caller sees a reference that reaches nothing.
            ref->setSchema(nullptr);
            // No error text is set here, so this flag is what makes resolvePath report failure;
            // resolveRefInfo supplies a general message when it has to raise.
            stopped = true;
            return false;
        }
        ref->setSchema(master);
        return true;
    }

    // Counts the direct links from detail to master and records the step: null for the link
    // through a nested table's owner field, the key itself for a foreign key.
    void appendLink(CKTBTableSchema *detail, CKTBTableSchema *master, int &links)
    {
        if (CKTBFieldSchema *ownerField = detail->ownerFieldSchemaObject())
            if (ownerField->tableSchemaObject() == master) {
                ++links;
                ref->addStep(nullptr);
            }
        for (CKTBFieldSchema *key : detail->foreignKeyFields())
            if (key->masterTableSchema() == master) {
                // Further keys are counted but not added as steps. Two keys to the same master
                // give 2, which uniquePath rejects.
                if (++links == 1)
                    ref->addStep(key);
            }
    }

    // The one chain of direct master-detail links from the current target up to to.
    bool uniquePath(CKTBTableSchema *to)
    {
        CKTBTableSchema *from = target();
        CKTBTableSchemaList *masters = from ? from->masterTableSchemaList() : nullptr;
        // The position also bounds the scan below, which looks only at masters listed before the
        // destination.
        const int at = masters ? masters->indexOf(static_cast<IKTBTableSchema *>(to)) : -1;
        if (to == from || at < 0)
            return invalid();
        // The chain collects the masters that themselves lead to the destination. If Line lists
        // Order and then Customer as masters, and Order has Customer as a master, walking to
        // Customer gives Line, Order, Customer.
        std::vector<CKTBTableSchema *> chain{from};
        for (int i = 0; i < at; ++i) {
            CKTBTableSchema *member = masters->schemaAt(i);
            CKTBTableSchemaList *memberMasters = member ? member->masterTableSchemaList() : nullptr;
            if (memberMasters && memberMasters->indexOf(static_cast<IKTBTableSchema *>(to)) >= 0)
                chain.push_back(member);
        }
        chain.push_back(to);
        const size_t n = chain.size();
        for (size_t i = 0; i + 1 < n; ++i) {
            // Neighbours in the chain must be linked directly. Two unrelated masters that both
            // lead to the destination fail here, because the first is no detail of the second.
            if (!chain[i]->isDirectDetailOf(chain[i + 1]))
                return notUnique();
            // A link that skips a member is a second way up: if Line also referred to Customer
            // directly, the path would be ambiguous.
            for (size_t j = i + 2; j < n; ++j)
                if (chain[i]->isDirectDetailOf(chain[j]))
                    return notUnique();
        }
        // The tests above only show that a link exists. This pass requires exactly one per pair
        // and adds the steps, so nothing is added for a chain already rejected.
        for (size_t i = 0; i + 1 < n; ++i) {
            int links = 0;
            appendLink(chain[i], chain[i + 1], links);
            if (links != 1)
                return notUnique();
        }
        ref->setSchema(to);
        return true;
    }

    bool tableStep(const QString &step, CKTBDatabase *database)
    {
        CKTBTableSchema *current = target();
        CKTBTableSchema *found = nullptr;
        // Inside the own database the holder of a nested table is tried before the general lookup,
        // so naming it always gives the single upward step.
        if (!database || database == self->owner()->database()) {
            CKTBTableSchema *holder = holdingSchemaOf(current);
            if (holder && namesSchema(holder, step)) {
                ref->addStep(nullptr);
                ref->setSchema(holder);
                return true;
            }
        }
        found = self->owner()->findTableSchema(databaseName(database), step);
        if (found) {
            // Without need of a single row the table is referred to directly, and earlier steps
            // are dropped because the position no longer matters.
            if (!flag || !isFieldOrRecordMacro(found, code)) {
                ref->clearSteps();
                ref->setSchema(found);
                return true;
            }
            // A property table needs no chain of links; one null step marks the way to it.
            if (found->tableKind() == tkPropTable) {
                ref->clearSteps();
                ref->addStep(nullptr);
                ref->setSchema(found);
                return true;
            }
            return uniquePath(found);
        }
        // Here the table lookup has already failed, so a name found as a table wins over a
        // foreign-key step. severalSteps tests for "~" first within its loop.
        if (step.startsWith(QLatin1Char('~')))
            return foreignKeyStep(step);
        if (CKTBTableSchema *nested = nestedSchemaOf(current, step)) {
            // A nested table can be named from its holder for itself, but not to reach one of its
            // fields or record-level macros; that case ends as an invalid path.
            if (!isFieldOrRecordMacro(nested, code)) {
                ref->setSchema(nested);
                return true;
            }
        }
        return invalid();
    }

    bool severalSteps(QStringList steps, CKTBDatabase *database)
    {
        // A path may start at a property table. With a property table Settings,
        // "Settings.~Currency" stores a null step and then the key Currency, which refTableKind
        // reports as route 6 when the master is a normal table.
        if (CKTBTableSchema *first = self->owner()->findTableSchema(databaseName(database), steps.first())) {
            if (first->tableKind() == tkPropTable) {
                ref->addStep(nullptr);
                ref->setSchema(first);
                steps.removeFirst();
            }
        }
        for (int i = 0; i < steps.size(); ++i) {
            const QString &step = steps[i];
            CKTBTableSchema *current = target();
            // Nothing may follow a step into a nested table. The test on i still lets a walk that
            // begins in a nested table take its first step.
            if (current->tableKind() == tkNestedTable && i > 0)
                return invalid();
            bool ok = false;
            if (step.startsWith(QLatin1Char('~'))) {
                ok = foreignKeyStep(step);
            } else if (CKTBTableSchema *nested = nestedSchemaOf(current, step)) {
                if (isFieldOrRecordMacro(nested, code))
                    return invalid();
                ref->setSchema(nested);
                ok = true;
            } else if (CKTBTableSchema *table = self->owner()->findTableSchema(databaseName(database), step)) {
                // Unlike a lone table name, a table inside a longer path must be linked to the
                // current one by a unique chain, whatever flag says.
                ok = uniquePath(table);
            } else {
                return invalid();
            }
            if (!ok)
                return false;
        }
        return true;
    }

    bool run(const QString &text)
    {
        CKTBTableSchemaOwner *owner = self->owner();
        if (!owner)
            return invalid();
        if (!text.contains(QLatin1Char('.'))) {
            const QString step = text.trimmed();
            // The reference already points at the own table, so its own name needs no step.
            if (owner->isOwnName(step))
                return true;
            return tableStep(step, owner->database());
        }
        QStringList steps = CKTBTableSchema::splitPath(text);
        CKTBDatabase *database = owner->database();
        // The first part is consumed as a database only if one has that name. For
        // "Main.Orders.~Customer" with a database Main, "Orders" and "~Customer" remain.
        if (CKTBDatabase *named = owner->findDatabase(steps.first())) {
            steps.removeFirst();
            database = named;
        }
        // The own table's name is redundant only in its own database; in another one the same name
        // means a different table. If this schema is Orders, the example is left with "~Customer"
        // alone.
        if (database == owner->database() && !steps.isEmpty() && owner->isOwnName(steps.first()))
            steps.removeFirst();
        if (steps.isEmpty())
            return true;
        if (steps.size() == 1)
            return tableStep(steps.first(), database);
        return severalSteps(steps, database);
    }
};
} // namespace

bool CKTBTableSchema::resolvePath(const QString &text, CKTBRefInfo *ref, bool flag, QString &errorText,
                                  int32_t &errorCode)
{
    errorText.clear();
    errorCode = -1;
    // The walk starts from this schema without steps, so whatever path the reference held before
    // is lost, even if the walk fails.
    ref->clearSteps();
    ref->setSchema(this);
    auto *named = dynamic_cast<CKTBRefVarInfo *>(ref);
    const QString code = named ? named->name() : QString();
    // Messages name the whole reference: path "Orders" with name "Amount" is reported as
    // "Orders.Amount".
    const QString fullCode = code.isEmpty() ? text : text + QLatin1Char('.') + code;
    PathWalk walk{this, ref, code, fullCode, flag, errorText, errorCode};
    const bool ok = walk.run(text);
    // The stopped test is needed because a walk that ends at an unknown master leaves the error
    // text empty.
    return ok && errorText.isEmpty() && !walk.stopped;
}

CKTBRefVarInfoEx *CKTBTableSchema::createRefInfo(const QString &code)
{
    std::unique_ptr<CKTBRefVarInfoEx> ref(new CKTBRefVarInfoEx(code));
    // Without a name there is nothing to refer to, so the result is null, as it is for a path that
    // does not resolve. The error text is dropped in that case; the caller owns a non-null result.
    if (ref->name().isEmpty())
        return nullptr;
    ref->setSchema(this);
    if (ref->pathText().isEmpty())
        return ref.release();
    QString errorText;
    int32_t errorCode = -1;
    if (!resolvePath(ref->pathText(), ref.get(), true, errorText, errorCode))
        return nullptr;
    return ref.release();
}

CKTBRefInfo *CKTBTableSchema::resolveRefInfo(const QString &text, bool flag, bool raise)
{
    // This reference has no name, so the walk's field and macro tests get an empty code, and
    // messages show the path alone.
    std::unique_ptr<CKTBRefVarInfo> ref(new CKTBRefVarInfo);
    QString errorText;
    int32_t errorCode = -1;
    if (resolvePath(text, ref.get(), flag, errorText, errorCode))
        return ref.release();
    if (raise) {
        // A master that cannot be found leaves no error text of its own.
        if (errorText.isEmpty()) {
            errorText = format(getKTBi18nStr(KTBMsg::ReferencePathInvalid), text, QStringLiteral("%s"));
            errorCode = KTBCode::ReferencePathInvalid;
        }
        ktbTableSchemaError(errorText, this, errorCode);
    }
    return nullptr;
}

void CKTBTableSchema::clearFriendTables()
{
    if (!m_friendTables)
        return;
    for (CKTBRefInfo *ref : *m_friendTables)
        delete ref;
    delete m_friendTables;
    // Resetting the pointer allows repeated calls and makes friendTableSchemas return an empty
    // list.
    m_friendTables = nullptr;
}

void CKTBTableSchema::buildFriendTables()
{
    clearFriendTables();
    if (m_keyValueMacroFriendTableNames.isEmpty())
        return;
    m_friendTables = new std::vector<CKTBRefInfo *>();
    try {
        // Splitting respects brackets, so a semicolon inside a bracketed name does not end the
        // entry.
        for (const QString &entry : splitOutsideBrackets(m_keyValueMacroFriendTableNames, QLatin1Char(';'))) {
            const QString name = entry.trimmed();
            std::unique_ptr<CKTBRefVarInfo> ref(new CKTBRefVarInfo);
            QString errorText;
            int32_t errorCode = -1;
            // A blank entry and the schema itself are refused in the same way as a path that does
            // not resolve.
            if (name.isEmpty() || !resolvePath(name, ref.get(), false, errorText, errorCode) || !ref->schema() ||
                ref->schema() == this)
                ktbTableSchemaErrorFmt(getKTBi18nStr(kFriendTableInvalid), name, this, kFriendTableInvalidCode);
            CKTBTableSchema *table = ref->schema();
            CKTBKeyValueMacroSchema *macro = table->keyValueMacroSchema();
            if (!macro || macro->codeFieldName().trimmed().isEmpty())
                ktbTableSchemaErrorFmt(getKTBi18nStr(kFriendWithoutKeyMacro), table->fullName(), this,
                                       kFriendWithoutKeyMacroCode);
            // Ownership passes to the list only after both checks; until then the unique_ptr frees
            // the reference on an error.
            m_friendTables->push_back(ref.release());
            m_referencedTables.insert(table);
        }
    } catch (...) {
        // The entries collected so far are discarded, so a failed build leaves no partial friend
        // list behind.
        clearFriendTables();
        throw;
    }
}

std::vector<CKTBTableSchema *> CKTBTableSchema::friendTableSchemas()
{
    // The vector is a fresh copy, but the schemas in it are not owned by the caller.
    std::vector<CKTBTableSchema *> schemas;
    if (m_friendTables)
        for (CKTBRefInfo *ref : *m_friendTables)
            schemas.push_back(ref->schema());
    return schemas;
}
