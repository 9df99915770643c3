#pragma once
// Quantity tables over a page store: each an 8-byte entry of the global-data area (allocation
// state, B+ tree root) over record blocks; the decoder of their fields; the manager that opens a
// store from a copy of its input stream.
#include "blockmanager.h"
#include "bptree.h"
#include "pagemanager.h"
#include <QByteArray>
#include <memory>
#include <string>

class QBuffer;
class QIODevice;

// Decodes the values of one block: bytes, int32, doubles and texts (int32 length, then the bytes)
// in order, never past the block's end.
class TKOLMQtyDataTransfer {
public:
    void Reset(const TBlockBuffer &block) { Reset(block.data(), int32_t(block.size())); }
    void Reset(const uint8_t *block, int32_t size);
    uint8_t ReadByte();
    int32_t ReadInt32();
    double ReadDouble();
    std::string ReadText();
    void SkipText();
    int32_t Remaining() const { return int32_t(m_end - m_cursor); }

private:
    void Need(int64_t size) const;
    int32_t ReadLength();
    const uint8_t *m_start = nullptr;
    const uint8_t *m_cursor = nullptr;
    const uint8_t *m_end = nullptr;
};

struct TQtyTableEntry {
    int32_t AllocState = 0;
    int32_t RootPage = 0;
};

// What both table bases share: the entry, the block manager and the tree.
class TQtyFileTable {
public:
    TQtyFileTable(TPageManager *pageManager, int32_t entryOffset, bool checkKeyOrder);
    virtual ~TQtyFileTable() = default;
    TQtyFileTable(const TQtyFileTable &) = delete;
    TQtyFileTable &operator=(const TQtyFileTable &) = delete;

    int32_t EntryOffset() const { return m_entryOffset; }
    const TQtyTableEntry &Entry() const { return m_entry; }
    TBlockManager &Blocks() { return *m_blocks; }
    TBPTree &Tree() { return *m_tree; }

    virtual void BeginRead() = 0;
    virtual void EndRead() = 0;

    // The common query: read lock, tree query, one record per entry decoded from its block in
    // list order; the lock and every buffer are let go also when a step fails.
    template <class Record, class Query, class Decode>
    void ReadRecords(std::vector<Record> &records, Query query, TKOLMQtyDataTransfer &transfer, Decode decode)
    {
        struct Reading {
            TQtyFileTable &Table;
            explicit Reading(TQtyFileTable &table) : Table(table) { Table.BeginRead(); }
            ~Reading() { Table.EndRead(); }
        } reading(*this);
        std::unique_ptr<TIndexInfoList> list = query(*m_tree);
        records.resize(size_t(list->Count()));
        TBlockBuffer block;
        for (int32_t i = 0; i < list->Count(); ++i) {
            m_blocks->ReadBlock(list->Address(i), block);
            transfer.Reset(block);
            decode(transfer, records[size_t(i)]);
        }
    }

protected:
    TPageManager *m_pageManager;

private:
    void WriteEntryPart(int32_t part, int32_t value);
    int32_t m_entryOffset;
    TQtyTableEntry m_entry;
    std::unique_ptr<TBlockManager> m_blocks;
    std::unique_ptr<TBPTree> m_tree;
};

// A rebar table: one locker of its own and the manager's shared decoder.
class TKOLMFileBaseTable : public TQtyFileTable {
public:
    TKOLMFileBaseTable(TPageManager *pageManager, TKOLMQtyDataTransfer *transfer, int32_t entryOffset);
    void BeginRead() override { m_locker.BeginRead(); }
    void EndRead() override { m_locker.EndRead(); }
    TKOLMQtyDataTransfer &Transfer() { return *m_transfer; }

private:
    TKOLMQtyDataTransfer *m_transfer;
    TReadWriteLocker m_locker;
};

// A civil table: one locker shared by every table of its manager.
class TKVQFileBaseTable : public TQtyFileTable {
public:
    TKVQFileBaseTable(TPageManager *pageManager, int32_t entryOffset, TReadWriteLocker *sharedLocker,
                      bool checkKeyOrder);
    void BeginRead() override { m_locker->BeginRead(); }
    void EndRead() override { m_locker->EndRead(); }

private:
    TReadWriteLocker *m_locker;
};

// Opens a store from a whole in-memory copy of its input; subclasses name their tables and their
// global-data size. Subclass destructors call Close, since the tables are theirs.
class TKOLMQtyBaseManager {
public:
    TKOLMQtyBaseManager();
    virtual ~TKOLMQtyBaseManager();
    TKOLMQtyBaseManager(const TKOLMQtyBaseManager &) = delete;
    TKOLMQtyBaseManager &operator=(const TKOLMQtyBaseManager &) = delete;

    void Open(QIODevice *stream);
    void Close();
    bool IsOpen() const { return m_pageManager != nullptr; }

protected:
    virtual void CloseTables() {}
    virtual void OpenTables() {}
    virtual int32_t GlobalDataSize() const { return 16; }
    TPageManager *PageManager() const { return m_pageManager.get(); }
    TKOLMQtyDataTransfer *Transfer() { return &m_transfer; }

private:
    QByteArray m_copy;
    std::unique_ptr<QBuffer> m_stream;
    std::unique_ptr<TPageManager> m_pageManager;
    TKOLMQtyDataTransfer m_transfer;
};

namespace kqty {
// The whole of a readable stream from its start, left positioned at its end.
QByteArray readWholeStream(QIODevice *stream);
} // namespace kqty
