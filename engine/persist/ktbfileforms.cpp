#include "ktbfileforms.h"

#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "kdescipher.h"
#include "kdomhelpers.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ksavefile.h"
#include "ktbcontainer.h"
#include "ktbexception.h"
#include "ktbmodelenums.h"
#include "kvnexception.h"
#include "kvnxml.h"
#include "kzlibdevice.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace {

const char *const kFileNotExist = "File %s does not exist";
const char *const kUnknownSaveFormat = "Unknown save format %d";

[[noreturn]] void raiseFileError(const QFile &file, const QString &path)
{
    throw KTBException(file.errorString() + QStringLiteral("\r\n") + path, -1);
}

bool containerMarkAt(QIODevice *device)
{
    KReadBufferedStream buffered(device, 4096, false);
    buffered.seek(0);
    char header[kKTBContainerHeaderSize];
    qint64 got = 0;
    while (got < kKTBContainerHeaderSize) {
        const qint64 n = buffered.read(header + got, kKTBContainerHeaderSize - got);
        if (n <= 0)
            break;
        got += n;
    }
    if (got < 4)
        return false;
    quint32 mark = 0;
    for (int i = 0; i < 4; ++i)
        mark |= quint32(quint8(header[i])) << (8 * i);
    return mark == kKTBContainerMark;
}

// Clears the loading mark and frees an unpacked stream on every exit.
struct LoadScope {
    IKTBModelFormHandler &handler;
    std::unique_ptr<QIODevice> plain;
    std::unique_ptr<QIODevice> whole; // the plain stream held whole, for readers that need it
    bool loading = false;
    void begin()
    {
        handler.setLoading(true);
        loading = true;
    }
    ~LoadScope()
    {
        if (loading)
            handler.setLoading(false);
    }
};

void loadDocumentOf(IKTBModelFormHandler &handler, QIODevice *device, int mode,
                    bool delayBuildParser)
{
    device->seek(0);
    const KVNXMLDocument document = loadKVNXMLDocument(device);
    if (document.isNull() || document.documentElement().isNull())
        throw KTBException(getKTBi18nStr(KVNMsg::InvalidConfigFile), -1);
    handler.loadDocument(document, mode, delayBuildParser);
}

// Opens an existing file for reading; a missing or unreadable file raises.
std::unique_ptr<QFile> openModelFile(const QString &path)
{
    if (!QFileInfo(path).isFile())
        kvnErrorFmt(getKTBi18nStr(kFileNotExist), path, -1);
    std::unique_ptr<QFile> file(new QFile(path));
    if (!file->open(QIODevice::ReadOnly))
        raiseFileError(*file, path);
    return file;
}

} // namespace

IKTBModelFormHandler::~IKTBModelFormHandler() = default;

const KTBFormatVersions &ktbFormatVersions()
{
    static const KTBFormatVersions versions = [] {
        auto v = [](const char *text) { return evaluateVersion(QString::fromLatin1(text)); };
        KTBFormatVersions t;
        t.v1_0_1 = v("1.0.1");
        t.v1_0_2 = v("1.0.2");
        t.v1_1_7 = v("1.1.7");
        t.v1_2_7 = v("1.2.7");
        t.v1_3_8 = v("1.3.8");
        t.v1_4_9 = v("1.4.9");
        t.v1_5_11 = v("1.5.11");
        t.v1_7_14 = v("1.7.14");
        t.v1_8_16 = v("1.8.16");
        t.v1_9_17 = v("1.9.17");
        t.v1_10_18 = v("1.10.18");
        t.v1_11_21 = v("1.11.21");
        t.v1_12_22 = v("1.12.22");
        t.v1_14_25 = v("1.14.25");
        t.v1_15_26 = v("1.15.26");
        t.v1_16_30 = v("1.16.30");
        t.v2_0_0 = v("2.0.0");
        t.v2_0_3 = v("2.0.3");
        t.v2_0_9 = v("2.0.9");
        t.v2_1_0 = v("2.1.0");
        t.v2_1_2 = v("2.1.2");
        t.v2_3_8 = v("2.3.8");
        t.current = v(kKTBFormatVersionText);
        return t;
    }();
    return versions;
}

bool deviceStartsWith(QIODevice *device, const QString &text)
{
    if (!device)
        return false;
    const qint64 position = device->pos();
    const QByteArray bytes = device->read(text.size());
    device->seek(position);
    return QString::fromUtf8(bytes) == text;
}

namespace {

// The expansion of the container body that begins at the device's offset 20. The body is
// deciphered once into memory (it is the compressed form, a fraction of the expansion, and
// deciphering is slow); the expansion is inflated as it is read, so it is never held whole.
QIODevice *openContainerBody(QIODevice *device)
{
    const QByteArray key = ktbContainerKey();
    KReadBufferedStream body(device, 4096, false);
    body.seek(kKTBContainerHeaderSize);
    std::unique_ptr<KBlockMemoryStream> compressed(new KBlockMemoryStream(QIODevice::ReadWrite));
    tripleDesCryptStream(&body, compressed.get(), reinterpret_cast<const quint8 *>(key.constData()), false);
    compressed->seek(0);
    std::unique_ptr<KInflateDevice> plain(new KInflateDevice(compressed.release(), true));
    // Data that is no zlib stream at all is refused here, as a whole expansion would.
    char first = 0;
    plain->read(&first, 1);
    plain->raiseIfFailed();
    plain->seek(0);
    return plain.release();
}

// The whole expansion of a container in one device, for readers that go back and forth in it:
// in memory, or in a temporary file when the compressed data reach the threshold.
std::unique_ptr<QIODevice> holdWhole(KInflateDevice *plain)
{
    // Counted first, so that data expanding beyond the limit never fill the memory.
    plain->size();
    plain->raiseIfFailed();
    std::unique_ptr<QIODevice> whole(newZlibOutputDevice(plain->sourceSize(), true));
    plain->seek(0);
    char piece[65536];
    for (;;) {
        const qint64 got = plain->read(piece, sizeof piece);
        if (got <= 0)
            break;
        if (whole->write(piece, got) != got)
            kvnError(whole->errorString(), -1);
    }
    plain->raiseIfFailed();
    whole->seek(0);
    return whole;
}

// An unpacked container's expansion error, when it has one, explains a reader's failure better
// than the reader's own message.
template <class Read> void readExpansion(QIODevice *device, Read read)
{
    auto *plain = dynamic_cast<KInflateDevice *>(device);
    try {
        read(device);
    } catch (const KVNException &) {
        if (plain)
            plain->raiseIfFailed();
        throw;
    }
    if (plain)
        plain->raiseIfFailed();
}

} // namespace

bool unpackEncipheredStream(QIODevice *device, QIODevice *&plainOut)
{
    if (!device)
        return false;
    device->seek(0);
    if (isXMLDevice(device))
        return false;
    if (deviceStartsWith(device, QStringLiteral("<KTBCluster"))
        || deviceStartsWith(device, QStringLiteral("<KTBModel ")))
        return false;
    if (!containerMarkAt(device))
        return false;
    plainOut = openContainerBody(device);
    return true;
}

bool unpackEncipheredFile(const QString &path, QIODevice *&plainOut)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    file.seek(0);
    return unpackEncipheredStream(&file, plainOut);
}

QDomDocument readDomDocument(QIODevice *device)
{
    if (!device)
        return QDomDocument();
    device->seek(0);
    QIODevice *plain = nullptr;
    std::unique_ptr<QIODevice> owned;
    if (unpackEncipheredStream(device, plain)) {
        std::unique_ptr<KInflateDevice> expansion(static_cast<KInflateDevice *>(plain));
        owned = holdWhole(expansion.get());
    }
    QIODevice *source = owned ? owned.get() : device;
    source->seek(0);
    return loadXMLDocument(source);
}

QDomDocument readDomDocumentFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QDomDocument();
    return readDomDocument(&file);
}

KVNXMLDocument readKVNXMLDocument(QIODevice *device)
{
    if (!device)
        return KVNXMLDocument();
    device->seek(0);
    QIODevice *plain = nullptr;
    std::unique_ptr<QIODevice> owned;
    if (unpackEncipheredStream(device, plain)) {
        std::unique_ptr<KInflateDevice> expansion(static_cast<KInflateDevice *>(plain));
        owned = holdWhole(expansion.get());
    }
    QIODevice *source = owned ? owned.get() : device;
    source->seek(0);
    return loadKVNXMLDocument(source);
}

KVNXMLDocument readKVNXMLDocumentFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KVNXMLDocument();
    return readKVNXMLDocument(&file);
}

bool saveDomDocument(const QDomDocument &document, const QString &path)
{
    saveXMLDocument(document, path);
    return true;
}

bool checkModelStreamHeader(QIODevice *device, int &kindOut)
{
    kindOut = 0;
    if (!device)
        return false;
    struct Restore {
        QIODevice *device;
        qint64 position;
        ~Restore() { device->seek(position); }
    } restore{device, device->pos()};

    // The marker is 13 bytes; a longer length byte cannot be it, so nothing more is read.
    const QByteArray marker(kKTBModelFileMarker);
    quint8 length = 0;
    if (device->read(reinterpret_cast<char *>(&length), 1) != 1 || length != marker.size())
        return false;
    const QByteArray text = device->read(length);
    if (text.size() != length || text.compare(marker, Qt::CaseInsensitive) != 0)
        return false;
    int kind = 0;
    if (readFromStream(device, kind) != 4)
        return false;
    kindOut = kind;
    return true;
}

namespace {

// Whether the device begins like a text document: after a byte-order mark, blanks (and the zero
// bytes of a 16-bit text) the first character is "<". An empty file or plain text is no model
// file, and saying so beats the document reader's "Invalid configuration file".
bool startsLikeDocument(QIODevice *device)
{
    const qint64 position = device->pos();
    device->seek(0);
    const QByteArray head = device->read(4096);
    device->seek(position);
    int i = 0;
    if (head.startsWith("\xEF\xBB\xBF"))
        i = 3;
    else if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        i = 2;
    for (; i < head.size(); ++i) {
        const char c = head.at(i);
        if (c == '<')
            return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            return false;
    }
    return false;
}

// Refuses a device that is neither a binary model (checked before) nor a document; an expansion
// that failed says its own error instead.
void requireDocument(QIODevice *device, KInflateDevice *expansion)
{
    if (startsLikeDocument(device))
        return;
    if (expansion)
        expansion->raiseIfFailed();
    throw KTBException(getKTBi18nStr(KVNMsg::NotModelFile), -1);
}

} // namespace

void loadModelStream(IKTBModelFormHandler &handler, QIODevice *device, bool simpleDataIntf,
                     bool delayBuildParser)
{
    handler.setSimpleDataIntf(simpleDataIntf);
    LoadScope scope{handler, nullptr, nullptr};
    QIODevice *plain = nullptr;
    KInflateDevice *expansion = nullptr;
    if (unpackEncipheredStream(device, plain)) {
        scope.plain.reset(plain);
        expansion = static_cast<KInflateDevice *>(plain);
        device = plain;
    }
    scope.begin();
    device->seek(0);

    int kind = 0;
    if (checkModelStreamHeader(device, kind)) {
        if (expansion) {
            scope.whole = holdWhole(expansion);
            device = scope.whole.get();
        }
        if (kind == 1)
            handler.loadBinaryStream1(device, simpleDataIntf, -1, delayBuildParser);
        else
            handler.loadBinaryStream2(device, simpleDataIntf, -1, delayBuildParser);
        return;
    }

    requireDocument(device, expansion);
    bool streaming = false;
    if (!simpleDataIntf && !handler.forceDocumentReader()) {
        const qint64 position = device->pos();
        const QString version = handler.readDataFormatVersion(device);
        device->seek(position);
        if (expansion)
            expansion->raiseIfFailed(); // an expansion beyond its limit is known by now
        streaming = evaluateVersion(version) > ktbFormatVersions().v2_3_8;
    }
    if (streaming) {
        device->seek(0);
        // The streaming reader reads the container's expansion as it is inflated.
        readExpansion(device, [&](QIODevice *d) { handler.loadStreaming(d, -1, delayBuildParser); });
    } else if (expansion) {
        // The document reader takes the expansion as it is inflated: no second copy of it is held.
        readExpansion(device, [&](QIODevice *d) { loadDocumentOf(handler, d, -1, delayBuildParser); });
    } else {
        loadDocumentOf(handler, device, -1, delayBuildParser);
    }
}

void loadModelStreamInMode(IKTBModelFormHandler &handler, QIODevice *device, int mode,
                           bool delayBuildParser)
{
    handler.setSimpleDataIntf(false);
    LoadScope scope{handler, nullptr, nullptr};
    QIODevice *plain = nullptr;
    KInflateDevice *expansion = nullptr;
    if (unpackEncipheredStream(device, plain)) {
        scope.plain.reset(plain);
        expansion = static_cast<KInflateDevice *>(plain);
        device = plain;
    }
    scope.begin();
    device->seek(0);

    int kind = 0;
    if (checkModelStreamHeader(device, kind)) {
        if (expansion) {
            scope.whole = holdWhole(expansion);
            device = scope.whole.get();
        }
        if (kind == 1)
            handler.loadBinaryStream1(device, false, mode, delayBuildParser);
        else
            handler.loadBinaryStream2(device, false, mode, delayBuildParser);
    } else if (expansion) {
        requireDocument(device, expansion);
        readExpansion(device, [&](QIODevice *d) { handler.loadStreaming(d, mode, delayBuildParser); });
    } else {
        requireDocument(device, expansion);
        loadDocumentOf(handler, device, mode, delayBuildParser);
    }
}

void loadModelFile(IKTBModelFormHandler &handler, const QString &path, bool simpleDataIntf,
                   bool delayBuildParser)
{
    std::unique_ptr<QFile> file = openModelFile(path);
    loadModelStream(handler, file.get(), simpleDataIntf, delayBuildParser);
}

void loadModelFileInMode(IKTBModelFormHandler &handler, const QString &path, int mode,
                         bool delayBuildParser)
{
    std::unique_ptr<QFile> file = openModelFile(path);
    loadModelStreamInMode(handler, file.get(), mode, delayBuildParser);
}

QIODevice *openBinaryModelFile2(const QString &path)
{
    std::unique_ptr<QFile> file = openModelFile(path);
    int kind = 0;
    if (!checkModelStreamHeader(file.get(), kind) || kind != 2)
        throw KTBException(getKTBi18nStr(KVNMsg::InvalidBinFile), -1);
    file->seek(0);
    return file.release();
}

void saveModelAs(IKTBModelFormHandler &handler, const QString &path, int format)
{
    using Options = IKTBModelFormHandler::XmlSaveOptions;
    switch (format) {
    case KTBSaveEnciphered:
    case KTBSaveEnciphered2:
    case KTBSaveEnciphered5:
        handler.saveXml(path, Options{true, true, true, false, false});
        return;
    case KTBSaveEncipheredAnsi:
        handler.saveXml(path, Options{true, false, false, false, false});
        return;
    case KTBSavePlainXml:
        handler.saveXml(path, Options{false, false, false, true, false});
        return;
    case KTBSavePlainXmlNested:
        handler.saveXml(path, Options{false, false, false, true, true});
        return;
    case KTBSaveNone:
        return;
    case KTBSaveBinary1:
    case KTBSaveBinary2:
        saveFileAtomically(path, [&](QIODevice *file) {
            KWriteBufferedStream out(file, 4096, false);
            if (format == KTBSaveBinary1)
                handler.saveBinaryStream1(&out);
            else
                handler.saveBinaryStream2(&out);
            if (!out.flush())
                throw KTBException(file->errorString() + QStringLiteral("\r\n") + path, -1);
        }, KSaveErrorCode::Unnumbered);
        return;
    default:
        // Refused rather than taken as "write nothing", so no caller takes it for a save.
        kvnErrorFmt(getKTBi18nStr(kUnknownSaveFormat), format, -1);
    }
}
