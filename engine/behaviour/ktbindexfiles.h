#pragma once
// The in-memory indexes of a table: one ordered tree of key nodes per indexed field, each node
// holding the records that carry its key in record-number order. Rebuilt from the records,
// kept current by the table on insert, delete, move and value change; nothing is stored.
#include "kinterfaceobject.h"
#include "kinterfaceobjectlist.h"
#include "ktbindexinterfaces.h"
#include "kvnexception.h"
#include <QString>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <vector>

class CKTBTable;
class CKTBRecord;
class CKTBIndexFile;
class CKTBIndexFiles;
class CKTBIndexFileIterator;

class KTBIndexFilesException : public KVNException {
public:
    KTBIndexFilesException(const QString &message, IKTBIndexFiles *sender, int code)
        : KVNException(message, code), m_sender(sender)
    {
    }
    ~KTBIndexFilesException() override;
    IKTBIndexFiles *sender() const { return m_sender; }

private:
    IKTBIndexFiles *m_sender;
};

class KTBIndexFileException : public KVNException {
public:
    KTBIndexFileException(const QString &message, IKTBIndexFile *indexFile, int code)
        : KVNException(message, code), m_indexFile(indexFile)
    {
    }
    ~KTBIndexFileException() override;
    IKTBIndexFile *indexFile() const { return m_indexFile; }

private:
    IKTBIndexFile *m_indexFile;
};

// What an index needs of its field.
struct KTBIndexFieldInfo {
    QString name;
    int32_t category = 0; // dataTypeCategory of the field's data type
    int32_t dataType = 0;
    bool caseSensitive = false;
    bool indexed = false;
};

// How the indexes read their table: its field schemas and records and the key values those
// hold. The table's own source reads CKTBRecord; a small fake serves the tests.
class CKTBIndexSource {
public:
    virtual ~CKTBIndexSource();
    virtual QString tableName() = 0;
    virtual int32_t fieldCount() = 0;
    virtual KTBIndexFieldInfo fieldInfo(int32_t fieldIndex) = 0;
    // -1 when the table schema has no such field.
    virtual int32_t fieldIndexOf(const QString &fieldName) = 0;
    // Borrowed, may be null.
    virtual IKTBFieldSchema *fieldSchema(int32_t fieldIndex) = 0;
    virtual int32_t recordCount() = 0;
    virtual CKTBRecord *recordAt(int32_t index) = 0;
    virtual int32_t recNo(CKTBRecord *record) = 0;
    virtual bool ownsRecord(CKTBRecord *record) = 0;
    // The record's interface with one reference added; and back again.
    virtual IKTBRecord *recordInterface(CKTBRecord *record) = 0;
    virtual CKTBRecord *recordObject(IKTBRecord *record) = 0;
    virtual bool isNull(CKTBRecord *record, int32_t fieldIndex) = 0;
    virtual int32_t asInteger(CKTBRecord *record, int32_t fieldIndex) = 0;
    virtual QString asString(CKTBRecord *record, int32_t fieldIndex) = 0;
    // Exact three-way comparisons for the categories without a cached key (float, Boolean,
    // date-time, 64-bit, GUID); lookups and inserts both use them, so they always agree.
    virtual int compareRecords(CKTBRecord *a, CKTBRecord *b, int32_t fieldIndex) = 0;
    virtual int compareValue(CKTBRecord *record, int32_t fieldIndex, const QVariant &value) = 0;
};

// The records under one key, in record-number order; a single record is held directly.
class CKTBIndexRecordNodeData {
public:
    CKTBIndexRecordNodeData(CKTBRecord *record, bool nullKey);
    virtual ~CKTBIndexRecordNodeData();
    CKTBIndexRecordNodeData(const CKTBIndexRecordNodeData &) = delete;
    CKTBIndexRecordNodeData &operator=(const CKTBIndexRecordNodeData &) = delete;

    bool nullKey() const { return m_nullKey; }
    int32_t count() const { return m_multiple ? static_cast<int32_t>(m_many->size()) : (m_one ? 1 : 0); }
    CKTBRecord *records(int32_t index) const;
    CKTBRecord *first() const { return m_multiple ? m_many->front() : m_one; }
    void add(CKTBRecord *record, CKTBIndexSource *source);
    // False when the record is not held.
    bool remove(CKTBRecord *record, CKTBIndexSource *source);
    // Binary search by record number: found flag, position (insertion position when not found).
    bool search(CKTBRecord *record, CKTBIndexSource *source, int32_t &position) const;

private:
    bool m_nullKey;
    bool m_multiple = false;
    CKTBRecord *m_one = nullptr;
    std::vector<CKTBRecord *> *m_many = nullptr;
};

// The node of an integer index, with its key cached (0 for the null node).
class CKTBIntKeyIndexRecordNode : public CKTBIndexRecordNodeData {
public:
    CKTBIntKeyIndexRecordNode(CKTBRecord *record, bool nullKey, int32_t key)
        : CKTBIndexRecordNodeData(record, nullKey), m_key(key)
    {
    }
    int32_t key() const { return m_key; }

private:
    const int32_t m_key;
};

struct CKTBIndexTreeNode {
    CKTBIndexRecordNodeData *data = nullptr;
    CKTBIndexTreeNode *parent = nullptr;
    CKTBIndexTreeNode *left = nullptr;
    CKTBIndexTreeNode *right = nullptr;
    bool red = true;
};

// Result of a positioning search.
struct KTBIndexLocation {
    bool found = false;
    CKTBIndexTreeNode *node = nullptr;
    int32_t position = 0;
};

class CKTBIndexFileIterator : public KInterfaceObject, public IKTBIndexFileIterator {
public:
    explicit CKTBIndexFileIterator(CKTBIndexFile *indexFile);
    ~CKTBIndexFileIterator() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    void first() override;
    void last() override;
    void next() override;
    void prior() override;
    bool locate(const QVariant &value, int32_t mode) override;
    IKTBRecord *current() override;
    bool locateRecord(IKTBRecord *record) override;

    bool locateRecord(CKTBRecord *record);
    // No reference added; null without a current record.
    CKTBRecord *currentRecord() const;
    CKTBIndexTreeNode *node() const { return m_node; }
    int32_t position() const { return m_position; }
    void reset();

    // Told by the index file.
    void nodeRemoved(CKTBIndexTreeNode *node);
    void indexGone();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    [[noreturn]] void raiseNoCursor();
    CKTBIndexFile *m_indexFile;
    CKTBIndexTreeNode *m_node = nullptr;
    int32_t m_position = 0;
};

class CKTBIndexFile : public KInterfaceObject, public IKTBIndexFile {
public:
    // Builds the tree from the source's records at once.
    CKTBIndexFile(CKTBIndexFiles *owner, int32_t fieldIndex);
    ~CKTBIndexFile() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBIndexFile
    IKTBRecordList *findRecords(const QVariant &value) override;
    IKTBIndexFileIterator *newIterator() override;
    QString fieldName() override { return m_field.name; }
    int32_t fieldIndex() override { return m_fieldIndex; }
    IKTBFieldSchema *fieldSchema() override;
    IKTBRecord *findRecord(const QVariant &value) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

    void addRecord(CKTBRecord *record);
    void removeRecord(CKTBRecord *record);
    void rebuild();
    void clear();

    CKTBIndexTreeNode *find(const QVariant &value);
    CKTBIndexTreeNode *findByInt(int32_t key);
    CKTBIndexTreeNode *findNode(CKTBRecord *record);
    KTBIndexLocation locate(const QVariant &value, int32_t kind);
    KTBIndexLocation locateByInt(int32_t key, int32_t kind);
    KTBIndexLocation locateRecord(CKTBRecord *record);
    // The records of a value's node appended to out, in record-number order.
    void collectRecords(const QVariant &value, std::vector<CKTBRecord *> &out);

    int32_t nodeCount() const { return m_nodeCount; }
    int32_t category() const { return m_field.category; }
    CKTBIndexTreeNode *root() const { return m_root; }
    CKTBIndexTreeNode *firstNode() const;
    CKTBIndexTreeNode *lastNode() const;
    static CKTBIndexTreeNode *successor(CKTBIndexTreeNode *node);
    static CKTBIndexTreeNode *predecessor(CKTBIndexTreeNode *node);
    CKTBIndexSource *source() const { return m_source; }
    CKTBIndexFileIterator *cursor() const { return m_cursor; }
    CKTBIndexFiles *owner() const { return m_owner; }

    // Cuts the file from its set when the set drops it: empty, and every operation finds nothing.
    void detach();
    void registerIterator(CKTBIndexFileIterator *iterator);
    void unregisterIterator(CKTBIndexFileIterator *iterator);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Makes the record list that findRecords hands out.
    virtual IKTBRecordList *newRecordList(const std::vector<CKTBRecord *> &records);

private:
    struct Key;
    void readKey(CKTBRecord *record, Key &key);
    void keyOfValue(const QVariant &value, Key &key);
    int compareKeyToNode(const Key &key, CKTBIndexTreeNode *node);
    bool unordered() const;
    CKTBIndexTreeNode *findKey(const Key &key);
    KTBIndexLocation locateKey(const Key &key, int32_t kind);
    void rotateLeft(CKTBIndexTreeNode *x);
    void rotateRight(CKTBIndexTreeNode *x);
    void insertFixup(CKTBIndexTreeNode *z);
    void unlink(CKTBIndexTreeNode *z);
    void deleteFixup(CKTBIndexTreeNode *x, CKTBIndexTreeNode *xParent);
    void freeTree(CKTBIndexTreeNode *node);

    CKTBIndexFiles *m_owner;
    CKTBIndexSource *m_source;
    int32_t m_fieldIndex;
    KTBIndexFieldInfo m_field;
    CKTBIndexTreeNode *m_root = nullptr;
    CKTBIndexFileIterator *m_cursor = nullptr; // one reference
    std::vector<CKTBIndexFileIterator *> m_iterators;
    int32_t m_nodeCount = 0;
    int32_t m_tag = 0;
};

class CKTBIndexFiles : public KInterfaceObject, public IKTBIndexFiles {
public:
    // The table's own indexes; they read its schema and records.
    explicit CKTBIndexFiles(CKTBTable *table);
    // Indexes over another source, which the set owns.
    explicit CKTBIndexFiles(CKTBIndexSource *source);
    ~CKTBIndexFiles() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    // IKTBIndexFiles
    int32_t indexOf(const QString &fieldName) override;
    IKTBIndexFile *findByName(const QString &fieldName) override;
    int32_t count() override
    {
        ensureBuilt();
        return m_files.count();
    }
    IKTBIndexFile *items(int32_t index) override;
    int32_t tag() override { return m_tag; }
    void setTag(int32_t value) override { m_tag = value; }

    void rebuild();
    // Releases every index file; lookups fail until the next rebuild.
    void clear();
    // With deferred builds, rebuild only notes which fields are indexed and the trees are built
    // from the records on first use; a table that is filled, read and dropped never pays for
    // them. Records that would make the build raise are checked at once, so rebuild still
    // raises where it did.
    void setDeferredBuild(bool deferred) { m_deferred = deferred; }
    // Builds what a deferred build still owes first.
    CKTBIndexFile *createIndexFile(int32_t fieldIndex);
    CKTBIndexFile *find(int32_t fieldIndex) const;
    CKTBIndexFile *findFile(const QString &fieldName) const;
    // No reference added; out of range raises code 50.
    CKTBIndexFile *itemAt(int32_t index) const;
    void addRecord(CKTBRecord *record);
    void removeRecord(CKTBRecord *record);
    // A move renumbers the record, and its place inside a key node follows its number: the
    // record leaves every index while it still has its old number and comes back with the new.
    void beforeRecordMove(CKTBRecord *record);
    void afterRecordMove(CKTBRecord *record);
    // After the records were re-sorted and renumbered: every index file is rebuilt in place,
    // so that references callers hold stay valid.
    void sortChanged();

    CKTBTable *table() const { return m_table; }
    CKTBIndexSource *source() const { return m_source; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void build();
    // Readers of a table may share it across threads, so the first use builds under a lock.
    void ensureBuilt() const
    {
        if (m_stale.load(std::memory_order_acquire))
            const_cast<CKTBIndexFiles *>(this)->buildPending();
    }
    void buildPending();
    bool pendingField(int32_t fieldIndex) const;
    int32_t positionOf(const QString &fieldName) const;
    CKTBIndexFile *addIndexFile(int32_t fieldIndex);

    CKTBTable *m_table;
    CKTBIndexSource *m_source; // owned
    bool m_deferred = false;
    std::atomic<bool> m_stale{false};
    std::mutex m_buildLock;
    std::vector<bool> m_pending; // the indexed fields by position while the build waits
    KInterfaceObjectList<CKTBIndexFile *> m_files{true};
    std::vector<CKTBIndexFile *> m_map; // by field index; empty when nothing is indexed
    int32_t m_tag = 0;
};
