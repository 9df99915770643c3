#pragma once
// Static cell options, interned like the formats: a cell's option object points at a record of
// the template's option pool and moves to another record when a value changes.
#include "ikrtformat.h"
#include "kinterfaceobject.h"
#include <QString>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <list>
#include <memory>
#include <unordered_map>

class QDomElement;
class CKRTCellOptionPool;

struct CKRTCellOptionValues {
    bool breakAfterRow = false;
    bool breakAfterCol = false;
    bool cellVisible = true;
    bool rowVisible = true;
    bool colVisible = true;
    bool canSort = true;
    int32_t contentMergeDirection = 0;
    QString leastExtendCount = QStringLiteral("1");

    bool operator==(const CKRTCellOptionValues &other) const;
    bool operator!=(const CKRTCellOptionValues &other) const { return !(*this == other); }
    size_t hash() const;
};

class CKRTCellOptionRecord : public CKRTCellOptionValues {
public:
    int32_t refCount() const { return m_refCount; }
    CKRTCellOptionPool *pool() const { return m_pool; }

private:
    friend class CKRTCellOptionPool;
    CKRTCellOptionRecord(const CKRTCellOptionValues &values, CKRTCellOptionPool *pool, size_t hash)
        : CKRTCellOptionValues(values), m_pool(pool), m_hash(hash)
    {
    }

    int32_t m_refCount = 0;
    CKRTCellOptionPool *m_pool;
    size_t m_hash;
    std::list<std::unique_ptr<CKRTCellOptionRecord>>::iterator m_place;
};

class CKRTCellOptionPool {
public:
    CKRTCellOptionPool();
    CKRTCellOptionPool(const CKRTCellOptionPool &) = delete;
    CKRTCellOptionPool &operator=(const CKRTCellOptionPool &) = delete;
    virtual ~CKRTCellOptionPool();

    // The record equal to the values, or a new one with no reference appended at the end.
    CKRTCellOptionRecord *findOrAdd(const CKRTCellOptionValues &values);
    template <class Change> CKRTCellOptionRecord *derive(const CKRTCellOptionRecord *from, Change change)
    {
        CKRTCellOptionValues values = *from;
        change(values);
        return findOrAdd(values);
    }
    void addRef(CKRTCellOptionRecord *record) { ++record->m_refCount; }
    // Drops one reference; a record other than the first goes when none is left.
    void release(CKRTCellOptionRecord *record);

    int count() const { return int(m_records.size()); }
    // The record at a list position; std::out_of_range outside the list.
    const CKRTCellOptionRecord *recordAt(int index) const;
    CKRTCellOptionRecord *first() const;

private:
    struct Key {
        const CKRTCellOptionValues *values;
        size_t hash;
    };
    struct KeyHash {
        size_t operator()(const Key &key) const { return key.hash; }
    };
    struct KeyEqual {
        bool operator()(const Key &a, const Key &b) const { return a.hash == b.hash && *a.values == *b.values; }
    };

    std::list<std::unique_ptr<CKRTCellOptionRecord>> m_records;
    std::unordered_map<Key, CKRTCellOptionRecord *, KeyHash, KeyEqual> m_index;
};

class CKRTCellOption : public KNoRefInterfaceObject, public IKRTCellOption {
public:
    // Refers to the pool's first record; a pool without records raises std::out_of_range.
    explicit CKRTCellOption(CKRTCellOptionPool *pool);
    CKRTCellOption(const CKRTCellOption &) = delete;
    CKRTCellOption &operator=(const CKRTCellOption &) = delete;
    ~CKRTCellOption() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    bool breakAfterCol() override { return m_record->breakAfterCol; }
    bool breakAfterRow() override { return m_record->breakAfterRow; }
    bool cellVisible() override { return m_record->cellVisible; }
    void setBreakAfterCol(bool value) override;
    void setBreakAfterRow(bool value) override;
    void setCellVisible(bool value) override;
    bool colVisible() override { return m_record->colVisible; }
    bool rowVisible() override { return m_record->rowVisible; }
    QString leastExtendCount() override { return m_record->leastExtendCount; }
    void setColVisible(bool value) override;
    void setRowVisible(bool value) override;
    void setLeastExtendCount(const QString &value) override;
    bool canSort() override { return m_record->canSort; }
    void setCanSort(bool value) override;
    KRTContentMergeDirection contentMergeDirection() override
    {
        return KRTContentMergeDirection(m_record->contentMergeDirection);
    }
    void setContentMergeDirection(KRTContentMergeDirection value) override;

    void assign(const CKRTCellOption &other);
    CKRTCellOptionPool *pool() const { return m_record->pool(); }
    const CKRTCellOptionRecord *record() const { return m_record; }
    void setValues(const CKRTCellOptionValues &values);

    // The values as attributes of a cell's element, each left out when it holds its default.
    void loadFromXML(const QDomElement &element);
    void saveToXML(QDomElement &element) const;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    void moveTo(CKRTCellOptionRecord *record);

    CKRTCellOptionRecord *m_record;
};
