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
#include "kconvert.h"
#include "ktbtypeinterfaces.h"
#include "ktbmodelenums.h"
#include "ktbxmlnames.h"
#include "ktbxmldocreader.h"
#include "ktbdatabase.h"
#include "ktbfieldschema.h"
#include "ktbmodel.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbrecord.h"
#include "ktbmessages.h"
#include "kvnexception.h"
#include "kvnxml.h"
#include "kxmldocument.h"
#include "kxmlparser.h"
#include "kxmlencoding.h"
#include "kzlibdevice.h"
#include "text/kgbkcodec.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QBuffer>
#include <QFileInfo>
#include <QVariant>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char *const kFileNotExist = "File %s does not exist";
const char *const kUnknownSaveFormat = "Unknown save format %d";
const char *const kDocumentRootNotModel = "The file is not a model file: its root element is %1";
const char *const kDocumentBlankRun = "The file is not a model file: it holds more than %1 MB of blanks in a row";
const char *const kDeclaredUtf16 = "The document declares the encoding %1 but is not written in it";
const char *const kDeclaredOther = "The document declares the encoding %1, in which no model file is written";
const char *const kAtByte = "%1 (byte %2)";
const char *const kAtExpandedByte = "%1 (byte %2 of the container's expanded content)";
const char *const kContainerCut = "The enciphered content of the file is cut short";

// Writers indent with a few blanks a line; a run of blanks this long is no model document.
constexpr qint64 kMaxBlankRunMB = 4;
// The declaration, document type and comments before a model's root fill a few lines.
constexpr qint64 kMaxPrologBytes = qint64(1) << 20;

// A container's expansion that failed raises its error at the byte of the file where its
// compressed data went wrong: past the header, in the enciphered data, which keep the length of
// the compressed data they hold.
void raiseIfExpansionFailed(const KInflateDevice *expansion)
{
    if (!expansion->failed())
        return;
    try {
        expansion->raiseIfFailed();
    } catch (const KVNException &e) {
        throw KTBException(getKTBi18nStr(kAtByte).arg(e.message(), QString::number(kKTBContainerHeaderSize + expansion->failedAt())),
                           e.code());
    }
}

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
    std::unique_ptr<QIODevice> utf8;  // a document of the GBK code page in UTF-8
    bool loading = false;
    void begin()
    {
        handler.setLoading(true);
        loading = true;
    }
    // An enciphered container is read through its expansion, which the scope then owns and
    // which is returned; a plain stream is left as it is and gives null.
    KInflateDevice *unpack(QIODevice *&device)
    {
        QIODevice *unpacked = nullptr;
        if (!unpackEncipheredStream(device, unpacked))
            return nullptr;
        plain.reset(unpacked);
        device = unpacked;
        return static_cast<KInflateDevice *>(unpacked);
    }
    // A document is read in UTF-8 (ktbDocumentInUtf8); a converted expansion has been read whole
    // and said its errors.
    void inUtf8(QIODevice *&device, KInflateDevice *&expansion)
    {
        utf8 = ktbDocumentInUtf8(device);
        if (!utf8)
            return;
        if (expansion)
            raiseIfExpansionFailed(expansion);
        expansion = nullptr;
        device = utf8.get();
    }
    ~LoadScope()
    {
        if (loading)
            handler.setLoading(false);
    }
};

// facts: what the name check's pass over the device met.
void loadDocumentOfChecked(IKTBModelFormHandler &handler, QIODevice *device, int mode, bool delayBuildParser,
                           const KTBXmlPassFacts &facts);

// The document reader keeps no places: a refusal of what an element holds is said with the place
// where the streaming reader refuses it.
void loadDocumentOf(IKTBModelFormHandler &handler, QIODevice *device, int mode,
                    bool delayBuildParser)
{
    std::unique_ptr<QIODevice> utf8 = ktbDocumentInUtf8(device);
    if (utf8)
        device = utf8.get();
    KTBXmlPassFacts facts;
    ktbCheckModelDocumentNames(device, &facts);
    try {
        loadDocumentOfChecked(handler, device, mode, delayBuildParser, facts);
    } catch (const KVNException &e) {
        if (ktbSaysWhere(e.message()))
            throw;
        device->seek(0);
        const QString placed = ktbRefusalPlaced(e.message(), handler.streamingRefusal(device));
        if (placed == e.message())
            throw;
        throw KTBException(placed, e.code());
    }
}

void loadDocumentOfChecked(IKTBModelFormHandler &handler, QIODevice *device, int mode, bool delayBuildParser,
                           const KTBXmlPassFacts &facts)
{
    if (handler.takesBatchedDocuments()) {
        // Large tables' records are parsed a batch at a time instead of held in one tree.
        device->seek(0);
        KTBBatchedDocument batched;
        if (batched.read(device->readAll(), &facts)) {
            if (batched.document().isNull() || batched.document().documentElement().isNull())
                throw KTBException(getKTBi18nStr(KVNMsg::InvalidConfigFile), -1);
            handler.loadBatchedDocument(batched, mode, delayBuildParser);
            return;
        }
        device->seek(0);
    }
    device->seek(0);
    const KVNXMLDocument document = parseTextDocument(device);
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

KTBDocumentRoot readDocumentRoot(QIODevice *device)
{
    KTBDocumentRoot root;
    if (!device)
        return root;
    const qint64 position = device->pos();
    device->seek(0);
    // The head is read in growing pieces and parsed whole each time, so that the prolog is read
    // no further than its limit.
    QByteArray head;
    for (qint64 want = 4096;; want *= 4) {
        const QByteArray more = device->read(qMin(want, kMaxPrologBytes) - head.size());
        head += more;
        QXmlStreamReader reader(head);
        reader.setNamespaceProcessing(false);
        root = KTBDocumentRoot();
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::StartElement) {
                root.state = KTBDocumentRoot::Found;
                if (!root.declaresEntities) {
                    root.line = reader.lineNumber();
                    root.column = reader.columnNumber();
                }
                root.name = reader.qualifiedName().toString();
                for (const QXmlStreamAttribute &attribute : reader.attributes())
                    if (attribute.qualifiedName() == QLatin1String("DataFormatVersion"))
                        root.version = attribute.value().toString();
                break;
            }
            if (ktbXmlDeclaresEntities(reader) && !root.declaresEntities) {
                root.declaresEntities = true;
                root.line = reader.lineNumber();
                root.column = reader.columnNumber();
            }
        }
        // A prolog cut short by the head is read on; one that is wrong before that is the
        // readers' to report.
        const bool cut = reader.error() == QXmlStreamReader::PrematureEndOfDocumentError
                         || reader.characterOffset() + 16 >= head.size();
        if (root.state == KTBDocumentRoot::Found || !cut || head.size() < qMin(want, kMaxPrologBytes))
            break;
        if (head.size() >= kMaxPrologBytes) {
            root.state = KTBDocumentRoot::TooLong;
            break;
        }
    }
    device->seek(position);
    return root;
}

bool isModelRootName(const QString &name)
{
    return name.compare(QLatin1String("KTBModel"), Qt::CaseInsensitive) == 0
           || name.compare(QLatin1String("KTBCluster"), Qt::CaseInsensitive) == 0;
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
    try {
        tripleDesCryptStream(&body, compressed.get(), reinterpret_cast<const quint8 *>(key.constData()), false);
    } catch (const KVNException &e) {
        // The cipher is judged by its last block, whose padding count says how much it holds.
        const QString reason = e.message().isEmpty() ? getKTBi18nStr(kContainerCut) : e.message();
        const qint64 last = qMax<qint64>(kKTBContainerHeaderSize, device->size() - 8);
        throw KTBException(getKTBi18nStr(kAtByte).arg(reason, QString::number(last)), e.code());
    }
    compressed->seek(0);
    std::unique_ptr<KInflateDevice> plain(new KInflateDevice(compressed.release(), true));
    // Data that is no zlib stream at all is refused here, as a whole expansion would.
    char first = 0;
    plain->read(&first, 1);
    raiseIfExpansionFailed(plain.get());
    plain->seek(0);
    return plain.release();
}

// The whole expansion of a container in one device, for readers that go back and forth in it:
// in memory, or in a temporary file when the compressed data reach the threshold.
std::unique_ptr<QIODevice> holdWhole(KInflateDevice *plain)
{
    // Counted first, so that data expanding beyond the limit never fill the memory.
    plain->size();
    raiseIfExpansionFailed(plain);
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
    raiseIfExpansionFailed(plain);
    whole->seek(0);
    return whole;
}

// A document as its readers see it: a run of more blanks than any model document holds fails
// the read, so that text that inflates to a gigabyte of spaces after a model's first tag is
// refused within its first megabytes rather than at the inflate limit. A failed read stays
// failed, also after a seek: a reader's second pass over the document ends at once too.
class KTBBlankRunGuard : public QIODevice {
public:
    explicit KTBBlankRunGuard(QIODevice *inner) : m_inner(inner)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_inner->seek(0);
    }
    bool tripped() const { return m_tripped; }
    bool isSequential() const override { return m_inner->isSequential(); }
    // An expansion's size is known only once it is inflated whole; its limit bounds it, which is
    // all that readers copying up to the size need.
    qint64 size() const override
    {
        auto *expansion = dynamic_cast<KInflateDevice *>(m_inner);
        return expansion ? expansion->limit() : m_inner->size();
    }
    bool atEnd() const override { return m_tripped || m_inner->atEnd(); }
    qint64 bytesAvailable() const override { return m_tripped ? 0 : m_inner->bytesAvailable(); }
    bool seek(qint64 position) override
    {
        if (!m_inner->seek(position))
            return false;
        m_run = 0;
        return QIODevice::seek(position);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_tripped)
            return -1;
        const qint64 at = pos();
        const qint64 got = m_inner->read(data, maxSize);
        for (qint64 i = 0; i < got; ++i) {
            const char c = data[i];
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                m_run = 0;
            } else if (++m_run > (kMaxBlankRunMB << 20)) {
                // Refused where the run began.
                m_tripped = true;
                const bool expanded = dynamic_cast<KInflateDevice *>(m_inner) != nullptr;
                setErrorString(getKTBi18nStr(expanded ? kAtExpandedByte : kAtByte)
                                   .arg(getKTBi18nStr(kDocumentBlankRun).arg(kMaxBlankRunMB), QString::number(at + i + 1 - m_run)));
                return -1;
            }
        }
        return got;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QIODevice *m_inner;
    qint64 m_run = 0;
    bool m_tripped = false;
};

// The document reader copies a document whole before it parses it, so an expansion is first read
// through once without being kept: blanks without end and data beyond the inflate limit are
// refused before anything is held.
void scanExpansion(KInflateDevice *expansion)
{
    KTBBlankRunGuard guarded(expansion);
    char piece[65536];
    while (guarded.read(piece, sizeof piece) > 0) {
    }
    if (guarded.tripped())
        throw KTBException(guarded.errorString(), -1);
    raiseIfExpansionFailed(expansion);
}

// Hands a document to a reader through the blank-run guard. A refusal of the guard, or an
// unpacked container's expansion error, explains a reader's failure better than its own message.
template <class Read> void readDocumentThrough(QIODevice *device, Read read)
{
    auto *plain = dynamic_cast<KInflateDevice *>(device);
    KTBBlankRunGuard guarded(device);
    try {
        read(&guarded);
    } catch (const KVNException &) {
        if (guarded.tripped())
            throw KTBException(guarded.errorString(), -1);
        if (plain)
            raiseIfExpansionFailed(plain);
        throw;
    }
    if (guarded.tripped())
        throw KTBException(guarded.errorString(), -1);
    if (plain)
        raiseIfExpansionFailed(plain);
}

// The streaming reader, refusing a document as the document reader refuses it: that reader judges
// the names and the form of the whole document before it reads, so such a refusal comes first.
void loadStreamingJudged(IKTBModelFormHandler &handler, QIODevice *device, int mode, bool delayBuildParser)
{
    try {
        handler.loadStreaming(device, mode, delayBuildParser);
    } catch (const KVNException &) {
        ktbCheckModelDocumentNames(device);
        throw;
    }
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

namespace {


[[noreturn]] void refuseEncoding(const QString &encoding, const KTBTextPlace &place)
{
    throw KTBException(ktbNotInEncoding(encoding, place), -1);
}

// The first character of a text the lossless codec made of a byte of no GBK character, as the
// place of that byte in the undecoded text.
bool firstNonGbkCharacter(const QString &text, KTBTextPlace &place)
{
    qint64 byte = 0, line = 1, column = 1;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (u >= 0xF780 && u <= 0xF7FF) {
            place = {byte, line, column};
            return true;
        }
        if (u == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
        byte += u < 0x80 || u == 0x20AC ? 1 : 2;
    }
    return false;
}

} // namespace

std::unique_ptr<QIODevice> ktbDocumentInUtf8(QIODevice *device)
{
    if (!device)
        return nullptr;
    const qint64 position = device->pos();
    struct Restore {
        QIODevice *device;
        qint64 position;
        ~Restore() { device->seek(position); }
    } restore{device, position};
    // The form is judged from the head alone: the size of a container's expansion is known only
    // once it is inflated whole.
    device->seek(0);
    QByteArray head = device->read(8192);
    const KXMLTextEncoding encoding = xmlTextEncoding(head);
    if (encoding.wide()) {
        std::unique_ptr<QIODevice> out(xmlWideTextInUtf8(device, encoding, true));
        out->seek(0);
        return out;
    }
    const KXMLDeclaredEncoding &declared = encoding.declaration;
    QString key = declared.name.toLower();
    key.remove(QLatin1Char('-'));
    key.remove(QLatin1Char('_'));
    const bool utf8 = key == QLatin1String("utf8");
    if (declared.name.isEmpty())
        return nullptr;
    if (encoding.mark && utf8)
        return nullptr;
    // A mark says UTF-8 whatever the declaration names: the declaration is made to say so too,
    // else one reader would read the bytes as the mark says and another as the declaration does.
    // The name stands in the head's first bytes after the mark, one byte a character.
    std::unique_ptr<KBlockMemoryStream> out(new KBlockMemoryStream(QIODevice::ReadWrite));
    if (encoding.mark) {
        head.replace(encoding.mark + declared.from, declared.length, "UTF-8");
        out->write(head);
        for (QByteArray piece = device->read(1 << 16); !piece.isEmpty(); piece = device->read(1 << 16))
            out->write(piece);
        out->seek(0);
        return std::unique_ptr<QIODevice>(out.release());
    }
    // The declaration was read as single bytes: a text of 16-bit units would not have shown it.
    if (key == QLatin1String("utf16") || key == QLatin1String("utf16le") || key == QLatin1String("utf16be") ||
        key == QLatin1String("ucs2"))
        throw KTBException(getKTBi18nStr(kDeclaredUtf16).arg(declared.name), -1);
    if (utf8)
        return nullptr;
    // The writers write UTF-8, and before it the GBK code page: a document that declares another
    // encoding (one changed digit makes UTF-8 UTF-7) is read by no two readers alike.
    if (!isGbkEncodingName(declared.name)) {
        const int line = head.left(declared.from).count('\n');
        const int lineStart = head.lastIndexOf('\n', declared.from - 1) + 1;
        throw KTBException(QStringLiteral("%1 (line %2, column %3)")
                               .arg(getKTBi18nStr(kDeclaredOther).arg(declared.name), QString::number(line + 1),
                                    QString::number(declared.from - lineStart + 1)),
                           -1);
    }
    // A byte of no GBK character is refused where it stands: the codec would carry it as a
    // character of its own.
    kgbk::Decoder decoder;
    KTBTextPlace at, place;
    const auto judged = [&](const QString &text) {
        if (firstNonGbkCharacter(text, place))
            refuseEncoding(declared.name, {at.byte + place.byte, at.line + place.line - 1,
                                           place.line == 1 ? at.column + place.column - 1 : place.column});
        const int lines = text.count(QLatin1Char('\n'));
        at.byte += kgbk::encode(text).size();
        at.line += lines;
        at.column = lines ? text.size() - text.lastIndexOf(QLatin1Char('\n')) : at.column + text.size();
        return text;
    };
    QString text = judged(decoder.decode(head.constData(), head.size()));
    const KXMLDeclaredEncoding again = xmlDeclaredEncoding(text);
    if (again.from >= 0)
        text.replace(again.from, again.length, QStringLiteral("UTF-8"));
    out->write(text.toUtf8());
    for (QByteArray piece = device->read(1 << 16); !piece.isEmpty(); piece = device->read(1 << 16))
        out->write(judged(decoder.decode(piece.constData(), piece.size())).toUtf8());
    out->write(judged(decoder.flush()).toUtf8());
    out->seek(0);
    return std::unique_ptr<QIODevice>(out.release());
}

QByteArray ktbDocumentTextInUtf8(const QByteArray &text)
{
    QByteArray bytes = text;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const std::unique_ptr<QIODevice> utf8 = ktbDocumentInUtf8(&device);
    if (!utf8)
        return text;
    utf8->seek(0);
    return utf8->readAll();
}

KVNXMLDocument parseTextDocument(QIODevice *device)
{
    KVNXMLDocument document;
    document.loadFromDevice(device, kxoCharacterData);
    return document;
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

namespace {

KVNXMLDocument readKVNXMLDocumentOf(QIODevice *device, KTBXmlNameCheck::Kind kind)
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
    std::unique_ptr<QIODevice> utf8 = ktbDocumentInUtf8(source);
    if (utf8)
        source = utf8.get();
    ktbCheckDocumentNames(source, kind);
    source->seek(0);
    return parseTextDocument(source);
}

KVNXMLDocument readKVNXMLDocumentFromFileOf(const QString &path, KTBXmlNameCheck::Kind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KVNXMLDocument();
    return readKVNXMLDocumentOf(&file, kind);
}

} // namespace

using Names = KTBXmlNameCheck;
KVNXMLDocument readKVNXMLDocument(QIODevice *device) { return readKVNXMLDocumentOf(device, Names::AnyDocument); }
KVNXMLDocument readKVNXMLDocumentFromFile(const QString &path) { return readKVNXMLDocumentFromFileOf(path, Names::AnyDocument); }
KVNXMLDocument readModelKVNXMLDocument(QIODevice *device) { return readKVNXMLDocumentOf(device, Names::ModelDocument); }
KVNXMLDocument readModelKVNXMLDocumentFromFile(const QString &path)
{
    return readKVNXMLDocumentFromFileOf(path, Names::ModelDocument);
}
KVNXMLDocument readTableKVNXMLDocument(QIODevice *device) { return readKVNXMLDocumentOf(device, Names::TableDocument); }
KVNXMLDocument readTableKVNXMLDocumentFromFile(const QString &path)
{
    return readKVNXMLDocumentFromFileOf(path, Names::TableDocument);
}

bool saveDomDocument(const QDomDocument &document, const QString &path)
{
    saveXMLDocument(document, path);
    return true;
}

void ktbCheckReadFieldType(const QString &fieldName, int kind, int dataType)
{
    if (dataType == dtTable && kind != fkNestedTable)
        throw KTBException(format(getKTBi18nStr(kKTBFieldTypeInvalid), QList<QVariant>{QString::number(dataType), fieldName}), -1);
}

namespace {
thread_local bool t_simpleEndsOperating = false;
}

KTBSimpleLoadEndsOperating::KTBSimpleLoadEndsOperating(bool operating) : m_was(t_simpleEndsOperating)
{
    t_simpleEndsOperating = operating;
}
KTBSimpleLoadEndsOperating::~KTBSimpleLoadEndsOperating() { t_simpleEndsOperating = m_was; }

void ktbCheckSimpleNullExpr(bool required, const QString &nullExpr)
{
    // The words of the schema's own check, which the other roads meet.
    if (!t_simpleEndsOperating)
        return;
    if (required)
        throw KTBException(getKTBi18nStr(kKTBNullExprRequired), 8014);
    if (nullExpr.isEmpty())
        throw KTBException(getKTBi18nStr(kKTBNullExprMissing), 8015);
}

void ktbCheckSimpleCalcExpr(CKTBFieldSchema *fs, const QString &calcExpr)
{
    if (!t_simpleEndsOperating || !calcExpr.trimmed().isEmpty())
        return;
    CKTBTableSchema *schema = fs->tableSchemaObject();
    const QString table = schema ? schema->fullName() : QString();
    throw KTBException(format(format(getKTBi18nStr(kKTBCalcExprMissing), table, QStringLiteral("%s")), fs->fieldName(),
                              QStringLiteral("%s")),
                       8017);
}

void ktbCheckTableKeys(CKTBTable *table)
{
    CKTBTableSchema *schema = table ? table->schema() : nullptr;
    if (!schema)
        return;
    CKTBFieldSchema *key = schema->primaryKeyFieldSchema();
    std::vector<CKTBFieldSchema *> nested;
    for (int f = 0; f < schema->fieldCount(); ++f)
        if (schema->fieldSchemaAt(f)->fieldKind() == fkNestedTable)
            nested.push_back(schema->fieldSchemaAt(f));
    const int count = table->recordCount();
    if (key && count > 1) {
        const bool integer = dataTypeCategory(static_cast<KTBDataType>(key->dataType())) == dcInteger;
        bool distinct = false;
        if (integer) {
            // Every load of a table with a key passes here: a hash of every key cost a tenth of
            // the load. Keys that rise through the table (as the writer leaves them) or that
            // sort without two alike are distinct; a table holding a key twice, or a key slot
            // marked illegal, takes the hash below, which refuses as it always did.
            std::vector<int32_t> ids;
            ids.reserve(size_t(count));
            bool rising = true;
            bool readable = true;
            const bool longKey = key->dataType() == dtLongInt;
            for (int r = 0; r < count && readable; ++r) {
                CKTBRecord *record = table->recordAt(r);
                const uint8_t *s = record->values() ? record->values() + key->recordOffset() : nullptr;
                readable = s && !(s[0] & KTBSlot::Invalid);
                if (!readable)
                    break;
                // A long key straight from its slot, as the record block reader counts it.
                int32_t id = 0;
                if (!longKey)
                    id = record->id();
                else if (!(s[0] & KTBSlot::Null))
                    std::memcpy(&id, s + 1, sizeof id);
                ids.push_back(id);
                rising = rising && (r == 0 || ids[size_t(r) - 1] < id);
            }
            if (readable && !rising) {
                std::sort(ids.begin(), ids.end());
                rising = std::adjacent_find(ids.begin(), ids.end()) == ids.end();
            }
            distinct = readable && rising;
        }
        QSet<int32_t> numbers;
        QSet<QString> texts;
        for (int r = 0; r < count && !distinct; ++r) {
            CKTBRecord *record = table->recordAt(r);
            bool again = false;
            if (integer) {
                const int32_t id = record->id();
                again = numbers.contains(id);
                numbers.insert(id);
            } else {
                const QString id = record->idValue().toString();
                again = texts.contains(id);
                texts.insert(id);
            }
            if (again)
                throw KTBException(format(getKTBi18nStr(KTBMsg::RecordOfIDExists), record->idValue().toString(), QStringLiteral("%s")),
                                   KTBCode::RecordOfIDExists);
        }
    }
    for (int r = 0; r < count && !nested.empty(); ++r)
        for (CKTBFieldSchema *fs : nested)
            ktbCheckTableKeys(table->recordAt(r)->nestedTable(fs));
}

void ktbCheckLoadedKeys(CKTBModel *model)
{
    if (!model)
        return;
    for (CKTBDatabase *db : model->databaseList())
        for (int t = 0; t < db->tableList()->count(); ++t)
            ktbCheckTableKeys(db->tableList()->tableAt(t));
}

void ktbCheckTypeParts(const QString &fieldName, int dataType, const std::function<bool(const char *)> &has)
{
    const bool text = dataType == dtString || dataType == dtText;
    const char *const decimalParts[] = {"a:Precision", "a:IgnoreZero"};
    const char *const textParts[] = {"a:IsUniCode", "a:StrLength", "a:TrimSpace", "a:CaseSensitive"};
    const auto refuse = [&](const char *part) {
        throw KTBException(format(getKTBi18nStr(kKTBPartOfAnotherType),
                                  QList<QVariant>{fieldName, QString::number(dataType), QString::fromLatin1(part)}),
                           -1);
    };
    if (dataType != dtDecimal)
        for (const char *part : decimalParts)
            if (has(part))
                refuse(part);
    if (!text)
        for (const char *part : textParts)
            if (has(part))
                refuse(part);
}

int16_t ktbReadStrLength(const QString &fieldName, qint64 length)
{
    if (length < 0 || length > 32767)
        throw KTBException(format(getKTBi18nStr(kKTBFieldLengthInvalid), QList<QVariant>{QString::number(length), fieldName}), -1);
    return int16_t(length);
}

uint8_t ktbReadPrecision(const QString &fieldName, qint64 precision)
{
    if (precision < 0 || precision > 8)
        throw KTBException(format(getKTBi18nStr(kKTBFieldPrecisionInvalid), QList<QVariant>{QString::number(precision), fieldName}),
                           -1);
    return uint8_t(precision);
}

bool ktbSaysWhere(const QString &message)
{
    return message.contains(QLatin1String("(byte ")) || message.contains(QLatin1String("(line ")) ||
           message.contains(QString::fromUtf8("错误位置")) || message.contains(QLatin1String(", line "));
}

QString ktbRefusalPlaced(const QString &message, const QString &streamingRefusal)
{
    // The streaming reader says its place after the same words, or inside its own frame for what
    // the document's structure holds.
    if (ktbSaysWhere(message) || !ktbSaysWhere(streamingRefusal))
        return message;
    if (streamingRefusal.contains(message))
        return streamingRefusal;
    // In other words for the same damage (the simple-data roads read a computed field as data):
    // the place where the streaming reader meets it.
    static const QRegularExpression place(QStringLiteral("\\(line \\d+, column \\d+\\)"));
    QRegularExpressionMatch last;
    for (QRegularExpressionMatchIterator it = place.globalMatch(streamingRefusal); it.hasNext();)
        last = it.next();
    return last.hasMatch() ? message + QLatin1Char(' ') + last.captured(0) : message;
}

void ktbReadBinaryStream(QIODevice *device, const std::function<void()> &read, bool expanded)
{
    try {
        read();
    } catch (const KVNException &e) {
        if (ktbSaysWhere(e.message()))
            throw;
        const QString where = getKTBi18nStr(expanded ? kAtExpandedByte : kAtByte).arg(e.message(), QString::number(device->pos()));
        throw KTBException(where, e.code());
    }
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
// file, and saying so beats the document reader's "Invalid configuration file". firstOut: where
// the first other character stands (the end of the head when there is none).
bool startsLikeDocument(QIODevice *device, qint64 *firstOut = nullptr)
{
    const qint64 position = device->pos();
    device->seek(0);
    const QByteArray head = device->read(4096);
    device->seek(position);
    int i = xmlTextEncoding(head).mark;
    for (; i < head.size(); ++i) {
        const char c = head.at(i);
        if (c == '<')
            return true;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            break;
    }
    if (firstOut)
        *firstOut = i;
    return false;
}

// Refuses a device that is neither a binary model (checked before) nor a document, at the first
// byte that is neither; an expansion that failed says its own error instead.
void requireDocument(QIODevice *device, KInflateDevice *expansion)
{
    qint64 first = 0;
    if (startsLikeDocument(device, &first))
        return;
    if (expansion)
        raiseIfExpansionFailed(expansion);
    throw KTBException(getKTBi18nStr(expansion ? kAtExpandedByte : kAtByte).arg(getKTBi18nStr(KVNMsg::NotModelFile), QString::number(first)), -1);
}

// The root of a document on its way to a reader: a root that is no model's, a document type that
// declares entities (which the readers would leave unexpanded) and a prolog without end are
// refused here. A malformed prolog is left to the readers, whose messages say where.
KTBDocumentRoot judgeDocumentRoot(QIODevice *device, KInflateDevice *expansion)
{
    const KTBDocumentRoot root = readDocumentRoot(device);
    if (expansion)
        raiseIfExpansionFailed(expansion);
    if (root.declaresEntities)
        ktbRefuseDeclaredEntities(root.line, root.column);
    if (root.state == KTBDocumentRoot::TooLong)
        throw KTBException(getKTBi18nStr(kAtByte).arg(getKTBi18nStr(KVNMsg::NotModelFile), QString::number(kMaxPrologBytes)), -1);
    if (root.state == KTBDocumentRoot::Found && !isModelRootName(root.name))
        throw KTBException(QStringLiteral("%1 (line %2, column %3)")
                               .arg(getKTBi18nStr(kDocumentRootNotModel).arg(root.name), QString::number(root.line),
                                    QString::number(root.column)),
                           -1);
    return root;
}

// Documents of the current versions without the simple data interface stream; the others go
// through the document reader.
bool takesStreamingReader(IKTBModelFormHandler &handler, bool simpleDataIntf, const KTBDocumentRoot &root)
{
    if (simpleDataIntf || handler.forceDocumentReader())
        return false;
    try {
        return evaluateVersion(root.version) > ktbFormatVersions().v2_3_8;
    } catch (const KVNException &e) {
        // The version stands in the root's start tag.
        throw KTBException(QStringLiteral("%1 (line %2, column %3)").arg(e.message(), QString::number(root.line), QString::number(root.column)), e.code());
    }
}

} // namespace

void loadModelStream(IKTBModelFormHandler &handler, QIODevice *device, bool simpleDataIntf,
                     bool delayBuildParser)
{
    handler.setSimpleDataIntf(simpleDataIntf);
    LoadScope scope{handler, nullptr, nullptr};
    KInflateDevice *expansion = scope.unpack(device);
    scope.begin();
    device->seek(0);

    int kind = 0;
    if (checkModelStreamHeader(device, kind)) {
        const bool expanded = expansion != nullptr;
        if (expansion) {
            scope.whole = holdWhole(expansion);
            device = scope.whole.get();
        }
        ktbReadBinaryStream(device, [&] {
            if (kind == 1)
                handler.loadBinaryStream1(device, simpleDataIntf, -1, delayBuildParser);
            else
                handler.loadBinaryStream2(device, simpleDataIntf, -1, delayBuildParser);
        }, expanded);
        return;
    }

    requireDocument(device, expansion);
    scope.inUtf8(device, expansion);
    const KTBDocumentRoot root = judgeDocumentRoot(device, expansion);
    // The streaming reader takes a container's expansion as it is inflated; the document reader
    // copies it whole, after a first pass that keeps nothing.
    if (takesStreamingReader(handler, simpleDataIntf, root)) {
        readDocumentThrough(device, [&](QIODevice *d) { loadStreamingJudged(handler, d, -1, delayBuildParser); });
        return;
    }
    if (expansion)
        scanExpansion(expansion);
    readDocumentThrough(device, [&](QIODevice *d) { loadDocumentOf(handler, d, -1, delayBuildParser); });
}

bool loadModelDocument(IKTBModelFormHandler &handler, QIODevice *device, bool simpleDataIntf)
{
    LoadScope scope{handler, nullptr, nullptr};
    KInflateDevice *expansion = scope.unpack(device);
    device->seek(0);
    int kind = 0;
    if (checkModelStreamHeader(device, kind))
        return false;
    requireDocument(device, expansion);
    scope.inUtf8(device, expansion);
    const KTBDocumentRoot root = judgeDocumentRoot(device, expansion);
    scope.begin();
    if (takesStreamingReader(handler, simpleDataIntf, root)) {
        readDocumentThrough(device, [&](QIODevice *d) { loadStreamingJudged(handler, d, -1, false); });
        return true;
    }
    if (expansion)
        scanExpansion(expansion);
    readDocumentThrough(device, [&](QIODevice *d) { loadDocumentOf(handler, d, -1, false); });
    return true;
}

void loadModelStreamInMode(IKTBModelFormHandler &handler, QIODevice *device, int mode,
                           bool delayBuildParser)
{
    handler.setSimpleDataIntf(false);
    LoadScope scope{handler, nullptr, nullptr};
    KInflateDevice *expansion = scope.unpack(device);
    scope.begin();
    device->seek(0);

    int kind = 0;
    if (checkModelStreamHeader(device, kind)) {
        const bool expanded = expansion != nullptr;
        if (expansion) {
            scope.whole = holdWhole(expansion);
            device = scope.whole.get();
        }
        ktbReadBinaryStream(device, [&] {
            if (kind == 1)
                handler.loadBinaryStream1(device, false, mode, delayBuildParser);
            else
                handler.loadBinaryStream2(device, false, mode, delayBuildParser);
        }, expanded);
    } else if (expansion) {
        requireDocument(device, expansion);
        scope.inUtf8(device, expansion);
        judgeDocumentRoot(device, expansion);
        readDocumentThrough(device, [&](QIODevice *d) { loadStreamingJudged(handler, d, mode, delayBuildParser); });
    } else {
        requireDocument(device, expansion);
        scope.inUtf8(device, expansion);
        judgeDocumentRoot(device, expansion);
        readDocumentThrough(device, [&](QIODevice *d) { loadDocumentOf(handler, d, mode, delayBuildParser); });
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
    // The header that is not layout 2's is refused where it begins.
    if (!checkModelStreamHeader(file.get(), kind) || kind != 2)
        throw KTBException(getKTBi18nStr(kAtByte).arg(getKTBi18nStr(KVNMsg::InvalidBinFile), QStringLiteral("0")), -1);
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

int ktbNestedTableDepthLimit(KTBNestingForm form) { return form == KTBNestingForm::Binary ? -1 : kKTBTextNestingDepth; }

int ktbNestedTableDepth(CKTBTableSchema *schema)
{
    int deepest = 0;
    if (!schema)
        return deepest;
    // An explicit stack: the depth of a schema is what is being judged.
    std::vector<std::pair<CKTBTableSchema *, int>> open{{schema, 0}};
    while (!open.empty()) {
        const std::pair<CKTBTableSchema *, int> at = open.back();
        open.pop_back();
        deepest = std::max(deepest, at.second);
        for (int f = 0; f < at.first->fieldCount(); ++f) {
            CKTBFieldSchema *fs = at.first->fieldSchemaAt(f);
            if (fs->fieldKind() == fkNestedTable && fs->nestedTableSchema())
                open.emplace_back(fs->nestedTableSchema(), at.second + 1);
        }
    }
    return deepest;
}

void ktbCheckNestingForSave(CKTBModel *model, KTBNestingForm form)
{
    const int most = ktbNestedTableDepthLimit(form);
    if (most < 0 || !model)
        return;
    for (CKTBDatabase *db : model->databaseList())
        for (int t = 0; t < db->tableList()->count(); ++t) {
            CKTBTable *table = db->tableList()->tableAt(t);
            const int depth = ktbNestedTableDepth(table->schema());
            if (depth > most)
                throw KTBException(format(getKTBi18nStr(kKTBNestedTooDeepToSave),
                                          QList<QVariant>{table->name(), QString::number(depth), QString::number(most)}),
                                   -1);
        }
}

