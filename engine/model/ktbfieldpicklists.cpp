// The values a field may take, as a pick list built from the field schema's lookup settings:
// the records of a lookup table, a fixed list of pairs, or the result of a lookup query.
#include "ktbfield.h"
#include "ki18n.h"
#include "kxpinterfaces.h"
#include "ktbcontext.h"
#include "ktbfieldschema.h"
#include "ktbkeyvalues.h"
#include "ktbmodelenums.h"
#include "ktbmodelparser.h"
#include "ktbparamtransfer.h"
#include "ktbpicklists.h"
#include "ktbqlscanner.h"
#include "ktbqlselect.h"
#include "ktbqlstatement.h"
#include "ktbrecord.h"
#include "ktbsymbolrefs.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include "ktbtempproviders.h"
#include <memory>

namespace {
// The list under construction, released when a step fails.
struct ListHold {
    // Holds one reference from construction on. take hands that reference to the caller and
    // empties the pointer, so the destructor releases the list only when an error ends the build
    // early.
    CKTBPickItemList *list = new CKTBPickItemList();
    ListHold() { list->AddRef(); }
    ~ListHold()
    {
        if (list)
            list->Release();
    }
    IKTBPickItemList *take()
    {
        IKTBPickItemList *out = list;
        list = nullptr;
        return out;
    }
};

// The text of an evaluation that is not in error; false otherwise.
bool textOf(IKXPData *value, QString &text)
{
    // A missing or invalid value leaves the caller's text untouched, which the callers rely on; a
    // null value succeeds with empty text.
    if (!value || value->isInvalid())
        return false;
    text = value->isNull() ? QString() : value->asString();
    return true;
}

bool readsOnlyStoredFields(CKTBParser *parser)
{
    // An absent expression reads nothing, so it never forces the update levels to be ended.
    if (!parser)
        return true;
    std::vector<CKTBRefInfo *> refs;
    for (int32_t i = 0; i < parser->refInfoCount(); ++i)
        refs.push_back(parser->refInfos(i));
    return allStoredFieldReferences(refs);
}

// Ends the open update levels of the context for the lookup and opens them again afterwards.
struct UpdatesCleared {
    // Carries the number of levels from clearUpdate to restoreUpdate, also when an error leaves
    // the scope. A null context makes both ends do nothing.
    CKTBContext *context = nullptr;
    int count = 0;
    explicit UpdatesCleared(CKTBContext *c) : context(c)
    {
        if (context)
            count = context->clearUpdate();
    }
    ~UpdatesCleared()
    {
        if (context)
            context->restoreUpdate(count);
    }
};

// An expression without references is evaluated without a record. A null parser gives null, which
// textOf treats like an error.
IKXPData *evaluateFor(CKTBRecord *record, CKTBParser *parser)
{
    if (!parser)
        return nullptr;
    return parser->refInfoCount() == 0 ? parser->evaluate(nullptr) : record->evaluateParser(parser);
}
} // namespace

// Puts the entry for "no value" at the head of the list. Required fields get none, nor do fields
// without a null text. When the text has a compiled expression, its result for this record
// replaces the text, and an error or null result drops the entry.
void CKTBField::addNullItem(CKTBPickItemList *list)
{
    if (!m_fieldSchema || m_fieldSchema->required())
        return;
    QString text = m_fieldSchema->lookupNullStr();
    if (text.isEmpty())
        return;
    if (CKTBParser *nullText = m_fieldSchema->lookupNullStrParser()) {
        IKXPData *value = m_record ? evaluateFor(m_record, nullText) : nullptr;
        if (!value || value->isInvalid() || value->isNull())
            return;
        text = value->asString();
    }
    list->addItem(text, QString());
}

void CKTBField::fillFromTable(CKTBPickItemList *list)
{
    addNullItem(list);
    CKTBTableSchema *lookupSchema = m_fieldSchema->lookupTableSchema();
    if (!lookupSchema || !m_record)
        return;
    CKTBRefInfo ref;
    ref.setSchema(lookupSchema);
    CKTBTable *lookup = m_record->resolveTable(&ref);
    if (!lookup)
        return;
    // Parameters marked by ? are filled from this record before the selection. If that fails, the
    // list ends with at most the null entry and the error is not passed on.
    QString condition = m_fieldSchema->lookupCondition().trimmed();
    if (condition.contains(QLatin1Char('?'))) {
        try {
            condition = transferParams(m_record, condition);
        } catch (...) {
            return;
        }
    }
    CKTBParser *result = m_fieldSchema->lookupResultParser();
    CKTBParser *description = m_fieldSchema->lookupDescriptionParser();
    CKTBTable *t = ownerTable();
    CKTBContext *context = t ? t->context() : nullptr;
    // The open levels are ended only inside an update, and only if the result or description
    // expression refers to something other than stored fields.
    const bool clear = context && context->updateCount() >= 1 &&
                       (!readsOnlyStoredFields(result) || !readsOnlyStoredFields(description));
    // Declared ahead of the record list and the provider hold, so it is destroyed after them: both
    // are gone before the update levels open again.
    UpdatesCleared cleared(clear ? context : nullptr);
    std::unique_ptr<CKTBRecordObjectList> records(lookup->selectRecords(condition, true, false));
    CKTBTempProviderHold hold(context ? context->tempProviders() : nullptr);
    // Both texts live outside the loop because textOf writes only on success: results A, error, C
    // give items A, A, C. Without a description expression, every description stays empty.
    QString resultText, descriptionText;
    for (int i = 0; records && i < records->count(); ++i) {
        CKTBRecord *r = (*records)[i];
        // A text in error keeps the previous record's text.
        textOf(evaluateFor(r, result), resultText);
        textOf(evaluateFor(r, description), descriptionText);
        list->addItem(resultText, descriptionText);
    }
}

void CKTBField::fillFromList(CKTBPickItemList *list)
{
    addNullItem(list);
    const QStringList *values = m_fieldSchema->lookupListValues();
    const QStringList *texts = m_fieldSchema->lookupListTexts();
    if (!values || !texts)
        return;
    // Pairs by position and stops at the shorter list: three values with two texts give two items.
    for (int i = 0; i < values->size() && i < texts->size(); ++i)
        list->addItem(values->at(i), texts->at(i));
}

// Runs the lookup query with this record's parameters filled in and turns each result row into one
// item. A failure while filling parameters or running the query goes up to the caller, and
// pickList's hold then releases the list.
void CKTBField::fillFromSQL(CKTBPickItemList *list)
{
    addNullItem(list);
    // Rows start after the null entry, if there is one: base is then 1 and row 0 fills item 1.
    const int base = list->count();
    CKTBTable *t = ownerTable();
    const QString sql = m_fieldSchema->lookupSQL().trimmed();
    if (!t || !m_record || sql.isEmpty())
        return;
    std::unique_ptr<CSQLInfoList> statements(parseSQLScript(sql));
    for (int i = 0; i < statements->count(); ++i) {
        CSQLInfo *statement = (*statements)[i];
        // Only select statements have their fields' parameters filled; other statements go into
        // the script as parsed.
        if (statement->kind() != stSelect)
            continue;
        auto *group = static_cast<CSQLSelectInfos *>(statement);
        for (int m = 0; m < group->count(); ++m)
            for (int f = 0; f < (*group)[m]->fields.count(); ++f) {
                CSQLFieldInfo *item = (*group)[m]->fields[f];
                if (!item->expression.isEmpty())
                    item->expression = transferParams(m_record, item->expression);
                if (!item->name.isEmpty() && item->name.contains(QLatin1Char('?')))
                    item->name = transferParams(m_record, item->name);
            }
    }
    // The text is rebuilt from the parsed statements, since the parameters were filled in there
    // and not in the original string.
    IKTBTable *resultIntf = t->executeSQL(statements->toString(0), false);
    if (!resultIntf)
        return;
    auto *result = dynamic_cast<CKTBTable *>(resultIntf);
    // Set up before the cast is tested, so the result is released on the early exits too. It is
    // also declared before the parsers built on that table, which are therefore destroyed first.
    struct ResultHold {
        IKTBTable *table;
        ~ResultHold() { table->Release(); }
    } resultHold{resultIntf};
    if (!result)
        return;
    const int32_t n = result->recordCount();
    // One blank item per row is added up front, so row i keeps position base + i. A row whose
    // expression fails stays blank instead of repeating the previous row, unlike the table lookup.
    while (list->count() < base + n)
        list->addItem(QString(), QString());
    if (n == 0)
        return;
    std::unique_ptr<CKTBParser> value(
        m_fieldSchema->lookupResult().trimmed().isEmpty()
            ? nullptr
            : createTableExprParser(result, m_fieldSchema->lookupResult(), true, true, true));
    std::unique_ptr<CKTBParser> description(
        m_fieldSchema->lookupDescription().trimmed().isEmpty()
            ? nullptr
            : createTableExprParser(result, m_fieldSchema->lookupDescription(), true, true, true));
    CKTBContext *context = t->context();
    CKTBTempProviderHold hold(context ? context->tempProviders() : nullptr);
    for (int32_t i = 0; i < n; ++i) {
        CKTBRecord *r = result->recordAt(i);
        IKTBPickItem *item = list->items(base + i);
        QString text;
        if (textOf(evaluateFor(r, value.get()), text))
            item->setValue(text);
        text.clear();
        if (textOf(evaluateFor(r, description.get()), text))
            item->setDescription(text);
        // Gives back the reference obtained from items; the list keeps its own.
        item->Release();
    }
}

// Without a schema or a lookup kind the result is an empty list, not null. The fill steps use the
// schema unchecked in places, so they depend on the test made here.
IKTBPickItemList *CKTBField::pickList()
{
    ListHold hold;
    if (m_fieldSchema) {
        switch (m_fieldSchema->lookupKind()) {
        case lkTable: fillFromTable(hold.list); break;
        case lkList: fillFromList(hold.list); break;
        case lkSQL: fillFromSQL(hold.list); break;
        default: break;
        }
    }
    return hold.take();
}
