#include "kvqedoqtymanager.h"
#include "kqtyerrors.h"
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <climits>

using namespace kqty;

namespace {

#ifdef KVQ_CHECK_KEY_ORDER
constexpr bool kCheckKeyOrder = true;
#else
constexpr bool kCheckKeyOrder = false;
#endif

// The table kinds of a part, by entry offset; only the entity report quantities are decoded.
#define KVQ_TABLE(name)                                                                                                \
    class name : public TKVQFileBaseTable {                                                                            \
    public:                                                                                                            \
        using TKVQFileBaseTable::TKVQFileBaseTable;                                                                    \
    }
KVQ_TABLE(TKVQReportQtyTable);
KVQ_TABLE(TKVQInternalQtyTable);
KVQ_TABLE(TKVQEDOQtyTable);
KVQ_TABLE(TKVQEntSumQtyTable);
KVQ_TABLE(TKVQEntBQWorkSumQtyTable);
KVQ_TABLE(TKVQEntNormWorkSumQtyTable);
KVQ_TABLE(TKVQEntReportQtyTable);
KVQ_TABLE(TKVQEntIndexQtyTable);
KVQ_TABLE(TKVQEDOPosInfoTable);
KVQ_TABLE(TKVQBQWorkQtyTable);
KVQ_TABLE(TKVQNormWorkQtyTable);
#undef KVQ_TABLE

TKVQFileBaseTable *createTable(int index, TPageManager *manager, TReadWriteLocker *locker)
{
    const int32_t offset = index * 8;
    switch (index) {
    case 0:
    case 2:
        return new TKVQReportQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 1:
    case 3:
        return new TKVQInternalQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 4:
    case 5:
        return new TKVQEDOQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 6:
    case 7:
        return new TKVQEntSumQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 8:
        return new TKVQEntBQWorkSumQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 9:
        return new TKVQEntNormWorkSumQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 10:
        return new TKVQEntReportQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 11:
        return new TKVQEntIndexQtyTable(manager, offset, locker, kCheckKeyOrder);
    case 12:
        return new TKVQEDOPosInfoTable(manager, offset, locker, kCheckKeyOrder);
    case 13:
        return new TKVQBQWorkQtyTable(manager, offset, locker, kCheckKeyOrder);
    default:
        return new TKVQNormWorkQtyTable(manager, offset, locker, kCheckKeyOrder);
    }
}

#ifdef KVQ_HEADER_SIZE_CHECK
// The newer files are told by their global-data size before anything else.
void checkGlobalSize(QIODevice *stream)
{
    uint8_t header[kHeaderSize];
    const qint64 position = stream->pos();
    if (!stream->seek(0) || stream->read(reinterpret_cast<char *>(header), kHeaderSize) != kHeaderSize)
        raise(sStreamReadError);
    stream->seek(position);
    if (readInt32(header + 8) != TKVQEDOQtyManager::kGlobalDataSize)
        raise(sGlobalSizeError);
}
#endif

} // namespace

TKVQEDOQtyManager::TKVQEDOQtyManager() = default;

TKVQEDOQtyManager::~TKVQEDOQtyManager()
{
    Clear();
}

QString TKVQEDOQtyManager::PartFileName(const QString &projectFileName, int part)
{
    const int slash = projectFileName.lastIndexOf(QLatin1Char('/'));
    const QString folder = projectFileName.left(slash + 1);
    QString base = projectFileName.mid(slash + 1);
    QString extension;
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        extension = base.mid(dot);
        base.truncate(dot);
    }
    return folder + base + QLatin1Char('_') + QStringLiteral("%1").arg(part, 2, 10, QLatin1Char(' ')) + extension;
}

void TKVQEDOQtyManager::Clear()
{
    for (auto &tables : m_tables)
        tables.clear();
    m_pageManagers.clear();
    m_streams.clear();
}

void TKVQEDOQtyManager::OpenPart(std::unique_ptr<QIODevice> stream)
{
#ifdef KVQ_HEADER_SIZE_CHECK
    checkGlobalSize(stream.get());
#endif
    std::unique_ptr<TPageManager> manager(new TPageManager(stream.get(), 8, 1024, false, kGlobalDataSize));
    std::vector<std::unique_ptr<TKVQFileBaseTable>> tables;
    for (int i = 0; i < kTables; ++i)
        tables.emplace_back(createTable(i, manager.get(), &m_locker));
    for (int i = 0; i < kTables; ++i)
        m_tables[size_t(i)].push_back(std::move(tables[size_t(i)]));
    m_streams.push_back(std::move(stream));
    m_pageManagers.push_back(std::move(manager));
}

// A missing part is an empty store in memory, read like any other part.
static std::unique_ptr<QIODevice> emptyPart()
{
    QByteArray bytes;
    {
        QBuffer writer(&bytes);
        writer.open(QIODevice::WriteOnly);
        TPageManager::CreateEmptyStore(&writer, TKVQEDOQtyManager::kGlobalDataSize);
    }
    std::unique_ptr<QBuffer> buffer(new QBuffer);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    return std::unique_ptr<QIODevice>(buffer.release());
}

void TKVQEDOQtyManager::OpenStreams(const TKVQStreamList &streams)
{
    Clear();
    try {
        for (int i = 0; i < kParts; ++i) {
            // Only a part the list does not hold is empty; a part stream without bytes is damage,
            // or a damaged project would read as one without quantities.
            if (size_t(i) >= streams.size()) {
                OpenPart(emptyPart());
                continue;
            }
            const std::string part = "part stream " + std::to_string(i);
            const QByteArray copy = readWholeStream(streams[size_t(i)]);
            if (copy.isEmpty())
                raise(part + ": the part holds no bytes");
            std::unique_ptr<QBuffer> buffer(new QBuffer);
            buffer->setData(copy);
            buffer->open(QIODevice::ReadOnly);
            try {
                OpenPart(std::unique_ptr<QIODevice>(buffer.release()));
            } catch (const std::exception &e) {
                raise(part + ": " + e.what());
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TKVQEDOQtyManager::OpenFiles(const QString &projectFileName)
{
    Clear();
    try {
        for (int i = 0; i < kParts; ++i) {
            const QString name = PartFileName(projectFileName, i);
            if (!QFileInfo(name).isFile()) {
                OpenPart(emptyPart());
                continue;
            }
            std::unique_ptr<QFile> file(new QFile(name));
            if (!file->open(QIODevice::ReadOnly))
                raise("Cannot open file \"" + name.toStdString() + "\". " + file->errorString().toStdString());
            const std::string part = "part file \"" + name.toStdString() + "\"";
            if (file->size() == 0)
                raise(part + ": the part holds no bytes");
            try {
                OpenPart(std::unique_ptr<QIODevice>(file.release()));
            } catch (const std::exception &e) {
                raise(part + ": " + e.what());
            }
        }
    } catch (...) {
        Clear();
        throw;
    }
}

void TKVQEDOQtyManager::DecodeEntReportQty(TKOLMQtyDataTransfer &in, TKVQEntReportQtyRecord &r)
{
    r.ElementID = in.ReadInt32();
    r.Code = in.ReadText();
    r.Value = in.ReadDouble();
    for (int32_t &v : r.Values4To7)
        v = in.ReadInt32();
    r.Value8 = in.ReadByte();
    r.IsBillQty = in.ReadByte();
    for (int32_t &v : r.Values10To15)
        v = in.ReadInt32();
    r.Value16 = in.ReadByte();
    for (std::string &v : r.Values17To19)
        v = in.ReadText();
    r.Value20 = in.ReadByte();
    r.Value21 = in.ReadInt32();
    r.HostElementID = in.ReadInt32();
    r.IsHostElement = in.ReadByte();
    for (int32_t &v : r.Values24To28)
        v = in.ReadInt32();
#ifdef KVQ_RECORD_HAS_VALUE29
    r.Value29 = in.ReadText();
#endif
}

void TKVQEDOQtyManager::CollectEntReportQty(std::vector<TKVQEntReportQtyRecord> &records)
{
    const TIDCodeKey low(INT_MIN, INT_MIN), high(INT_MAX, INT_MAX);
    TKOLMQtyDataTransfer transfer;
    std::vector<TKVQEntReportQtyRecord> part;
    for (const auto &table : m_tables[kEntReportQtyTable]) {
        table->ReadRecords(
            part, [&](TBPTree &tree) { return tree.FindRange(low.Bytes, high.Bytes, true, true); }, transfer,
            DecodeEntReportQty);
        records.insert(records.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
    }
}
