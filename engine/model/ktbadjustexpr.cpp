/*
 * Keeps a list of expression texts before and after a change, stores it in a stream, and writes
 * either set back into the fields. Entries name their field by database, table, record and field
 * name, so the list holds no field pointers and each field is looked up when the texts are
 * applied. Applying runs in two passes over all entries, first emptying and then filling, with a
 * rollback if either pass throws. The free functions at the end build such a list from the fields
 * that depend on given macros, using the context's dependency graph.
 */
#include "ktbadjustexpr.h"
#include "kbinaryio.h"
#include "ki18n.h"
#include "text/kgbkcodec.h"
#include "ktbcontext.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbmodelparser.h"
#include "ktbschemarefgraph.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include <QIODevice>
#include <QSet>
#include <memory>

namespace {
constexpr const char *StreamInvalid = "Expression adjustment list stream is invalid: %s";

// Must not return: the readers below go on to use the length or count right after their check,
// without a further branch.
[[noreturn]] void streamError(const char *detail)
{
    ktbErrorFmt(getKTBi18nStr(StreamInvalid), QString::fromLatin1(detail), KTBCode::Unnumbered);
}

qint64 bytesLeft(QIODevice *device) { return device->size() - device->pos(); }

void writeLongText(QIODevice *device, const QString &text)
{
    // The stored length counts encoded bytes, not characters, because the reader uses it to bound
    // its read. In GBK a text of one ASCII letter and one Chinese character is stored as length 3.
    const QByteArray bytes = kgbk::encode(text);
    writeToStream(device, int(bytes.size()));
    device->write(bytes);
}

// The byte count comes from outside data: it is believed only as far as the bytes left.
QString readLongText(QIODevice *device)
{
    int length = 0;
    // The reader must get all 4 bytes of the length. A length of 0 passes and gives an empty text;
    // with 10 bytes left, a length of 11 is refused before anything is read.
    if (readFromStream(device, length) != 4 || length < 0 || length > bytesLeft(device))
        streamError("a text length is missing or exceeds the data");
    const QByteArray bytes = device->read(length);
    if (bytes.size() != length)
        streamError("a text is cut short");
    return kgbk::decode(bytes);
}

// A field located for one entry, held with one reference.
class KFieldRef {
public:
    // fieldRefByName hands over a reference, which the destructor gives back. The pointer from
    // get() is therefore only borrowed, and whoever needs it longer than this object must add a
    // reference.
    KFieldRef(CKTBRecord *record, const QString &name) : m_field(record->fieldRefByName(name)) {}
    ~KFieldRef()
    {
        if (m_field)
            m_field->Release();
    }
    CKTBField *get() const { return m_field; }
    IKTBField *intf() const { return static_cast<IKTBField *>(m_field); }

private:
    CKTBField *m_field;
};

// Pauses the model's commands for the lifetime of the object, so the pause also ends when an
// exception leaves the scope. A null model is allowed and makes it do nothing, as happens for
// temporary tables.
class KPauseCommands {
public:
    explicit KPauseCommands(CKTBModel *model) : m_model(model)
    {
        if (m_model)
            m_model->beginPauseCommand();
    }
    ~KPauseCommands()
    {
        if (m_model)
            m_model->endPauseCommand();
    }

private:
    CKTBModel *m_model;
};
} // namespace

CKTBAdjustExprFieldInfo::CKTBAdjustExprFieldInfo() : m_info(new CKTBRecordCommandInfo) { m_info->AddRef(); }

CKTBAdjustExprFieldInfo::~CKTBAdjustExprFieldInfo() { m_info->Release(); }

CKTBAdjustExprFieldInfos::~CKTBAdjustExprFieldInfos() { clear(); }

// The list keeps the new entry; the returned pointer is for further filling and is not the
// caller's to delete while the list owns its entries.
CKTBAdjustExprFieldInfo *CKTBAdjustExprFieldInfos::add(const QString &databaseName, const QString &tableName,
                                                       const QString &fieldName, const QVariant &recordID,
                                                       const QString &textBefore, const QString &textAfter)
{
    auto *entry = new CKTBAdjustExprFieldInfo;
    entry->info()->setDatabaseName(databaseName);
    entry->info()->setTableName(tableName);
    entry->info()->setRecordID(recordID);
    entry->fieldName = fieldName;
    entry->textBefore = textBefore;
    entry->textAfter = textAfter;
    m_entries.push_back(entry);
    return entry;
}

void CKTBAdjustExprFieldInfos::clear()
{
    // The entries are moved out first, so the list is already empty while they are destroyed. A
    // list that does not own its entries just forgets the pointers.
    std::vector<CKTBAdjustExprFieldInfo *> entries;
    entries.swap(m_entries);
    if (m_owns)
        for (CKTBAdjustExprFieldInfo *entry : entries)
            delete entry;
}

void CKTBAdjustExprFieldInfos::saveToStream(QIODevice *device) const
{
    // The layout is the entry count, then for each entry its command info, field name, text before
    // and text after. loadFromStream reads in exactly this order, so both must change together.
    writeToStream(device, int(m_entries.size()));
    for (CKTBAdjustExprFieldInfo *entry : m_entries) {
        entry->info()->saveToDevice(device);
        ktbWriteCommandShortText(device, entry->fieldName);
        writeLongText(device, entry->textBefore);
        writeLongText(device, entry->textAfter);
    }
}

void CKTBAdjustExprFieldInfos::loadFromStream(QIODevice *device)
{
    int count = 0;
    if (readFromStream(device, count) != 4 || count < 0)
        streamError("the entry count is missing or negative");
    // Every entry takes at least two short texts, a variant and two text lengths.
    if (qint64(count) * 12 > bytesLeft(device))
        streamError("the entry count exceeds the data");
    // Read aside first: a broken image leaves the list as it was.
    CKTBAdjustExprFieldInfos read(true);
    for (int i = 0; i < count; ++i) {
        auto *entry = new CKTBAdjustExprFieldInfo;
        // Stored before it is filled: if a read below throws, the destructor of the temporary list
        // frees this half-read entry along with the others.
        read.m_entries.push_back(entry);
        entry->info()->loadFromDevice(device);
        entry->fieldName = ktbReadCommandShortText(device);
        entry->textBefore = readLongText(device);
        entry->textAfter = readLongText(device);
    }
    // Reached only when the whole image was read, so the old entries are given up no earlier than
    // their replacement is complete.
    clear();
    m_entries.swap(read.m_entries);
}

void CKTBAdjustExprFieldInfos::applyNewTexts(CKTBModel *model) { applyTexts(model, nullptr, true); }

void CKTBAdjustExprFieldInfos::applyOldTexts(CKTBModel *model) { applyTexts(model, nullptr, false); }

void CKTBAdjustExprFieldInfos::applyToTable(CKTBTable *table)
{
    if (m_entries.empty() || !table)
        return;
    // A table of any other kind goes through its model, where each entry finds its own table by
    // name. A temporary table is passed on directly and serves all entries, whatever table name
    // they carry.
    if (table->tableKind() != tkTempTable) {
        applyNewTexts(table->ownerModel());
        return;
    }
    applyTexts(nullptr, table, true);
}

// Every field is emptied before any gets its new text, so texts that name each other's rows
// never meet half-changed. Should a pass fail, every field touched gets its former text back,
// so no field is left empty.
namespace {
// An expression field takes its text as its expression: its value setters refuse outside the
// loading period.
QString textOf(IKTBField *field)
{
    // Uses the same test as setTextOf, so a text read here can be put back the same way.
    return field->fieldKind() == fkExpr ? field->expression() : field->asString();
}

void setTextOf(IKTBField *field, const QString &text)
{
    if (field->fieldKind() == fkExpr)
        field->setExpression(text);
    else
        field->setAsString(text);
}
} // namespace

// Exactly one of model and table is given by the callers here: with a table, the names in the
// entries are not resolved and the null model means no command pause.
void CKTBAdjustExprFieldInfos::applyTexts(CKTBModel *model, CKTBTable *table, bool newTexts)
{
    if (m_entries.empty())
        return;
    // Declared outside the try block, so the rollback in the catch block still runs while commands
    // are paused.
    KPauseCommands pause(model);
    struct Touched {
        CKTBField *field; // one reference
        QString former;
    };
    std::vector<Touched> touched;
    // Room for every entry is made up front, so storing a field cannot fail for want of memory
    // after locate has taken its reference.
    touched.reserve(m_entries.size());
    auto locate = [&](CKTBAdjustExprFieldInfo *entry) -> CKTBField * {
        CKTBTable *owner = table ? table : entry->info()->resolveTable(model);
        CKTBRecord *record = entry->info()->resolveRecord(owner);
        KFieldRef ref(record, entry->fieldName);
        CKTBField *field = ref.get();
        // The reference held by ref ends with this lambda, so the field needs one of its own; it
        // is released at the end of applyTexts or in the catch block.
        field->AddRef();
        return field;
    };
    try {
        for (CKTBAdjustExprFieldInfo *entry : m_entries) {
            CKTBField *field = locate(entry);
            touched.push_back({field, QString()});
            touched.back().former = textOf(field);
            setTextOf(field, QString());
        }
        // Starts only after the last field was emptied. If several entries name the same field,
        // each write replaces the one before and the last entry's text stays.
        for (CKTBAdjustExprFieldInfo *entry : m_entries) {
            KFieldRef ref(entry->info()->resolveRecord(table ? table : entry->info()->resolveTable(model)),
                          entry->fieldName);
            setTextOf(ref.intf(), newTexts ? entry->textAfter : entry->textBefore);
        }
    } catch (...) {
        // Later entries of the same field hold the emptied text; the first one holds the original.
        for (auto it = touched.rbegin(); it != touched.rend(); ++it) {
            // A field that refuses its old text must not keep the remaining ones from getting
            // theirs, and the first exception is the one passed on.
            try {
                // Going backwards matters for repeated fields. If two entries name a field holding
                // "A", the first recorded "A" and the second an empty text; the empty text is
                // written first and "A" last.
                setTextOf(it->field, it->former);
            } catch (...) {
            }
        }
        for (Touched &t : touched)
            t.field->Release();
        throw;
    }
    for (Touched &t : touched)
        t.field->Release();
}

// Walks the edges of each macro's vertex and keeps the field vertices. A null context, a missing
// graph or a macro without a vertex adds nothing and raises no error.
std::vector<CKTBField *> ktbMacroDependentFields(CKTBContext *context, const std::vector<KInterfaceObject *> &macros)
{
    std::vector<CKTBField *> fields;
    CKTBSchemaRefGraph *graph = context ? context->mainRefGraph : nullptr;
    if (!graph)
        return fields;
    QSet<CKTBField *> seen;
    for (KInterfaceObject *macro : macros) {
        CKTBSchemaRefVertice *vertex = graph->findVertice(macro);
        for (int i = 0; vertex && i < vertex->edgeCount(); ++i) {
            auto *dependant = static_cast<CKTBSchemaRefVertice *>(vertex->edges(i));
            if (dependant->verticeType() != CKTBSchemaRefVertice::vtField)
                continue;
            auto *field = dynamic_cast<CKTBField *>(dependant->object());
            // The set only answers whether a field was seen, while the vector keeps the order
            // found. A field using two of the macros is listed once, at its first place.
            if (field && !seen.contains(field)) {
                seen.insert(field);
                fields.push_back(field);
            }
        }
    }
    return fields;
}

CKTBAdjustExprFieldInfos *ktbFieldAdjustments(const std::vector<CKTBField *> &fields)
{
    std::unique_ptr<CKTBAdjustExprFieldInfos> list(new CKTBAdjustExprFieldInfos);
    for (CKTBField *field : fields) {
        CKTBRecord *record = field->ownerRecord();
        CKTBFieldSchema *fs = field->schema();
        // A field without a record, schema or table cannot be named in an entry, so it is left
        // out.
        if (!record || !fs || !record->ownerTable())
            continue;
        CKTBParser *expression = field->compiledExpression();
        const QString before = record->expressionText(fs);
        CKTBRecordCommandInfo names(record);
        // Without a compiled expression both texts are the same, so applying either one leaves the
        // field's text as it was recorded.
        list->add(names.databaseName(), names.tableName(), fs->fieldName(), names.recordID(), before,
                  expression ? expression->expressionText() : before);
    }
    // The caller owns the returned list. Null stands for no entries, also when every given field
    // was skipped above.
    return list->isEmpty() ? nullptr : list.release();
}

CKTBAdjustExprFieldInfos *ktbCollectMacroFieldAdjustments(CKTBContext *context,
                                                          const std::vector<KInterfaceObject *> &macros)
{
    return ktbFieldAdjustments(ktbMacroDependentFields(context, macros));
}
