#pragma once
// Zip archives held wholly in memory: stored and deflated entries, traditional encryption, an
// optional header block in front of the first entry, archive and entry comments. Quantity
// project packages are opened with it and every upload body is packed with it.
#include "com/kcombase.h"
#include "vasto/vastoerror.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVector>
#include <atomic>
#include <memory>

class QBuffer;
class QFile;

class EZipFileException : public EVastoError {
public:
    using EVastoError::EVastoError;
};

struct IZipFile;
struct IZipFileEntry;

// {DB994FC3-5B40-4B0F-A9CE-99D33B89DCE9}
constexpr GUID IID_IZipFile = {0xDB994FC3, 0x5B40, 0x4B0F, {0xA9, 0xCE, 0x99, 0xD3, 0x3B, 0x89, 0xDC, 0xE9}};
// {9905B1C9-5BD6-421E-8E1A-648DDF5F934C}
constexpr GUID IID_IZipFileEntry = {0x9905B1C9, 0x5BD6, 0x421E, {0x8E, 0x1A, 0x64, 0x8D, 0xDF, 0x5F, 0x93, 0x4C}};

// (user data, entry, password in and out)
typedef void (*TZipPasswordEvent)(quintptr userData, IZipFileEntry *entry, QByteArray &password);

struct IZipFileEntry : public IUnknown {
    virtual quint32 Attributes() = 0;
    virtual quint32 CompressedSize() = 0;
    virtual quint32 CRC32() = 0;
    virtual QByteArray Data() = 0;
    // The DOS time and date as a day number (days after 1899-12-30).
    virtual double DateTime() = 0;
    virtual bool Encrypted() = 0;
    virtual QByteArray Name() = 0;
    virtual TIntf<IZipFile> ZipFile() = 0;
    virtual quint32 UncompressedSize() = 0;
    virtual void SetAttributes(quint32 attributes) = 0;
    virtual void SetData(const QByteArray &bytes) = 0;
    virtual void SetDateTime(double dateTime) = 0;
    virtual void LoadFromFile(const QString &path) = 0;
    virtual void SaveToFile(const QString &path) = 0;
    virtual void LoadFromStream(QIODevice *stream) = 0;
    virtual void SaveToStream(QIODevice *stream) = 0;
    // Deflate a file of any size in blocks, without holding its content whole.
    virtual void LoadFromLargeFile(const QString &path) = 0;
    virtual void ExtractToLargeFile(const QString &path) = 0;

protected:
    ~IZipFileEntry() = default;
};

struct IZipFile : public IUnknown {
    virtual int Count() = 0;
    virtual QByteArray HeaderData() = 0;
    virtual QByteArray Comment() = 0;
    virtual TIntf<IZipFileEntry> Entries(int index) = 0;
    virtual quint8 CompressionLevel() = 0;
    virtual QByteArray Password() = 0;
    virtual void SetHeaderData(const QByteArray &header) = 0;
    virtual void SetComment(const QByteArray &comment) = 0;
    virtual void SetCompressionLevel(quint8 level) = 0;
    virtual void SetPassword(const QByteArray &password) = 0;
    // moment 0: now.
    virtual TIntf<IZipFileEntry> Add(const QByteArray &name, double moment = 0) = 0;
    // Attribute mask 0 means 118; an empty base folder is the folder, an empty mask "*.*".
    virtual int AddFiles(const QString &folder, const QString &baseFolder = QString(), quint32 attributeMask = 0,
                         const QString &fileMask = QString(), bool recursive = true) = 0;
    virtual TIntf<IZipFileEntry> AddBuffer(const QByteArray &name, const void *data, qint64 length) = 0;
    virtual TIntf<IZipFileEntry> AddFile(const QByteArray &name, const QString &path) = 0;
    virtual TIntf<IZipFileEntry> AddStream(const QByteArray &name, QIODevice *stream) = 0;
    // Ignores ASCII letter case; the last of several equal names wins.
    virtual int IndexOf(const QByteArray &name) = 0;
    virtual void Clear() = 0;
    virtual void Delete(int index) = 0;
    // Writes the matching entries below the folder; an entry that would land outside it is skipped.
    virtual void ExtractFiles(const QString &folder, const QString &mask = QStringLiteral("*")) = 0;
    virtual void ExtractToBuffer(const QByteArray &name, void *data, qint64 length) = 0;
    virtual void ExtractToStream(const QByteArray &name, QIODevice *stream) = 0;
    virtual QByteArray ExtractToString(const QByteArray &name) = 0;
    virtual void LoadFromFile(const QString &path) = 0;
    virtual void SaveToFile(const QString &path) = 0;
    virtual void LoadFromStream(QIODevice *stream) = 0;
    virtual void SaveToStream(QIODevice *stream) = 0;
    virtual void OnPassword(TZipPasswordEvent *event, quintptr *userData) = 0;
    virtual void SetOnPassword(TZipPasswordEvent event, quintptr userData) = 0;

protected:
    ~IZipFile() = default;
};

// Record reading and writing of an entry, used only by its archive.
struct IZipFileEntryIO {
    virtual void ReadCentralRecord(QIODevice *stream) = 0;
    virtual void SkipDataDescriptor(QIODevice *stream) = 0;
    virtual void ReadLocalRecord(QIODevice *stream) = 0;
    virtual void WriteCentralRecord(QIODevice *stream) = 0;
    virtual void WriteDataDescriptor(QIODevice *stream) = 0;
    virtual void WriteLocalRecord(QIODevice *stream) = 0;

protected:
    ~IZipFileEntryIO() = default;
};

// Result of the block-wise compression of a large file.
struct TZipFileCompressedData {
    QByteArray Data;
    quint32 CRC32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
};

// The 26 bytes of a local header after its signature.
struct TZipLocalHeader {
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;
    quint16 Time = 0;
    quint16 Date = 0;
    quint32 CRC32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 NameLength = 0;
    quint16 ExtraLength = 0;
};

// The 46-byte central-directory record.
struct TZipCentralRecord {
    quint32 Signature = 0x02014B50;
    quint16 VersionMadeBy = 0;
    quint16 VersionNeeded = 0;
    quint16 Flags = 0;
    quint16 Method = 0;
    quint16 Time = 0;
    quint16 Date = 0;
    quint32 CRC32 = 0;
    quint32 CompressedSize = 0;
    quint32 UncompressedSize = 0;
    quint16 NameLength = 0;
    quint16 ExtraLength = 0;
    quint16 CommentLength = 0;
    quint16 DiskNumberStart = 0;
    quint16 InternalAttributes = 0;
    quint32 ExternalAttributes = 0;
    quint32 LocalHeaderOffset = 0;
};

// The 22-byte end-of-central-directory record.
struct TZipEndRecord {
    quint32 Signature = 0;
    quint16 DiskNumber = 0;
    quint16 CentralDisk = 0;
    quint16 EntriesOnDisk = 0;
    quint16 TotalEntries = 0;
    quint32 CentralSize = 0;
    quint32 CentralOffset = 0;
    quint16 CommentLength = 0;
};

class TZipFile;

class TZipFileEntry final : public IZipFileEntry, public IZipFileEntryIO {
public:
    TZipFileEntry(TZipFile *zipFile, const QByteArray &name, quint32 attributes, double moment);
    // An entry about to be read from an archive.
    explicit TZipFileEntry(TZipFile *zipFile);

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    quint32 Attributes() override { return m_central.ExternalAttributes; }
    quint32 CompressedSize() override { return m_local.CompressedSize; }
    quint32 CRC32() override { return m_local.CRC32; }
    QByteArray Data() override;
    double DateTime() override;
    bool Encrypted() override { return (m_local.Flags & 1) != 0; }
    QByteArray Name() override { return m_name; }
    TIntf<IZipFile> ZipFile() override;
    quint32 UncompressedSize() override { return m_local.UncompressedSize; }
    void SetAttributes(quint32 attributes) override { m_central.ExternalAttributes = attributes; }
    void SetData(const QByteArray &bytes) override;
    void SetDateTime(double dateTime) override;
    void LoadFromFile(const QString &path) override;
    void SaveToFile(const QString &path) override;
    void LoadFromStream(QIODevice *stream) override;
    void SaveToStream(QIODevice *stream) override;
    void LoadFromLargeFile(const QString &path) override;
    void ExtractToLargeFile(const QString &path) override;

    void ReadCentralRecord(QIODevice *stream) override;
    void SkipDataDescriptor(QIODevice *stream) override;
    void ReadLocalRecord(QIODevice *stream) override;
    void WriteCentralRecord(QIODevice *stream) override;
    void WriteDataDescriptor(QIODevice *stream) override;
    void WriteLocalRecord(QIODevice *stream) override;

    const TZipLocalHeader &LocalHeader() const { return m_local; }
    const TZipCentralRecord &CentralRecord() const { return m_central; }
    const QByteArray &CompressedData() const { return m_compressed; }
    const QByteArray &Extra() const { return m_extra; }
    const QByteArray &EntryComment() const { return m_comment; }
    quint8 Level() const { return m_level; }
    void SetEntryComment(const QByteArray &comment) { m_comment = comment; }
    // The archive is going away: the entry keeps working without it.
    void Detach() { m_zipFile = nullptr; }

private:
    void CopyLocalToCentral();
    void TakeLevelFromFlags();
    quint32 CheckValue() const;
    QByteArray Decipher(const QByteArray &raw);
    QByteArray Encipher(const QByteArray &plain);
    void TakeSizesOfStreamedEntry(QIODevice *stream, qint64 headerPosition);

    std::atomic<ULONG> m_refs{0};
    TZipFile *m_zipFile;
    QByteArray m_name;
    TZipCentralRecord m_central;
    TZipLocalHeader m_local;
    QByteArray m_compressed;
    QByteArray m_extra;
    QByteArray m_comment;
    quint8 m_level = 2;
};

// The ordered list of an archive's entries; holds one reference to each.
class TZipList {
public:
    ~TZipList() { Clear(); }
    int Count() const { return m_items.size(); }
    TZipFileEntry *At(int index) const { return m_items.at(index); }
    void Append(TZipFileEntry *entry);
    void Delete(int index);
    void Clear();

private:
    QVector<TZipFileEntry *> m_items;
};

class TZipFile final : public IZipFile {
public:
    explicit TZipFile(const QByteArray &password = QByteArray());
    ~TZipFile();

    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    int Count() override { return m_entries.Count(); }
    QByteArray HeaderData() override { return m_header; }
    QByteArray Comment() override { return m_comment; }
    TIntf<IZipFileEntry> Entries(int index) override;
    quint8 CompressionLevel() override { return m_level; }
    QByteArray Password() override { return m_password; }
    void SetHeaderData(const QByteArray &header) override { m_header = header; }
    void SetComment(const QByteArray &comment) override { m_comment = comment; }
    void SetCompressionLevel(quint8 level) override { m_level = level; }
    void SetPassword(const QByteArray &password) override;
    TIntf<IZipFileEntry> Add(const QByteArray &name, double moment = 0) override;
    int AddFiles(const QString &folder, const QString &baseFolder = QString(), quint32 attributeMask = 0,
                 const QString &fileMask = QString(), bool recursive = true) override;
    TIntf<IZipFileEntry> AddBuffer(const QByteArray &name, const void *data, qint64 length) override;
    TIntf<IZipFileEntry> AddFile(const QByteArray &name, const QString &path) override;
    TIntf<IZipFileEntry> AddStream(const QByteArray &name, QIODevice *stream) override;
    int IndexOf(const QByteArray &name) override;
    void Clear() override { m_entries.Clear(); }
    void Delete(int index) override { m_entries.Delete(index); }
    void ExtractFiles(const QString &folder, const QString &mask = QStringLiteral("*")) override;
    void ExtractToBuffer(const QByteArray &name, void *data, qint64 length) override;
    void ExtractToStream(const QByteArray &name, QIODevice *stream) override;
    QByteArray ExtractToString(const QByteArray &name) override;
    void LoadFromFile(const QString &path) override;
    void SaveToFile(const QString &path) override;
    void LoadFromStream(QIODevice *stream) override;
    void SaveToStream(QIODevice *stream) override;
    void OnPassword(TZipPasswordEvent *event, quintptr *userData) override;
    void SetOnPassword(TZipPasswordEvent event, quintptr userData) override;

    TIntf<IZipFileEntry> Find(const QByteArray &name);
    // The archive password, as the password callback may change it for the entry.
    QByteArray EntryPassword(IZipFileEntry *entry);
    const TZipEndRecord &EndRecord() const { return m_end; }
    TZipFileEntry *EntryAt(int index) const { return m_entries.At(index); }

    // Sizes of entries written with a data descriptor, taken from the central directory.
    struct TStreamedSizes {
        quint32 CRC32;
        quint32 CompressedSize;
        quint32 UncompressedSize;
    };
    bool CentralSizesAt(QIODevice *stream, qint64 headerPosition, TStreamedSizes &sizes);

private:
    int AddFolder(const QString &folder, const QString &baseFolder, quint32 attributeMask, const QString &fileMask,
                  bool recursive);
    void ReadCentralDirectoryIndex(QIODevice *stream);
    // Refuses the loaded archive when its entries' declared sizes break the suite's rule for
    // compressed data.
    void AdmitEntries(qint64 archiveBytes);

    std::atomic<ULONG> m_refs{0};
    TZipList m_entries;
    quint8 m_level = 2;
    QByteArray m_comment;
    QByteArray m_password;
    TZipEndRecord m_end;
    QByteArray m_header;
    TZipPasswordEvent m_onPassword = nullptr;
    quintptr m_onPasswordData = 0;
    // Built on demand while reading: local header position -> sizes from the central directory.
    bool m_centralIndexRead = false;
    QHash<qint64, TStreamedSizes> m_centralIndex;
};

// A read-only stream over another with a buffer of its own; writing raises.
class TBufferedStreamReader : public QIODevice {
public:
    TBufferedStreamReader(QIODevice *stream, int bufferSize);
    ~TBufferedStreamReader() override;

    qint64 pos() const override { return m_position; }
    qint64 size() const override { return m_size; }
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 length) override;
    QIODevice *Stream() const { return m_stream; }

private:
    QIODevice *m_stream;
    qint64 m_size;
    qint64 m_position;
    QByteArray m_buffer;
    qint64 m_bufferStart = 0;
    qint64 m_bufferLength = 0;
};

// Reads a file through a 1024-byte buffer; owns the file.
class TBufferedFileReader : public TBufferedStreamReader {
public:
    explicit TBufferedFileReader(const QString &path);
    ~TBufferedFileReader() override;

private:
    static QFile *OpenFile(const QString &path);
    std::unique_ptr<QFile> m_file;
};

// "\" becomes "/"; a drive ("x:/") and a server share ("//server/share/") are cut off.
QByteArray NormalizeZipEntryName(const QByteArray &name);
TIntf<IZipFile> CreateZipFile(const QByteArray &password = QByteArray());
TIntf<IZipFile> OpenZipStream(QIODevice *stream, const QByteArray &password = QByteArray());
// Whether the file begins like a zip archive; a file that cannot be opened raises.
bool IsZipFile(const QString &path);
// The same probe from the stream's current position; never raises.
bool IsZipStream(QIODevice *stream);
// Replaces the buffer's content by a one-entry archive of it; false when anything failed.
bool ZipStringStream(QBuffer *stream, const QByteArray &password = QByteArray());
// The name of that entry: "＝^0^＝" in GBK.
QByteArray ZipStringEntryName();
