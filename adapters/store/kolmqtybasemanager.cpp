#include "kolmqtybasemanager.h"
#include "kqtyerrors.h"
#include <QBuffer>
#include <QIODevice>

using namespace kqty;

// --- TKOLMQtyDataTransfer ---

void TKOLMQtyDataTransfer::Reset(const uint8_t *block, int32_t size)
{
    m_start = m_cursor = block;
    m_end = block + (size > 0 ? size : 0);
}

void TKOLMQtyDataTransfer::Need(int64_t size) const
{
    if (m_end - m_cursor < size)
        raise(sRecordPastBlock);
}

uint8_t TKOLMQtyDataTransfer::ReadByte()
{
    Need(1);
    return *m_cursor++;
}

int32_t TKOLMQtyDataTransfer::ReadInt32()
{
    Need(4);
    const int32_t value = readInt32(m_cursor);
    m_cursor += 4;
    return value;
}

double TKOLMQtyDataTransfer::ReadDouble()
{
    Need(8);
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | m_cursor[i];
    m_cursor += 8;
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

int32_t TKOLMQtyDataTransfer::ReadLength()
{
    const int32_t length = ReadInt32();
    if (length <= 0)
        return 0;
    Need(length);
    return length;
}

std::string TKOLMQtyDataTransfer::ReadText()
{
    const int32_t length = ReadLength();
    std::string text(reinterpret_cast<const char *>(m_cursor), size_t(length));
    m_cursor += length;
    return text;
}

void TKOLMQtyDataTransfer::SkipText()
{
    m_cursor += ReadLength();
}

// --- tables ---

TQtyFileTable::TQtyFileTable(TPageManager *pageManager, int32_t entryOffset, bool checkKeyOrder)
    : m_pageManager(pageManager), m_entryOffset(entryOffset)
{
    KQTY_ASSERT(pageManager != nullptr);
    uint8_t entry[8];
    pageManager->ReadGlobalData(entryOffset, entry, 8);
    m_entry.AllocState = readInt32(entry);
    m_entry.RootPage = readInt32(entry + 4);
    m_blocks.reset(new TBlockManager(pageManager, m_entry.AllocState, [this](int32_t state) { WriteEntryPart(0, state); }));
    m_tree.reset(new TBPTree(pageManager, new TIDCodeKeyBPTreeNode, m_entry.RootPage, checkKeyOrder,
                             [this](int32_t root) { WriteEntryPart(1, root); }));
    m_tree->Flag = 1;
}

void TQtyFileTable::WriteEntryPart(int32_t part, int32_t value)
{
    uint8_t bytes[4];
    writeInt32(bytes, value);
    m_pageManager->WriteGlobalData(m_entryOffset + 4 * part, bytes, 4);
    (part == 0 ? m_entry.AllocState : m_entry.RootPage) = value;
}

TKOLMFileBaseTable::TKOLMFileBaseTable(TPageManager *pageManager, TKOLMQtyDataTransfer *transfer, int32_t entryOffset)
    : TQtyFileTable(pageManager, entryOffset, false), m_transfer(transfer)
{
    KQTY_ASSERT(transfer != nullptr);
}

TKVQFileBaseTable::TKVQFileBaseTable(TPageManager *pageManager, int32_t entryOffset, TReadWriteLocker *sharedLocker,
                                     bool checkKeyOrder)
    : TQtyFileTable(pageManager, entryOffset, checkKeyOrder), m_locker(sharedLocker)
{
    KQTY_ASSERT(sharedLocker != nullptr);
}

// --- TKOLMQtyBaseManager ---

QByteArray kqty::readWholeStream(QIODevice *stream)
{
    KQTY_ASSERT(stream != nullptr);
    if (!stream->isReadable())
        raise(sStreamReadError);
    if (!stream->isSequential() && !stream->seek(0))
        raise(sStreamReadError);
    return stream->readAll();
}

TKOLMQtyBaseManager::TKOLMQtyBaseManager() = default;

TKOLMQtyBaseManager::~TKOLMQtyBaseManager()
{
    Close();
}

void TKOLMQtyBaseManager::Open(QIODevice *stream)
{
    Close();
    m_copy = readWholeStream(stream);
    try {
        m_stream.reset(new QBuffer(&m_copy));
        m_stream->open(QIODevice::ReadOnly);
        m_pageManager.reset(new TPageManager(m_stream.get(), 8, 1024, false, GlobalDataSize()));
        OpenTables();
    } catch (...) {
        Close();
        throw;
    }
}

void TKOLMQtyBaseManager::Close()
{
    if (m_pageManager)
        CloseTables();
    m_pageManager.reset();
    m_stream.reset();
    m_copy = QByteArray();
}
