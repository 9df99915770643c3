/*
 * Keeps an ordered list of schema definitions and finds them by name or alias, ignoring case.
 * Changes to the list pass the design-period check, alter the items, drop the name index and then
 * announce the change; compile() rebuilds the index before it compiles the items. Until then
 * lookups scan the list, so they work in both states. The field collection adds the kind of the
 * item to create, position numbers that follow the list order, counted references for interface
 * callers, and dotted paths that lead through foreign keys to fields of other tables.
 */
#include "ktbdefinitionlists.h"
#include "kconvert.h"
#include "ki18n.h"
#include "ktbfieldschema.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbtableschema.h"
#include <stdexcept>
#include <vector>

namespace {
constexpr const char *kFieldNameNull = "Field name cannot be null";
constexpr const char *kRepeatedFieldName = "Repeated Field name[%s] or alias";
constexpr const char *kFieldNameIsConstant = "Field name[%s] is of same name with constant";
constexpr const char *kFieldAliasIsConstant = "Field alias[%s] is of same name with constant";
constexpr const char *kVectorSubscript = "invalid vector<T> subscript";

// Treats the kinds as one unbroken range with both ends included, so a kind numbered outside it is
// refused by insertField and changeKind.
bool isFieldKind(int32_t kind) { return kind >= fkPrimaryKey && kind <= fkNestedTable; }

// Names the upcast to the interface in one place. A null schema stays null, as the conversion of a
// null pointer does.
IKTBTableSchema *schemaInterface(CKTBTableSchema *schema) { return schema; }
} // namespace

// Null for a definition that is in no list, so callers have to allow for that.
CKTBTableSchema *CKTBSchemaDef::ownerTableSchema() const { return m_list ? m_list->tableSchemaObject() : nullptr; }

CKTBSchemaDefs::CKTBSchemaDefs(CKTBTableSchema *tableSchema) : m_items(true), m_tableSchema(tableSchema) {}

CKTBSchemaDefs::~CKTBSchemaDefs()
{
    m_items.clear();
    m_nameIndex.clear();
}

void CKTBSchemaDefs::checkModifiable()
{
    // A list without a table schema has no design period to respect and can be changed freely.
    if (m_tableSchema)
        m_tableSchema->checkDesignPeriod();
}

void CKTBSchemaDefs::nameError(int32_t reason, CKTBSchemaDef *)
{
    // Only reason 0, an index out of bounds, is reported here. Reasons 10 to 12 from
    // rebuildNameIndex pass silently unless a subclass handles them, so a plain list tolerates
    // empty and repeated names.
    if (reason == 0)
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::IndexOutOfBound), schemaInterface(m_tableSchema),
                            KTBCode::IndexOutOfBound);
}

int32_t CKTBSchemaDefs::insert(int32_t index)
{
    checkModifiable();
    // The item is created before the list is touched, so an exception during creation leaves the
    // list as it was.
    CKTBSchemaDef *item = createItem();
    // An index outside the list means append. With three items, -1, 3 and 7 all put the new one at
    // position 3 and return 3, while 1 inserts before the second item and returns 1.
    if (index < 0 || index >= m_items.count()) {
        m_items.append(item);
        index = m_items.count() - 1;
    } else {
        m_items.insert(index, item);
    }
    // The index maps names to positions, and these have just shifted. It is dropped before
    // changed(), so a lookup made from there scans the real list instead of reading stale
    // positions.
    m_nameIndex.clear();
    changed();
    return index;
}

void CKTBSchemaDefs::removeAt(int32_t index)
{
    checkModifiable();
    if (index < 0 || index >= m_items.count())
        nameError(0, nullptr);
    if (index < 0 || index >= m_items.count())
        return; // a subclass that lets reason 0 pass still must not touch the vector
    m_items.Delete(index);
    m_nameIndex.clear();
    changed();
}

void CKTBSchemaDefs::move(int32_t from, int32_t to)
{
    checkModifiable();
    const int32_t n = m_items.count();
    if (from < 0 || from >= n || to < 0 || to >= n)
        nameError(0, nullptr);
    // Moving an item onto its own place ends here too, without dropping the index or announcing a
    // change.
    if (from < 0 || from >= n || to < 0 || to >= n || from == to)
        return;
    m_items.move(from, to);
    m_nameIndex.clear();
    changed();
}

void CKTBSchemaDefs::clear()
{
    checkModifiable();
    m_items.clear();
    m_nameIndex.clear();
    changed();
}

int32_t CKTBSchemaDefs::indexOf(const QString &name)
{
    // An empty index means not built, not that there are no names; the scan below then gives the
    // answer.
    if (!m_nameIndex.isEmpty()) {
        // Callers nearly always spell a name as it was defined: that spelling is a key of its
        // own, so the case-folded copy is made only on a miss.
        const auto exact = m_nameIndex.constFind(name);
        if (exact != m_nameIndex.constEnd())
            return exact.value();
        return m_nameIndex.value(name.toLower(), -1);
    }
    // Without the index the first item whose name or alias matches wins. Empty aliases are
    // skipped, since otherwise an empty search name would match an item merely for having no
    // alias.
    const int32_t n = m_items.count();
    for (int32_t i = 0; i < n; ++i) {
        CKTBSchemaDef *item = m_items[i];
        if (item->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
        const QString alias = item->aliasName();
        if (!alias.isEmpty() && alias.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

CKTBSchemaDef *CKTBSchemaDefs::findItem(const QString &name)
{
    int32_t i = indexOf(name);
    return i >= 0 ? m_items[i] : nullptr;
}

// An unknown name becomes -1 and so is handled as an index out of bounds.
void CKTBSchemaDefs::remove(const QString &name) { removeAt(indexOf(name)); }

void CKTBSchemaDefs::rebuildNameIndex()
{
    m_nameIndex.clear();
    try {
        const int32_t n = m_items.count();
        // Each item's name and alias as defined and case-folded, folded once.
        struct Spellings {
            QString name, folded, alias, foldedAlias;
        };
        std::vector<Spellings> spellings(size_t(n > 0 ? n : 0));
        // For item 0 named Code with alias Nr and item 1 named Name, this pass stores code and nr
        // for 0 and name for 1. The second pass adds Code, Nr and Name. A search for CODE misses
        // the exact spelling, is folded to code and yields 0.
        for (int32_t i = 0; i < n; ++i) {
            CKTBSchemaDef *item = m_items[i];
            Spellings &s = spellings[size_t(i)];
            s.name = item->name();
            s.folded = s.name.toLower();
            if (s.folded.isEmpty())
                nameError(10, item);
            if (m_nameIndex.contains(s.folded))
                nameError(11, item);
            m_nameIndex.insert(s.folded, i);
            s.alias = item->aliasName();
            s.foldedAlias = s.alias.toLower();
            if (!s.foldedAlias.isEmpty()) {
                // The item's own name is already in the index, so an alias equal to it apart from
                // case is reported like a clash with another item.
                if (m_nameIndex.contains(s.foldedAlias))
                    nameError(12, item);
                m_nameIndex.insert(s.foldedAlias, i);
            }
        }
        // The defined spellings, each answering what its case-folded key answers (the last of
        // equal names wins there); a spelling that is its folded key already answers so.
        for (const Spellings &s : spellings) {
            if (!s.name.isEmpty() && s.name != s.folded)
                m_nameIndex.insert(s.name, m_nameIndex.value(s.folded, -1));
            if (!s.alias.isEmpty() && s.alias != s.foldedAlias)
                m_nameIndex.insert(s.alias, m_nameIndex.value(s.foldedAlias, -1));
        }
    } catch (...) {
        // A half-filled index would look built, and indexOf would report the names not yet entered
        // as missing. Emptying it brings back the scan.
        m_nameIndex.clear();
        throw;
    }
}

CKTBSchemaDef *CKTBSchemaDefs::items(int32_t index) const
{
    if (index < 0 || index >= m_items.count())
        throw std::out_of_range(kVectorSubscript);
    return m_items[index];
}

void CKTBSchemaDefs::compile()
{
    // Insert, remove, move and clear empty the index, so after one of them the names are checked
    // again here. This comes before the items compile, so a name error raised there stops the pass
    // before any item is compiled.
    if (m_nameIndex.isEmpty())
        rebuildNameIndex();
    const int32_t n = m_items.count();
    for (int32_t i = 0; i < n; ++i)
        m_items[i]->compile();
    afterCompile();
}

// Field-schema collection

HRESULT CKTBFieldSchemas::_QueryInterface(REFIID iid, void **out)
{
    // The cast selects the subobject of the requested interface, and the added reference belongs
    // to the caller. Other ids go to the base class.
    if (iid == IID_IKTBFieldSchemas) {
        *out = static_cast<IKTBFieldSchemas *>(this);
        AddRef();
        return S_OK;
    }
    return CKTBSchemaDefs::_QueryInterface(iid, out);
}

CKTBSchemaDef *CKTBFieldSchemas::createItem()
{
    // createItem takes no arguments, so the kind arrives through m_pendingKind, which insertField
    // sets just before the insertion.
    CKTBFieldSchema *field = createFieldSchemaOfKind(this, m_pendingKind);
    if (field)
        field->setStorageSize(field->storageSize());
    return field;
}

void CKTBFieldSchemas::renumber(int32_t from, int32_t to)
{
    // Both ends are clamped, so callers can pass a range that reaches past the list; on an empty
    // list the loop does not run.
    if (from < 0)
        from = 0;
    if (to >= m_items.count())
        to = m_items.count() - 1;
    for (int32_t i = from; i <= to; ++i)
        static_cast<CKTBFieldSchema *>(m_items[i])->setIndex(i);
}

CKTBFieldSchema *CKTBFieldSchemas::insertField(int32_t index, int32_t fieldKind)
{
    // No field schema exists for another kind; the list stays as it is.
    if (!isFieldKind(fieldKind))
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::OperationNotAllowed), schemaInterface(m_tableSchema),
                            KTBCode::OperationNotAllowed);
    m_pendingKind = fieldKind;
    int32_t at = CKTBSchemaDefs::insert(index);
    // Fields behind the new one have moved up by one, so numbering runs to the end. The returned
    // pointer is borrowed; insert() adds the reference for interface callers.
    renumber(at, m_items.count() - 1);
    return static_cast<CKTBFieldSchema *>(m_items[at]);
}

IKTBFieldSchema *CKTBFieldSchemas::add(int32_t fieldKind) { return insert(-1, fieldKind); }

IKTBFieldSchema *CKTBFieldSchemas::insert(int32_t index, int32_t fieldKind)
{
    CKTBFieldSchema *field = insertField(index, fieldKind);
    field->AddRef();
    return field;
}

void CKTBFieldSchemas::removeAt(int32_t index)
{
    CKTBSchemaDefs::removeAt(index);
    // Only the fields from the gap onwards have shifted: removing index 2 of five renumbers 2 and
    // 3.
    renumber(index, m_items.count() - 1);
}

void CKTBFieldSchemas::move(int32_t from, int32_t to)
{
    CKTBSchemaDefs::move(from, to);
    // Fields outside the two positions keep their place: a move from 4 to 1 renumbers 1 to 4.
    renumber(qMin(from, to), qMax(from, to));
}

CKTBFieldSchema *CKTBFieldSchemas::fieldAt(int32_t index) const { return static_cast<CKTBFieldSchema *>(CKTBSchemaDefs::items(index)); }

CKTBFieldSchema *CKTBFieldSchemas::findField(const QString &name) { return static_cast<CKTBFieldSchema *>(findItem(name)); }

IKTBFieldSchema *CKTBFieldSchemas::find(const QString &name)
{
    CKTBFieldSchema *field = findField(name);
    // The caller receives a reference of its own, or null if no field matches; findField gives a
    // borrowed pointer instead.
    if (field)
        field->AddRef();
    return field;
}

IKTBFieldSchema *CKTBFieldSchemas::items(int32_t index)
{
    CKTBFieldSchema *field = fieldAt(index);
    field->AddRef();
    return field;
}

void CKTBFieldSchemas::changeKind(int32_t index, int32_t fieldKind)
{
    CKTBFieldSchema *old = fieldAt(index);
    if (old->fieldKind() == fieldKind)
        return;
    // Checked before the old field is taken out. insertField makes the same check, but by then the
    // field would already have left the list.
    if (!isFieldKind(fieldKind))
        ktbTableSchemaError(getKTBi18nStr(KTBMsg::OperationNotAllowed), schemaInterface(m_tableSchema),
                            KTBCode::OperationNotAllowed);
    // This reference keeps the old field alive after its removal, because assign still reads from
    // it; it is given back on both ways out.
    old->AddRef();
    try {
        removeAt(index);
        // The position survives even for the last field: with five fields and index 4, removal
        // leaves four, and inserting at 4 appends, which is position 4 again.
        CKTBFieldSchema *field = insertField(index, fieldKind);
        field->assign(old);
    } catch (...) {
        old->Release();
        throw;
    }
    old->Release();
}

void CKTBFieldSchemas::nameError(int32_t reason, CKTBSchemaDef *item)
{
    // Reason 0 comes with a null item, so field may be read only in the cases for reasons 10 to
    // 12.
    CKTBFieldSchema *field = static_cast<CKTBFieldSchema *>(item);
    switch (reason) {
    case 10:
        ktbFieldSchemaError(getKTBi18nStr(kFieldNameNull), field, 8016);
    case 11:
    case 12:
        // A repeated name and a repeated alias share one message and code; the field name fills
        // the placeholder in both cases.
        ktbFieldSchemaError(format(getKTBi18nStr(kRepeatedFieldName), field->fieldName(), QStringLiteral("%s")), field,
                            8001);
    default:
        CKTBSchemaDefs::nameError(reason, item);
    }
}

void CKTBFieldSchemas::afterCompile()
{
    if (!m_tableSchema)
        return;
    const int32_t n = m_items.count();
    for (int32_t i = 0; i < n; ++i) {
        CKTBFieldSchema *field = static_cast<CKTBFieldSchema *>(m_items[i]);
        m_tableSchema->checkNameAgainstConstants(field->fieldName(), kFieldNameIsConstant, 5056);
        // The alias is optional and is checked only when present, with its own message and code so
        // that the two clashes can be told apart.
        if (!field->aliasName().isEmpty())
            m_tableSchema->checkNameAgainstConstants(field->aliasName(), kFieldAliasIsConstant, 5057);
    }
}

CKTBFieldSchema *CKTBFieldSchemas::findByPath(const QString &path, CKTBFieldPathResolver *resolver)
{
    if (path.isEmpty())
        return nullptr;
    if (!path.contains(QLatin1Char('.')))
        return findField(path);
    const QStringList steps = path.split(QLatin1Char('.'));
    // True only if each step before the last starts with a tilde. The last step is a field name
    // and is not examined.
    bool tildePath = true;
    for (int i = 0; i + 1 < steps.size(); ++i)
        if (!steps[i].startsWith(QLatin1Char('~')))
            tildePath = false;
    if (tildePath) {
        CKTBFieldSchemas *current = this;
        // For ~Customer.~Region.Name the loop finds Customer here, goes to its master table, finds
        // Region there and goes on to that master; Name is then looked up in the last list. A step
        // that is missing, is no foreign key or has no master table ends the search with null.
        for (int i = 0; i + 1 < steps.size(); ++i) {
            CKTBFieldSchema *key = current->findField(steps[i].mid(1));
            if (!key || key->fieldKind() != fkForeignKey)
                return nullptr;
            CKTBTableSchema *master = key->masterTableSchema();
            if (!master)
                return nullptr;
            current = master->fieldSchemaList();
        }
        return current->findField(steps.last());
    }
    // Other dotted paths, including those with tildes on only some steps, go whole to the table
    // schema. The resolver is used only on this branch.
    return m_tableSchema ? m_tableSchema->findFieldByReference(path, resolver) : nullptr;
}
