#pragma once
// One row of a table: every field's value in one flat buffer of slots (a status byte, then the
// value in its data type's form, at the field schema's record offset), and the field objects
// made for the row on first use.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbrecordinterfaces.h"
#include "kxpparserinterfaces.h"
#include "kxpprogram.h"
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>
#include <cstdint>
#include <functional>

class QIODevice;
class QMutex;
class CKTBTable;
class CKTBTableSchema;
class CKTBFieldSchema;
class CKTBField;
class CKTBModel;
class CKTBRefInfo;
class CKTBParser;
class CKTBSharedProgram;
class CKTBRecordModifyRuleObjectList;
class CKTBRecord;
class CKTBRecordInput;
struct CKTBTextTail;
struct CKTBFieldStep;

// Status bits of a value slot.
namespace KTBSlot {
enum : uint8_t {
    Null = 0x01,
    Invalid = 0x02,
    WorkMark = 0x04,
    DataNull = 0x08,
    DeferredCheck = 0x10,
    Flag5 = 0x20,
    Bound = 0x40,
};
}

// Bytes a slot of the data type needs, status byte included. Texts and blob blocks live in the
// record's side cells and the slot holds the cell's 32-bit number, so the layout is the same
// on every platform; an expression field adds 4 bytes for its per-record expression text.
int ktbSlotSize(int dataType);

// The objects other Parts hang on a record; owns one reference on each.
typedef KInterfaceObjectList<IUnknown *> CKTBRecordDetailList;

// Records in a list; ordered by position number by default.
class CKTBRecordObjectList : public KInterfaceObjectList<CKTBRecord *> {
public:
    explicit CKTBRecordObjectList(bool owns = true) : KInterfaceObjectList<CKTBRecord *>(owns) {}
    static int compare(CKTBRecord *a, CKTBRecord *b);
    // Sorts by position number only when some record stands before a smaller one.
    void sortByRecNo();
};

// The record as the variable source of an expression it evaluates; references and answers
// are the record's.
class CKTBRecordVarValueEvent : public IKXPQueryVarValueEvent {
public:
    explicit CKTBRecordVarValueEvent(CKTBRecord *record) : m_record(record) {}
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    void onQueryVarValue(IKXPVarNode *node, void *context) override;

private:
    CKTBRecord *m_record;
};

// While one lives on a thread, a decimal value given to a field keeps its digits past the
// field's precision: a model file's reader applies each value as the file holds it, so that a
// text form reads back what the binary forms keep (a value stored unrounded, -0.125 at
// precision 2). Values set by anything else are rounded as ever.
class KTBDecimalsAsRead {
public:
    KTBDecimalsAsRead();
    ~KTBDecimalsAsRead();
    KTBDecimalsAsRead(const KTBDecimalsAsRead &) = delete;
    KTBDecimalsAsRead &operator=(const KTBDecimalsAsRead &) = delete;
    static bool active();
};

class CKTBRecord : public KInterfaceObject, public IKTBRecord {
public:
    explicit CKTBRecord(CKTBTable *table);
    ~CKTBRecord() override;
    // Record objects come from the record heap; the sized form is what a virtual destructor
    // calls with the size of the object's own class.
    static void *operator new(size_t size);
    static void operator delete(void *p, size_t size) noexcept;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // Class operations of the record; the nested-table subclass overrides the nested ones.
    virtual CKTBRecord *resolveRecord(CKTBRefInfo *refInfo);
    virtual CKTBTable *nestedTable(CKTBFieldSchema *fieldSchema);
    virtual void collectRecords(CKTBRefInfo *refInfo, CKTBRecordObjectList *out);
    virtual void createNestedTable(CKTBFieldSchema *fieldSchema);
    virtual void releaseNestedTables();

    // Owner and position. ownerTable adds no reference; null only after release.
    CKTBTable *ownerTable() const { return m_table; }
    CKTBTableSchema *tableSchema() const;
    void setTable(CKTBTable *table);
    int64_t recNo64() const { return m_recNo; }
    void setRecNo(int64_t n);
    CKTBRecordDetailList *detailList() const { return m_extra ? m_extra->detailList : nullptr; }
    void setDetailList(CKTBRecordDetailList *list);
    CKTBModel *ownerModel() const;
    // Binds the record's expression fields, the macros the context keeps for it, its modify
    // rules (made here, one per modify-rule definition) and its nested tables' records.
    void bindAll();
    void unbindAll(bool full);
    uint8_t deleteMark() const { return m_deleteMark; }
    void setDeleteMark(uint8_t mark) { m_deleteMark = mark; }
    CKTBRecordModifyRuleObjectList *modifyRules() const { return m_extra ? m_extra->modifyRules : nullptr; }

    // Relations: the master a foreign key names (null for a null key or a missing master), the
    // parent key of a tree (null when the table has none; an unknown name raises 5009), and the
    // record and field position a field path reaches (null and -1 when it reaches nothing).
    CKTBRecord *masterRecordOf(CKTBFieldSchema *key);
    CKTBFieldSchema *parentKey(const QString &name);
    CKTBRecord *resolveFieldPath(const QString &path, int32_t &index);
    // The table a reference reaches as seen from this record (a nested table through the record
    // that holds it).
    CKTBTable *resolveTable(CKTBRefInfo *ref);
    CKTBField *findFieldByPath(const QString &path);
    // The records of targetSchema (only those of table when it is given) that reach this record
    // along ref; the visitor's false ends the walk. The table form hands out the tables of
    // targetSchema concerned.
    void walkRefRecords(CKTBRefInfo *ref, CKTBTableSchema *targetSchema, CKTBTable *table,
                        const std::function<bool(CKTBRecord *)> &visitor);
    void walkRefTables(CKTBRefInfo *ref, CKTBTableSchema *targetSchema, const std::function<bool(CKTBTable *)> &visitor);
    // Every record of schema's table; of a nested schema, every record of every nested table of
    // that field (only table's when given). False when the visitor stopped the walk.
    static bool visitTableRecords(CKTBTableSchema *schema, CKTBTable *table,
                                  const std::function<bool(CKTBRecord *)> &visitor);
    // Evaluates a compiled expression with this record as variable source; the result belongs
    // to the parser.
    IKXPData *evaluateParser(CKTBParser *parser);
    // Runs parser's program through the calling thread's own registers: the result belongs to
    // program; null where the parser must evaluate instead (nothing was written).
    IKXPData *evaluateShared(CKTBParser *parser, CKTBSharedProgram *program);
    // What a compiled program's kernel reads of the field fs of this record (whose table schema
    // is schema) bound as a provider of varType, as the field object would answer it, without
    // making one; false leaves the read to the field object.
    bool readForProgram(CKTBFieldSchema *fs, CKTBTableSchema *schema, uint8_t varType, uint8_t read,
                        KXPProgram::Reg &r);
    bool matches(CKTBParser *condition);
    // Gathers into list this record and what its deletion takes along (cascading details,
    // nested rows), marking each; raises when a restricting detail or a delete rule refuses,
    // leaving nothing marked. Gathers nothing in the loading level.
    void collectForDeletion(CKTBRecordObjectList *list);

    // Raw buffer access for the field layer, the loaders and the value copies.
    uint8_t *values() const { return m_values; }
    int valuesSize() const { return m_valuesSize; }
    // For writing: the owner table counts it as a change of its records.
    uint8_t *slot(const CKTBFieldSchema *fieldSchema) const;
    const uint8_t *peekSlot(const CKTBFieldSchema *fieldSchema) const;
    // Hints for walks over records in an order of their own (a sort): each asks the processor
    // for what a later step reads, so the walk does not wait on every record in turn. The first
    // reads nothing, the second reads the object, the third the text cells.
    void prefetchObject() const { __builtin_prefetch(&m_values); }
    void prefetchBlock() const
    {
        if (m_values)
            __builtin_prefetch(blockStart());
    }
    void prefetchTexts() const;
    quintptr *refMasks() const;
    quintptr *refMask(int maskIndex) const;

    // Field objects (no reference added except by fieldRef / fieldRefByName).
    CKTBField *fieldAt(int index);
    CKTBField *fieldRef(int index);
    CKTBField *fieldByName(const QString &name);
    CKTBField *fieldRefByName(const QString &name);
    CKTBField *acquireField(int index, bool claim);
    static void releaseSharedField(CKTBTable *table, int index);
    CKTBFieldSchema *schemaByName(const QString &name);
    CKTBFieldSchema *schemaAt(int index);
    QVariant valuesOf(const QString &fieldNames);
    // Used by the field objects: the entry of a dying field object, the live count.
    CKTBField *fieldObject(int index) const;
    // The field object of the index if the record has one, read without the lock as fieldAt does.
    CKTBField *existingFieldObject(int index) const;
    // Frees the table of field objects with the last of them.
    void forgetFieldObject(int index);
    int fieldObjectCount() const { return m_extra ? m_extra->fieldObjectCount : 0; }
    void freeFieldObjects();

    // Typed reads of a slot.
    bool isFieldNull(CKTBFieldSchema *fs);
    bool dataIsNull(CKTBFieldSchema *fs);
    bool isInvalid(CKTBFieldSchema *fs);
    uint8_t statusByte(CKTBFieldSchema *fs);
    void setStatusByte(CKTBFieldSchema *fs, uint8_t status);
    int32_t fieldAsInteger(CKTBFieldSchema *fs);
    int64_t fieldAsInt64(CKTBFieldSchema *fs);
    uint64_t fieldAsUInt64(CKTBFieldSchema *fs);
    double fieldAsFloat(CKTBFieldSchema *fs);
    bool fieldAsBoolean(CKTBFieldSchema *fs);
    GUID fieldAsGUID(CKTBFieldSchema *fs);
    QByteArray fieldAsByteArray(CKTBFieldSchema *fs);
    QString expressionText(CKTBFieldSchema *fs);
    QString fieldAsString(CKTBFieldSchema *fs);
    QVariant fieldAsVariant(CKTBFieldSchema *fs);
    // Reads by field position.
    bool isFieldNull(int index) { return isFieldNull(schemaAt(index)); }
    bool isFieldInvalid(int index) { return isInvalid(schemaAt(index)); }
    int32_t fieldAsInteger(int index) { return fieldAsInteger(schemaAt(index)); }
    int64_t fieldAsInt64(int index) { return fieldAsInt64(schemaAt(index)); }
    double fieldAsFloat(int index) { return fieldAsFloat(schemaAt(index)); }
    bool fieldAsBoolean(int index) { return fieldAsBoolean(schemaAt(index)); }
    QString fieldAsString(int index) { return fieldAsString(schemaAt(index)); }

    // Raw writes: no change protocol, no events, no commands.
    void storeInteger(CKTBFieldSchema *fs, int32_t value);
    void storeInt64(CKTBFieldSchema *fs, int64_t value);
    void storeUInt64(CKTBFieldSchema *fs, uint64_t value);
    void storeGUID(CKTBFieldSchema *fs, const GUID &value);
    void storeBoolean(CKTBFieldSchema *fs, uint8_t value);
    void storeFloat(CKTBFieldSchema *fs, double value, bool round);
    void storeBlob(CKTBFieldSchema *fs, const QByteArray &bytes);
    void storeString(CKTBFieldSchema *fs, const QString &text);
    void storeText(CKTBFieldSchema *fs, const QString &text);
    void storeVariant(CKTBFieldSchema *fs, const QVariant &value);
    void storeExpressionText(CKTBFieldSchema *fs, const QString &text);
    void setNullFlag(CKTBFieldSchema *fs, bool flag);
    void setNull(CKTBFieldSchema *fs, bool flag);
    void setInvalid(CKTBFieldSchema *fs, bool flag);
    void setFlag5(CKTBFieldSchema *fs, bool flag);
    double roundForField(CKTBFieldSchema *fs, double value);

    void checkModifiable();
    bool isLocked() const;
    [[noreturn]] void raiseFieldError(CKTBFieldSchema *fs, const QString &message, int code);
    bool loadingTextWrite(const QString &name, const QString &text);

    // Value comparisons of a slot (-1, 0, 1).
    int compareFields(CKTBFieldSchema *fs, CKTBRecord *other, CKTBFieldSchema *otherFs);
    int compareVariant(CKTBFieldSchema *fs, const QVariant &value);
    int compareData(CKTBFieldSchema *fs, IKXPData *value);

    // Binary image of the record.
    int saveToDevice(QIODevice *device, bool withComputed, bool unicode);
    // fieldPositions: current positions in stream order; storedKinds: the kinds they were written with.
    void loadFromDevice(QIODevice *device, bool withComputed, bool split, const QVector<int32_t> &fieldPositions,
                        const QVector<int32_t> &storedKinds, bool unicode);
    // The same from a source that stays open over the records of a block.
    void loadFromInput(CKTBRecordInput &input, bool withComputed, bool split, const QVector<int32_t> &fieldPositions,
                       const QVector<int32_t> &storedKinds, bool unicode);
    // With a tail, texts that fit go into it (see commitTail).
    void readValue(CKTBRecordInput &input, uint8_t *slot, int dataType, bool unicode, CKTBTextTail *tail = nullptr);
    void writeValue(QIODevice *device, const uint8_t *slot, int dataType, bool unicode);
    void readFlagsAndValue(CKTBRecordInput &input, uint8_t *slot, int dataType, bool unicode,
                           CKTBTextTail *tail = nullptr);
    // Moves the texts of a record just loaded into its value block (as far as they fit), so
    // they cost no allocation of their own; later writes store texts as before.
    void packTexts();
    // The same for a record whose texts were read into tail (made from blockBytes() before the
    // first): the texts still held as strings join them as far as they fit, and the block
    // takes the tail. dropTail instead turns the texts read into the tail back into empty
    // strings (a read that broke off).
    void commitTail(CKTBTextTail &tail);
    void dropTail();
    // Gives the record its own copy of every text it shares with another record, so that its
    // reads and its release do not touch the other's memory.
    void ownTexts();

    // IKTBRecord
    IKTBField *fieldByPath(const QString &path) override;
    void Delete() override;
    int32_t level(const QString &parentFieldName) override;
    bool isLeaf(const QString &parentFieldName) override;
    bool isRoot(const QString &parentFieldName) override;
    bool isDetached() override { return m_recNo == -1; }
    IKXPData *evalExpr(const QString &text) override;
    QString transferParams(const QString &text) override;
    IKTBExprEvaluator *createExprEvaluator(const QString &text) override;
    IKTBVarInfo *createVarInfo(const QString &text) override;
    void assign(IKTBRecord *record) override;
    bool hasDetail(bool includeAll) override;
    bool isAncestorOf(IKTBRecord *record, const QString &path) override;
    IKTBRecord *recordByPath(const QString &path) override;
    IKTBRecord *masterRecord(int32_t index) override;
    IKTBRecordList *recordsByPath(const QString &path) override;
    IKTBRecordList *relatedRecords(const QString &tableName, const QString &path, bool includeChildren) override;
    IKTBTable *table() override;
    int32_t recNo() override { return static_cast<int32_t>(m_recNo); }
    int32_t id() override;
    void setID(int32_t value) override;
    QVariant idValue() override;
    void setIDValue(const QVariant &value) override;
    int64_t id64() override;
    void setID64(int64_t value) override;
    int32_t fieldCount() override;
    IKTBField *fields(int32_t index) override;
    IKTBField *findField(const QString &name) override;
    QString asString(const QString &name) override;
    void setAsString(const QString &name, const QString &text) override;
    QString asText(const QString &name) override;
    void setAsText(const QString &name, const QString &text) override;
    int32_t asInteger(const QString &name) override;
    void setAsInteger(const QString &name, int32_t value) override;
    int64_t asInt64(const QString &name) override;
    void setAsInt64(const QString &name, int64_t value) override;
    uint64_t asUInt64(const QString &name) override;
    void setAsUInt64(const QString &name, uint64_t value) override;
    GUID asGUID(const QString &name) override;
    void setAsGUID(const QString &name, const GUID &value) override;
    bool asBoolean(const QString &name) override;
    void setAsBoolean(const QString &name, bool value) override;
    double asFloat(const QString &name) override;
    void setAsFloat(const QString &name, double value) override;
    QVariant value(const QString &name) override;
    void setValue(const QString &name, const QVariant &value) override;
    QString expression(const QString &name) override;
    void setExpression(const QString &name, const QString &text) override;
    IKTBTable *asTable(const QString &name) override;
    bool isNull(const QString &name) override;
    void setIsNull(const QString &name, bool value) override;
    bool dataIsNull(const QString &name) override;
    void setDataIsNull(const QString &name, bool value) override;
    bool isInvalid(const QString &name) override;
    bool flag5(const QString &name) override;
    void setFlag5(const QString &name, bool value) override;
    int32_t tag() override { return m_extra ? m_extra->tag : 0; }
    void setTag(int32_t value) override;
    QString asStringOf(int32_t index) override;
    QString asTextOf(int32_t index) override;
    int32_t asIntegerOf(int32_t index) override;
    int64_t asInt64Of(int32_t index) override;
    uint64_t asUInt64Of(int32_t index) override;
    GUID asGUIDOf(int32_t index) override;
    bool asBooleanOf(int32_t index) override;
    double asFloatOf(int32_t index) override;
    QVariant valueOf(int32_t index) override;
    QString expressionOf(int32_t index) override;
    IKTBTable *asTableOf(int32_t index) override;
    bool isNullOf(int32_t index) override;
    bool dataIsNullOf(int32_t index) override;
    bool isInvalidOf(int32_t index) override;
    bool flag5Of(int32_t index) override;

    // Answers the expression's variables (as IKXPQueryVarValueEvent).
    void onQueryVarValue(IKXPVarNode *node, void *context);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    void release();

private:
    void releaseModifyRules(CKTBRecordModifyRuleObjectList *list, bool full);
    void addForDeletion(CKTBRecordObjectList *list, CKTBRecord *record, bool cascade);
    void collectCascade(CKTBRecordObjectList *list, CKTBRecord *record);
    void checkRestrict(CKTBRecord *record);
    void checkDeleteRules(CKTBRecordObjectList *list, int from);
    // Side cells of texts and blob blocks, numbered by the 32-bit cell number in the slot.
    void initText(uint8_t *p);
    void destroyText(uint8_t *p);
    QString textAt(const uint8_t *p) const;
    int textLengthAt(const uint8_t *p) const;
    uint8_t *textCellAt(const uint8_t *p) const;
    void setTextAt(uint8_t *p, const QString &text);
    // Points the text cell at a text of the tail being read (word from CKTBTextTail::take).
    void setTextWordAt(uint8_t *p, uint64_t word);
    void initBlob(uint8_t *slot);
    char *blobBlock(const uint8_t *slot) const;
    void setBlob(uint8_t *slot, int32_t length, char *block);
    void freeBlob(uint8_t *slot);
    void storeBlobBytes(uint8_t *slot, const char *data, int32_t length);
    char *&blobCell(const uint8_t *slot) const;

    void readFields(CKTBRecordInput &input, bool withComputed, bool split, const CKTBFieldStep *steps, int count,
                    bool unicode, CKTBTextTail *tail);
    void initialise();
    void registerUnlinked();
    void unregisterUnlinked();
    void emptySlot(CKTBFieldSchema *fs, uint8_t *slot);
    void markNull(CKTBFieldSchema *fs, uint8_t *slot);
    uint8_t *checkedSlot(CKTBFieldSchema *fs);
    [[noreturn]] void raiseTypeDisabled(CKTBFieldSchema *fs);
    CKTBField *createFieldObject(int index);
    CKTBFieldSchema *primaryKeySchema() const;

    // What few records need: field objects, relations, rules, the tag. Made on first use and
    // kept until the record goes; the field objects' part is published for lock-free reads.
    struct Extra {
        CKTBField **fieldObjects = nullptr;
        int fieldObjectSlots = 0;
        int32_t fieldObjectCount = 0;
        int32_t tag = 0;
        CKTBRecordModifyRuleObjectList *modifyRules = nullptr;
        CKTBRecordDetailList *detailList = nullptr;
        CKTBRecordVarValueEvent *varValueEvent = nullptr;
    };
    Extra *extra() const { return __atomic_load_n(&m_extra, __ATOMIC_ACQUIRE); }
    Extra &ensureExtra();
    QMutex *mutex() const;
    // The value block: text cells, blob cells and mask cells (8 bytes each), the slots, then
    // the tail of texts packed after a load. A text cell holds a QString, or, with its low bit
    // set, where its text lies in the tail: the offset from the block's start in bits 32..63,
    // the length in bits 2..31, bit 1 set for Latin-1 (else UTF-16).
    uint8_t *blockStart() const { return m_values - cellBytes(); }
    size_t cellBytes() const { return 8 * (size_t(m_textCount) + m_blobCount + m_refMaskCount); }
    size_t blockBytes() const { return cellBytes() + size_t(m_valuesSize > 0 ? m_valuesSize : 1) + m_tailBytes; }
    uint8_t *textCells() const { return blockStart(); }
    char **blobs() const { return reinterpret_cast<char **>(blockStart() + 8 * size_t(m_textCount)); }
    void freeBlock();

    CKTBTable *m_table = nullptr;
    uint8_t *m_values = nullptr;
    Extra *m_extra = nullptr;
    int32_t m_recNo = -1;
    int32_t m_valuesSize = 0;
    uint16_t m_textCount = 0;
    uint16_t m_blobCount = 0;
    uint16_t m_refMaskCount = 0;
    uint8_t m_deleteMark = 0;
    uint8_t m_tailBytes = 0;
};
