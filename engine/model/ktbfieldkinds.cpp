/*
 * Gives the field kinds their own checks and writers on top of CKTBField and picks the class for a
 * kind number. A validate here runs the base check first and adds its own rule only when that
 * passes: membership in the enum values, a lowest key, or an existing master record. Writers of a
 * primary key also push the table's next ID forward. The foreign key replaces the whole change
 * sequence but ends in the shared storeChecked. Refusals leave validate as a message and a code,
 * which the foreign key's change turns into an error before anything is stored.
 */
#include "ktbfieldkinds.h"
#include "ktbexprfields.h"
#include "kconvert.h"
#include "ki18n.h"
#include "knumeric.h"
#include "ktbcontext.h"
#include "ktbfieldschema.h"
#include "ktbpicklists.h"
#include "ktbmessages.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QSet>

int32_t CKTBDataField::fieldKind() { return fkNormalData; }

// ---- enumeration ----

int32_t CKTBEnumField::fieldKind() { return fkEnum; }

// Null passes once the base check accepts it. With enum values 1, 2 and 4, a 3 is refused; a
// schema that has no value list refuses every non-null value.
bool CKTBEnumField::validate(const QVariant &value, int mode, bool deferred, QString &message, int &code)
{
    if (!CKTBField::validate(value, mode, deferred, message, code))
        return false;
    if (!value.isValid() || value.isNull())
        return true;
    const int v = value.toInt();
    const QList<int32_t> *values = m_fieldSchema->enumValues();
    if (values && values->contains(v))
        return true;
    message = format(getKTBi18nStr(KTBMsg::EnumValueNotExist), v);
    code = KTBCode::EnumValueNotExist;
    return false;
}

// Takes the name of an enum entry, not its number. Names and values are parallel by position: with
// names Red, Green and values 10, 20, the text " Green " is trimmed, found at 1 and stored as 20.
// The match is case-sensitive, blank text clears the field, and a name with no value at its
// position raises the same error as an unknown name.
void CKTBEnumField::doSetAsString(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        clear();
        return;
    }
    const QStringList *names = m_fieldSchema->enumNames();
    const QList<int32_t> *values = m_fieldSchema->enumValues();
    const int at = names ? names->indexOf(trimmed) : -1;
    if (at < 0 || !values || at >= values->size())
        raiseFieldErrorFmt(getKTBi18nStr(KTBMsg::InvalidEnumeration), trimmed, KTBCode::InvalidEnumeration);
    doSetAsInteger(values->at(at));
}

// Offers names as both value and description, the same texts doSetAsString accepts. The caller
// receives the one reference added here.
IKTBPickItemList *CKTBEnumField::pickList()
{
    auto *list = new CKTBPickItemList();
    list->AddRef();
    if (const QStringList *names = m_fieldSchema->enumNames())
        for (const QString &n : *names)
            list->addItem(n, n);
    return list;
}

// ---- primary key ----

int32_t CKTBPrimaryKeyField::fieldKind() { return fkPrimaryKey; }

// The key is locked only while its record is attached to a table in operating mode, so a detached
// record can still be given one. The reason stays empty when true is returned.
bool CKTBPrimaryKeyField::isReadOnly(QString &reason)
{
    reason.clear();
    CKTBTable *t = ownerTable();
    return t && !m_record->isDetached() && t->mode() == CKTBTable::mdOperating;
}

bool CKTBPrimaryKeyField::validate(const QVariant &value, int mode, bool deferred, QString &message, int &code)
{
    if (!CKTBField::validate(value, mode, deferred, message, code))
        return false;
    CKTBTableSchema *ts = m_record ? m_record->tableSchema() : nullptr;
    // The lower bound concerns numeric keys only; text keys and a missing or non-numeric start
    // value skip it. With a start of 1000, 999 is refused and 1000 passes.
    if (!ts || !value.isValid() || value.isNull() || !variantTypeIsNumeric(value.userType()))
        return true;
    const QVariant start = ts->primaryKeyMinVal();
    if (!start.isValid() || start.isNull() || !variantTypeIsNumeric(start.userType()))
        return true;
    if (::compareVariant(value, start) >= 0)
        return true;
    message = format(getKTBi18nStr(KTBMsg::MasterKeyBelowStart), variantToStr(start), QStringLiteral("%s"));
    code = KTBCode::MasterKeyBelowStart;
    return false;
}

// Keeps the next ID above every integer key passed in, so a key set by hand is not handed out
// again. With a next ID of 8, storing 5 changes nothing, while storing 8 makes it 9. An unset next
// ID counts as passed.
void CKTBPrimaryKeyField::keyStored(CKTBTable *t, int32_t value)
{
    if (!t)
        return;
    const QVariant next = t->nextID();
    // Loads store keys in rising order: an integer next ID is compared without the general rule.
    const bool past = next.userType() == QMetaType::Int ? value >= next.toInt()
                                                        : !next.isValid() || next.isNull() ||
                                                              ::compareVariant(QVariant(value), next) >= 0;
    // The largest key wraps to the smallest, as 32-bit keys always did; unsigned, so it is defined.
    if (past)
        t->setNextID(QVariant(int32_t(uint32_t(value) + 1u)));
}

void CKTBPrimaryKeyField::doSetAsInteger(int32_t value)
{
    // The store comes first: if it raises an error, the next ID stays where it was.
    CKTBField::doSetAsInteger(value);
    keyStored(ownerTable(), value);
}

// Same rule as the integer writer for keys of other types: the next ID follows when it is unset or
// not above the stored value, and nextVariantValue supplies the successor. A null value leaves it
// alone.
void CKTBPrimaryKeyField::doSetAsVariant(const QVariant &value)
{
    CKTBField::doSetAsVariant(value);
    CKTBTable *t = ownerTable();
    if (!t || !value.isValid() || value.isNull())
        return;
    const QVariant next = t->nextID();
    const bool nextSet = next.isValid() && !next.isNull();
    if (!variantTypeIsNumeric(value.userType())) {
        if (!nextSet || ::compareVariant(value, next) >= 0)
            t->setNextID(nextVariantValue(value));
        return;
    }
    if (!nextSet || ::compareVariant(value, next) >= 0)
        t->setNextID(nextVariantValue(value));
}

// ---- foreign key ----

int32_t CKTBForeignKeyField::fieldKind() { return fkForeignKey; }

bool CKTBForeignKeyField::validate(const QVariant &value, int mode, bool deferred, QString &message, int &code)
{
    if (!CKTBField::validate(value, mode, deferred, message, code))
        return false;
    if (mode == 0 || !value.isValid() || value.isNull())
        return true;
    CKTBTable *own = ownerTable();
    CKTBTableSchema *masterSchema = m_fieldSchema->masterTableSchema();
    if (!own || !masterSchema)
        return true;
    // When the master schema is the field's own table schema, the live table is used directly. An
    // owner that is not a CKTBTable gives null, and the key then passes without an existence
    // check.
    CKTBTable *master = masterSchema == own->schema() ? own : dynamic_cast<CKTBTable *>(masterSchema->owner());
    if (!master)
        return true;
    auto fail = [&](const QVariant &v) {
        QString text = getKTBi18nStr(KTBMsg::MasterValueNotExist);
        text = format(text, own->name(), QStringLiteral("%1"));
        text = format(text, name(), QStringLiteral("%2"));
        message = format(text, variantToStr(v), QStringLiteral("%3"));
        code = KTBCode::MasterValueNotExist;
        return false;
    };
    if (master->recordCount() == 0)
        return fail(value);
    if (master != own)
        return master->findRecordByKey(value) ? true : fail(value);
    // A self reference must end at a root without passing this record again.
    const QVariant ownKey = m_record->idValue();
    // Walks up the parent chain from the new key. If record 3 is given parent 5 and record 5
    // already has parent 3, the second step reaches this record and the value is refused. A
    // missing ancestor is reported with its own key, not the assigned one.
    QVariant current = value;
    QSet<CKTBRecord *> seen;
    for (;;) {
        CKTBRecord *r = master->findRecordByKey(current);
        if (!r)
            return fail(current);
        // The key comparison also catches another record object carrying this record's key. The
        // seen set ends the walk when the chain loops among other records, which would otherwise
        // never finish.
        if (r == m_record || sameVariant(r->idValue(), ownKey) || seen.contains(r)) {
            QString text = getKTBi18nStr(KTBMsg::CircularForeignKeyValue);
            text = format(text, current.toInt());
            text = format(text, own->name(), QStringLiteral("%s"));
            message = format(text, name(), QStringLiteral("%s"));
            code = KTBCode::CircularForeignKeyValue;
            return false;
        }
        seen.insert(r);
        if (r->isFieldNull(m_fieldSchema))
            return true;
        current = r->fieldAsVariant(m_fieldSchema);
    }
}

void CKTBForeignKeyField::change(const QVariant &value)
{
    checkChangeable();
    // An invalid stored value is read as no value, so a real key assigned over it counts as a
    // change.
    const QVariant oldValue = m_record->isFieldNull(m_fieldSchema) || m_record->isInvalid(m_fieldSchema)
                                  ? QVariant()
                                  : m_record->fieldAsVariant(m_fieldSchema);
    const bool oldNull = !oldValue.isValid();
    const bool newNull = !value.isValid() || value.isNull();
    // Assigning the same key again, or null over null, ends here: no validation, no store and no
    // update command.
    if ((oldNull && newNull) || (!oldNull && !newNull && oldValue == value))
        return;
    waitForParsers();
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    const bool deferred = context && context->isIgnoringFieldConstraint();
    QString message;
    int code = -1;
    // Mode 1 turns on the master record check. It must come before storeChecked, so that a refused
    // key leaves the old value in place.
    if (!validate(value, 1, deferred, message, code))
        ktbFieldErrorOf(message, this, code);
    storeChecked(value, oldValue, deferred, t && t->tableKind() != tkTempTable);
}

// A configured lookup takes precedence; otherwise the list holds the key of each master record as
// both value and description. If the master table cannot be found, the list is empty rather than
// null.
IKTBPickItemList *CKTBForeignKeyField::pickList()
{
    if (m_fieldSchema->lookupKind() != lkNone)
        return CKTBField::pickList();
    auto *list = new CKTBPickItemList();
    list->AddRef();
    CKTBTable *own = ownerTable();
    CKTBTableSchema *masterSchema = m_fieldSchema->masterTableSchema();
    CKTBTable *master = !own || !masterSchema ? nullptr
                        : masterSchema == own->schema() ? own
                                                        : dynamic_cast<CKTBTable *>(masterSchema->owner());
    try {
        for (int32_t i = 0, n = master ? master->recordCount() : 0; i < n; ++i) {
            const QString key = variantToStr(master->recordAt(i)->idValue());
            list->addItem(key, key);
        }
    } catch (...) {
        // Drops the reference added above, since the caller never receives the list when an error
        // passes through.
        list->Release();
        throw;
    }
    return list;
}

// ---- nested table ----

int32_t CKTBNestedTableField::fieldKind() { return fkNestedTable; }

// Overrides the base clear so that this kind refuses the call with an error.
void CKTBNestedTableField::clear()
{
    ktbFieldErrorOf(getKTBi18nStr(KTBMsg::OperationNotAllowed), this, KTBCode::OperationNotAllowed);
}

// ---- factory ----

CKTBField *createField(int fieldKind, CKTBRecord *record, int index)
{
    switch (fieldKind) {
    case fkPrimaryKey: return new CKTBPrimaryKeyField(record, index);
    case fkForeignKey: return new CKTBForeignKeyField(record, index);
    case fkNormalData: return new CKTBDataField(record, index);
    case fkEnum: return new CKTBEnumField(record, index);
    case fkNestedTable: return new CKTBNestedTableField(record, index);
    case fkExpr:
    case fkCalc:
    case fkNullExprData: return createExprField(fieldKind, record, index);
    default: return new CKTBField(record, index);
    }
}
