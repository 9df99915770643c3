#include "ktbxmlreader.h"
#include "ktbrecordtext.h"
#include "kconvert.h"
#include "kdatetime.h"
#include "ki18n.h"
#include "ktbcalcfieldschema.h"
#include "ktbconstants.h"
#include "ktbconstdefs.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbenumfieldschema.h"
#include "ktbexception.h"
#include "ktbexprfieldschema.h"
#include "ktbexprrewrite.h"
#include "ktbexprtransfers.h"
#include "ktbextprops.h"
#include "ktbfield.h"
#include "ktbfieldschema.h"
#include "ktbfileforms.h"
#include "ktbforeignkeyschema.h"
#include "ktbmacrodefs.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelenums.h"
#include "ktbnames.h"
#include "ktbrecord.h"
#include "ktbrecordheap.h"
#include "ktbrecordinput.h"
#include "ktbrecordproxy.h"
#include "ktbrecordstreams.h"
#include "ktbruledefs.h"
#include "ktbschemaitems.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include "ktbxmlnames.h"
#include "ktbvaluetexts.h"
#include "ktbxmlwriter.h"
#include "kmemorystream.h"
#include "kxmldocument.h"
#include "kvnexception.h"
#include "ktextfuncs.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cstring>
#include <memory>

namespace {
using namespace KTBXml;

const char *const kVersionRefused = "Current data version is [%s], read type is not supported";
const char *const kFieldCountMismatch = "Table [%s] 's record data and the number of fields does not match";
const char *const kExprContent = "Table %s 's Expr Field %s has invalid storage content";
const char *const kBadDocument = "Invalid XML model document: %s";
const char *const kTooDeep = "Table schemas are nested more than %d levels deep";
const char *const kNoTableKind = "Table kind [%d] cannot be read";
const char *const kInvalidMode = "Invalid model mode [%s] in the XML model document";

QString fill(const char *message, const QString &a, const QString &b = QString())
{
    QString text = getKTBi18nStr(message);
    int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, a);
    at = text.indexOf(QLatin1String("%s"), at < 0 ? 0 : at + a.size());
    if (at >= 0)
        text.replace(at, 2, b);
    return text;
}

// Tag names are ASCII nearly always: those compare without the general case folding, which
// only a text with other characters needs (some of them fold to ASCII letters).
bool same(const QString &a, const char *b)
{
    const int n = a.size();
    const QChar *p = a.constData();
    for (int i = 0; i < n; ++i) {
        ushort x = p[i].unicode();
        if (x >= 0x80)
            return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
        ushort y = uchar(b[i]);
        if (y == 0 || y >= 0x80)
            return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
        if (x >= 'A' && x <= 'Z')
            x = ushort(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = ushort(y + 32);
        if (x != y)
            return false;
    }
    return b[n] == 0;
}
bool same(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

int plainInt(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// The element boundaries of the document: start tags by qualified name, end tags by local
// name; every other token is passed over. A malformed document raises.
//
// The structure pass feeds the pull reader itself, so that it can step over the content of a
// table's data without tokenizing it (stepOverData); the data pass tokenizes that content, and
// any failure sends the load back to the two plain passes, whose outcome is the one that counts.
class Cursor {
public:
    explicit Cursor(QIODevice *device) : m_device(device) {}

    // feeding: the structure pass of the fast load.
    void restart(bool feeding = false)
    {
        m_device->seek(0);
        m_reader.clear();
        m_feeding = feeding && !m_device->isSequential();
        m_pending.clear();
        m_pendingAt = 0;
        m_inject.clear();
        m_charsFed = 0;
        m_deviceDone = false;
        m_cutAtOpenTag = false;
        m_dtd = false;
        m_skipData = false;
        if (m_feeding)
            m_pendingAt = m_device->pos();
        else
            m_reader.setDevice(m_device);
        m_reader.setNamespaceProcessing(false);
        m_depth = 0;
        m_names.reset();
        next(); // the root start tag
    }
    // Advances to the next start or end tag; false at the end of the document. The whole
    // document must be well formed (one root, closed, nothing after it), its elements nest
    // at most kMaxXMLNestingDepth deep, as the document reader's parser demands, and bear names
    // the vocabulary knows where it fixes them (KTBXmlNameCheck).
    bool next()
    {
        while (!m_reader.atEnd()) {
            const QXmlStreamReader::TokenType t = readToken();
            if (t == QXmlStreamReader::StartElement) {
                cacheNames();
                opened();
                if (m_skipData && m_cutAtOpenTag && m_local == QLatin1String("TableData"))
                    stepOverData();
                return true;
            }
            if (t == QXmlStreamReader::EndElement) {
                cacheNames();
                closed();
                return true;
            }
            if (t == QXmlStreamReader::DTD)
                m_dtd = true; // declared entities may hold markup: nothing is stepped over
            if (t == QXmlStreamReader::Invalid)
                fail();
        }
        m_startQName.clear();
        m_local.clear();
        m_qname.clear();
        m_startIsLast = false;
        ++m_startChanges;
        return false;
    }
    // Reads what is left of the document, so that a document that is not whole is refused.
    void finish()
    {
        while (next()) {
        }
        if (m_reader.hasError())
            fail();
    }
    bool atEnd() const { return m_reader.atEnd(); }
    bool isStart() const { return m_reader.isStartElement(); }
    // The open elements, the current start tag's own included.
    int depth() const { return m_depth; }
    qint64 line() const { return m_reader.lineNumber(); }
    qint64 column() const { return m_reader.columnNumber(); }
    const QString &qname() const { return m_atStart ? m_startQName : m_local; }
    const QString &local() const { return m_local; }
    bool is(const char *qualified) const
    {
        if (!m_atStart)
            return same(m_local, qualified);
        // A run of start tags of one name (a table's records) asks once.
        if (m_isName != qualified || m_isChanges != m_startChanges) {
            m_isName = qualified;
            m_isChanges = m_startChanges;
            m_isAnswer = same(m_startQName, qualified);
        }
        return m_isAnswer;
    }
    bool isLocal(const char *name) const { return same(m_local, name); }
    // The text of the current start tag with that of every element inside it; the reader stays
    // on its end tag.
    QString text()
    {
        QString value;
        readText(value, false);
        return value;
    }
    // The same into a buffer whose room is kept from one element to the next.
    void textInto(QString &buffer) { readText(buffer, true); }
    QString attribute(const char *name) const
    {
        if (!m_reader.isStartElement())
            return QString();
        return m_reader.attributes().value(QLatin1String(name)).toString();
    }
    // Advances to the next start tag of that qualified name; false at the end of the document.
    bool seek(const char *qualified)
    {
        while (next())
            if (isStart() && is(qualified))
                return true;
        return false;
    }
    // Leaves the current start tag's element whole; the reader stays on its end tag.
    void skipElement()
    {
        if (!m_reader.isStartElement())
            return;
        const int depth = m_depth;
        while (next())
            if (!isStart() && m_depth < depth)
                return;
        fail();
    }
    // Passes by the nested records a writer spells out after their owner's record, which no
    // reader reads; true while the document goes on.
    bool passNestedRecords()
    {
        while (isStart() && is(NestTableRecords)) {
            skipElement();
            if (!next())
                return false;
        }
        return true;
    }
    // Refuses stray elements of the model level when no databases stood there.
    void refuseStrays() const { m_names.finish(); }
    // While on, a table's data met by next() is stepped over (seen as an empty element).
    void setSkipData(bool on) { m_skipData = on && m_feeding && !m_dtd; }
    // True when some data was stepped over since the last restart.
    bool steppedOver() const { return m_stepped; }

private:
    static constexpr int kFeedBytes = 64 * 1024;

    // An element's text is its own character data, as the document parser takes it: the text of
    // elements inside it is theirs, and an element holding elements whose own text is all
    // blanks has none.
    void readText(QString &value, bool reuse)
    {
        if (reuse)
            value.resize(0);
        if (!m_reader.isStartElement())
            return;
        const int depth = m_depth;
        bool holdsElements = false;
        while (!m_reader.atEnd()) {
            switch (readToken()) {
            case QXmlStreamReader::Characters:
            case QXmlStreamReader::EntityReference:
                if (m_depth != depth)
                    break;
                if (value.isEmpty() && !reuse)
                    value = m_reader.text().toString();
                else
                    value += m_reader.text();
                break;
            case QXmlStreamReader::StartElement:
                opened();
                holdsElements = true;
                break;
            case QXmlStreamReader::EndElement:
                closed();
                if (m_depth < depth) {
                    if (holdsElements && allBlanks(value))
                        value.resize(0);
                    cacheNames();
                    return;
                }
                break;
            case QXmlStreamReader::Invalid:
                fail();
            default:
                break;
            }
        }
        fail();
    }

    QXmlStreamReader::TokenType readToken()
    {
        for (;;) {
            const QXmlStreamReader::TokenType t = m_reader.readNext();
            // A fed reader ends the document where its data ends; what the device still holds
            // behind it is left to the plain passes to judge.
            if (m_feeding && t == QXmlStreamReader::EndDocument && (!m_pending.isEmpty() || readMore()))
                fail(QStringLiteral("content after the document"));
            if (!m_feeding || t != QXmlStreamReader::Invalid ||
                m_reader.error() != QXmlStreamReader::PrematureEndOfDocumentError || !feed()) {
                if (t == QXmlStreamReader::Characters || t == QXmlStreamReader::EntityReference)
                    m_names.characters(m_reader);
                else if (t == QXmlStreamReader::DTD)
                    m_names.documentType(m_reader);
                return t;
            }
        }
    }
    bool readMore()
    {
        if (m_deviceDone)
            return false;
        const int old = m_pending.size();
        m_pending.resize(old + kFeedBytes);
        const qint64 got = m_device->read(m_pending.data() + old, kFeedBytes);
        m_pending.resize(old + int(std::max<qint64>(got, 0)));
        if (got <= 0)
            m_deviceDone = true;
        return got > 0;
    }
    void discard(int n)
    {
        m_pending.remove(0, n);
        m_pendingAt += n;
    }
    void give(const QByteArray &bytes)
    {
        // UTF-16 units of UTF-8 text, which is what the reader's offset counts.
        qint64 units = 0;
        for (const char ch : bytes) {
            const uchar b = uchar(ch);
            units += (b & 0xC0) != 0x80;
            units += b >= 0xF0;
        }
        m_charsFed += units;
        m_reader.addData(bytes);
    }
    // Hands the reader its next piece; a piece ends right after a start tag of a table's data,
    // so that the reader holds nothing beyond it when it reports the tag.
    bool feed()
    {
        m_cutAtOpenTag = false;
        if (!m_inject.isEmpty()) {
            give(m_inject);
            m_inject.clear();
            return true;
        }
        while (m_pending.size() < kFeedBytes && readMore()) {
        }
        if (m_pending.isEmpty())
            return false;
        int cut = m_pending.size();
        const int at = m_pending.indexOf("TableData");
        if (at >= 0) {
            const int close = m_pending.indexOf('>', at);
            if (close >= 0) {
                cut = close + 1;
                m_cutAtOpenTag = m_pending.at(close - 1) != '/';
            } else if (at > 0) {
                cut = at;
            }
        } else if (!m_deviceDone && cut > 16) {
            cut -= 16; // the name may straddle two pieces
        }
        give(m_pending.left(cut));
        discard(cut);
        return true;
    }
    // The index of the '>' ending the tag that starts at lt (outside quotes), -1 when the
    // buffer ends first.
    int tagEnd(int lt) const
    {
        const char *bytes = m_pending.constData();
        const int n = m_pending.size();
        char quote = 0;
        for (int i = lt + 1; i < n; ++i) {
            const char ch = bytes[i];
            if (quote) {
                if (ch == quote)
                    quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '>') {
                return i;
            }
        }
        return -1;
    }
    static bool isBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; }
    static bool allBlanks(const QString &text)
    {
        for (const QChar ch : text)
            if (ch.unicode() >= 0x80 || !isBlank(char(ch.unicode())))
                return false;
        return true;
    }
    // indexOf over the pending bytes through memchr: the data stepped over is most of a file.
    int findByte(char ch, int from) const
    {
        if (from >= m_pending.size())
            return -1;
        const char *start = m_pending.constData();
        const void *at = std::memchr(start + from, ch, size_t(m_pending.size() - from));
        return at ? int(static_cast<const char *>(at) - start) : -1;
    }
    // Steps over the content of the table data whose start tag the reader just gave, when the
    // reader holds nothing beyond that tag and the content is plain elements and text; the
    // reader then sees the element empty. Anything else leaves the content to the reader.
    void stepOverData()
    {
        if (m_reader.characterOffset() != m_charsFed || !m_inject.isEmpty())
            return;
        const qint64 contentAt = m_pendingAt;
        const QByteArray endName = m_reader.qualifiedName().toUtf8();
        const int room = kMaxXMLNestingDepth - m_depth;
        int depth = 0;
        int from = 0;
        for (;;) {
            int lt = findByte('<', from);
            if (lt < 0) {
                discard(m_pending.size());
                from = 0;
                if (!readMore())
                    return rewind(contentAt);
                continue;
            }
            int gt;
            while ((gt = tagEnd(lt)) < 0) {
                discard(lt);
                lt = 0;
                if (!readMore())
                    return rewind(contentAt);
            }
            if (gt - lt < 2)
                return rewind(contentAt);
            const char kind = m_pending.at(lt + 1);
            if (kind == '!' || kind == '?')
                return rewind(contentAt); // comments, sections and instructions are the reader's
            if (kind == '/') {
                if (depth-- > 0) {
                    from = gt + 1;
                    continue;
                }
                int nameEnd = lt + 2;
                while (nameEnd < gt && !isBlank(m_pending.at(nameEnd)))
                    ++nameEnd;
                for (int i = nameEnd; i < gt; ++i)
                    if (!isBlank(m_pending.at(i)))
                        return rewind(contentAt);
                if (QByteArray::fromRawData(m_pending.constData() + lt + 2, nameEnd - lt - 2) != endName)
                    return rewind(contentAt);
                m_inject = m_pending.mid(lt, gt + 1 - lt);
                discard(gt + 1);
                m_stepped = true;
                return;
            }
            // Tables and databases met inside would be the structure pass's business.
            int nameEnd = lt + 1;
            int nameStart = lt + 1;
            while (nameEnd < gt && !isBlank(m_pending.at(nameEnd)) && m_pending.at(nameEnd) != '/') {
                if (m_pending.at(nameEnd) == ':' && nameStart == lt + 1)
                    nameStart = nameEnd + 1;
                ++nameEnd;
            }
            const QLatin1String name(m_pending.constData() + nameStart, nameEnd - nameStart);
            if (name.compare(QLatin1String("Table"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("Database"), Qt::CaseInsensitive) == 0)
                return rewind(contentAt);
            if (m_pending.at(gt - 1) != '/' && ++depth > room)
                return rewind(contentAt);
            from = gt + 1;
        }
    }
    void rewind(qint64 contentAt)
    {
        m_device->seek(contentAt);
        m_pending.clear();
        m_pendingAt = contentAt;
        m_deviceDone = false;
    }
    void cacheNames()
    {
        // Names are kept while they repeat, so that runs of equal tags allocate nothing and
        // compare once: the local name follows the last tag's name, and the start tag's name
        // is known equal to it while no other name came between.
        const QStringRef q = m_reader.qualifiedName();
        m_atStart = m_reader.isStartElement();
        if (m_qname != q) {
            m_qname = q.toString();
            m_startIsLast = false;
            const int colon = q.indexOf(QLatin1Char(':'));
            const QStringRef local = colon < 0 ? q : q.mid(colon + 1);
            if (m_local != local)
                m_local = local.toString();
        }
        if (m_atStart && !m_startIsLast) {
            if (m_startQName != m_qname) {
                m_startQName = m_qname;
                ++m_startChanges;
            }
            m_startIsLast = true;
        }
    }
    void opened()
    {
        m_names.open(m_reader);
        ++m_depth;
    }
    // The end tag of an element whose start was counted.
    void closed()
    {
        --m_depth;
        m_names.close();
    }
    [[noreturn]] void fail()
    {
        // A byte of no UTF-8 character is refused where it stands, not where the decoder stood.
        const QString damage = m_reader.hasError() ? ktbXmlEncodingDamage(m_device) : QString();
        if (!damage.isEmpty())
            throw KTBException(fill(kBadDocument, damage), -1);
        fail(m_reader.errorString());
    }
    [[noreturn]] void fail(const QString &reason)
    {
        const QString where = QStringLiteral("%1 (line %2, column %3)")
                                  .arg(reason, QString::number(m_reader.lineNumber()), QString::number(m_reader.columnNumber()));
        throw KTBException(fill(kBadDocument, where), -1);
    }
    int m_depth = 0;
    KTBXmlNameCheck m_names;

    QIODevice *m_device;
    QXmlStreamReader m_reader;
    QString m_startQName;
    QString m_local;
    QString m_qname;            // the last tag's qualified name
    bool m_startIsLast = false; // m_startQName equals m_qname
    unsigned m_startChanges = 0;
    mutable const char *m_isName = nullptr;
    mutable unsigned m_isChanges = 0;
    mutable bool m_isAnswer = false;
    bool m_atStart = false;

    bool m_feeding = false;
    bool m_skipData = false;
    bool m_stepped = false;
    bool m_dtd = false;
    bool m_deviceDone = false;
    bool m_cutAtOpenTag = false; // the last piece ended with a start tag of a table's data
    QByteArray m_pending;         // read from the device, not yet given to the reader
    qint64 m_pendingAt = 0;       // the device offset of m_pending's first byte
    QByteArray m_inject;          // the end tag of data stepped over, given next
    qint64 m_charsFed = 0;
};

// The texts of one object's children by their local name, as met; the name check lets each
// stand once. They are set afterwards in the order the document reader sets them (the shared
// schema setters, which ask by qualified name), so that a document is read alike, and refused
// by the same item first, whatever order its items stand in.
class Items {
public:
    void take(const QString &local, QString text) { m_items.push_back({local, std::move(text)}); }
    bool has(const char *name) const { return find(name) != nullptr; }
    QString text(const char *name) const
    {
        const QString *t = find(name);
        return t ? *t : QString();
    }
    bool flag(const char *name, bool def) const
    {
        const QString *t = find(name);
        return t ? strToBool(*t) : def;
    }
    // A number a document gives must be one.
    int number(const char *name, int def) const
    {
        const QString *t = find(name);
        return t ? strToInt(*t) : def;
    }
    int integer(const char *name, int def) const
    {
        const QString *t = find(name);
        return t ? plainInt(*t) : def;
    }
    // An object's collections, kept as met and set with its texts.
    void takeExtProps(std::vector<Items> items) { m_extProps = std::move(items); }
    void takeConstants(std::vector<Items> items) { m_constants = std::move(items); }
    void takeScripts(std::vector<std::pair<QString, QString>> items) { m_scripts = std::move(items); }
    void extProps(CKVNExtPropDefs *list) const
    {
        list->clear();
        for (const Items &item : m_extProps)
            KTBSchemaItems::addExtProp(list, item);
    }
    void constants(CKTBTableConstDefs *list) const
    {
        list->clear();
        for (const Items &item : m_constants)
            KTBSchemaItems::addConstant(list, item);
    }
    void scripts(CKTBScripts *list) const
    {
        list->clear();
        for (const auto &item : m_scripts) {
            CKTBScript *script = list->insertScript(-1);
            script->setName(item.first);
            script->setText(item.second);
        }
    }

private:
    const QString *find(const char *name) const
    {
        const char *colon = std::strchr(name, ':');
        const char *local = colon ? colon + 1 : name;
        for (const Item &item : m_items)
            if (same(item.local, local))
                return &item.text;
        return nullptr;
    }
    struct Item {
        QString local;
        QString text;
    };
    std::vector<Item> m_items;
    std::vector<Items> m_extProps, m_constants;
    std::vector<std::pair<QString, QString>> m_scripts;
};

struct MasterEntry {
    QString masterName;
    bool aggregate = false;
};

class Reader {
public:
    Reader(QIODevice *device, CKTBModel *model) : c(device), m_model(model) {}

    // fast: the structure pass steps over the tables' data, which only the data pass tokenizes.
    void run(int requestedMode, bool fast);
    void pass(int requestedMode, bool fast);

private:
    const KTBFormatVersions &v = ktbFormatVersions();
    bool below(int32_t version) const { return m_version < version; }
    // The engine that parses old expression texts for their rewrites.
    IKXPEngine *expressionEngine() const
    {
        IKXPEngine *engine = m_model ? m_model->engineObj() : nullptr;
        return engine ? engine : ktbDefaultExpressionEngine();
    }

    // structure pass
    void header();
    void body();
    void database(CKTBDatabase *db);
    void table(CKTBTable *t);
    void tableSchema(CKTBTableSchema *ts, int tableKind, int depth);
    void fieldSchemas(CKTBTableSchema *ts, int depth);
    void fieldSchema(CKTBTableSchema *ts, int depth);
    Items childTexts();
    template <class F> void eachItem(F item);
    std::vector<Items> definitions();
    std::vector<std::pair<QString, QString>> scripts();
    struct MacroItem {
        QString index;
        Items texts;
    };
    std::vector<MacroItem> customMacros();
    void setCustomMacros(CKTBCustomMacroDefs *list, const std::vector<MacroItem> &items);
    void setRules(CKTBRuleDefsBase *list, const std::vector<Items> &items, bool readonly);
    void masterDefs(CKTBTableSchema *ts);
    void completeForeignKeys(CKTBDatabase *db);
    void qualifyQuestionMarksOf(CKTBTable *t);

    // data pass
    void tableData(CKTBDatabase *db);
    void records(CKTBTable *t);
    void compressedRecords(CKTBTable *t, const QString &text);
    void compressedRecordBlocks(CKTBTable *t);
    void fieldElementRecords(CKTBTable *t);
    void valueLineRecords(CKTBTable *t);
    // The record of the value line the cursor stands on, appended to t; the table holds it.
    CKTBRecord *valueLineRecord(CKTBTable *t, KTBValueTexts &values, QString &line, QVector<QStringView> &parts);
    // The nested tables' records a writer spells out after their owner's record (the cursor on
    // their holder's start tag; left on its end tag), nested ones below their own records.
    void nestedTableRecords(CKTBRecord *owner);
    void nestedRecordList(CKTBTable *t);
    // Value-line records of t, each an element of this name, each with the nested tables' records
    // that follow it; true at the end of their list, false at an element of another name (the
    // cursor on its start tag).
    bool valueLinesWithNested(CKTBTable *t, KTBValueTexts &values, const char *recordName);
    CKTBRecord *recordFor(CKTBTable *t); // one reference for the caller
    void appendRecord(CKTBTable *t, CKTBRecord *record);
    void parseFieldText(CKTBRecord *r, KTBValueTexts &values, CKTBFieldSchema *fs, int index, QStringView text);
    // The field objects of the table being read, pointed at one record after another.
    CKTBRecordProxy *m_proxy = nullptr;

    Cursor c;
    CKTBModel *m_model;
    QString m_versionText;
    bool m_rootVersion = false;
    int32_t m_version = 0;
    bool m_modeGiven = false;
    int m_targetMode = 2;
    QHash<CKTBTableSchema *, QVector<MasterEntry>> m_masters;
    // Where each table schema and field schema read stands, for a refusal of one that comes
    // after its element, as the period's checks of a key, a master or enumeration names do.
    QHash<const void *, QPair<qint64, qint64>> m_places;
    void notePlace(const void *object) { m_places.insert(object, qMakePair(c.line(), c.column())); }
    bool m_schemasRead = false;
};

// ---- definitions ----

// The texts of the current element's children; the cursor ends on its end tag.
Items Reader::childTexts()
{
    Items items;
    while (c.next() && c.isStart()) {
        const QString local = c.local();
        items.take(local, c.text());
    }
    return items;
}

// Every element child of a collection is one of its items, whatever its name, as the document
// reader takes them.
template <class F> void Reader::eachItem(F item)
{
    while (c.next() && c.isStart())
        item();
}

// The items of a definition collection, each with its texts.
std::vector<Items> Reader::definitions()
{
    std::vector<Items> out;
    eachItem([&] { out.push_back(childTexts()); });
    return out;
}

std::vector<std::pair<QString, QString>> Reader::scripts()
{
    std::vector<std::pair<QString, QString>> out;
    eachItem([&] {
        QString name = c.attribute(Name);
        out.emplace_back(std::move(name), c.text());
    });
    return out;
}

std::vector<Reader::MacroItem> Reader::customMacros()
{
    std::vector<MacroItem> out;
    eachItem([&] {
        MacroItem item;
        item.index = c.attribute(IndexAttr).trimmed();
        item.texts = childTexts();
        out.push_back(std::move(item));
    });
    return out;
}

void Reader::setCustomMacros(CKTBCustomMacroDefs *list, const std::vector<MacroItem> &items)
{
    for (const MacroItem &item : items)
        KTBSchemaItems::addCustomMacro(list, item.index, item.texts, m_version);
    list->sortByIndex();
}

void Reader::setRules(CKTBRuleDefsBase *list, const std::vector<Items> &items, bool readonly)
{
    for (const Items &t : items)
        KTBSchemaItems::addRule(list, t, readonly);
}

void Reader::masterDefs(CKTBTableSchema *ts)
{
    QVector<MasterEntry> &pending = m_masters[ts];
    pending.clear();
    eachItem([&] {
        const Items t = childTexts();
        MasterEntry entry;
        entry.masterName = t.text("MasterName");
        entry.aggregate = t.flag("Aggregate", false);
        pending.append(entry);
    });
}

// ---- model, databases, tables ----

void Reader::header()
{
    m_versionText = c.attribute(DataFormatVersionAttr);
    m_rootVersion = !m_versionText.isEmpty();
    m_model->setBizVersion(c.attribute(BizVersionAttr));
    if (strToBoolDef(c.attribute(SimpleDataIntfAttr), false))
        m_model->setSimpleDataIntf(true);
}

void Reader::body()
{
    m_model->setMode(mDesign);
    m_model->clear();
    Items texts;
    while (c.next()) {
        if (c.is(Version)) {
            // The root's attribute, which chose the reader, decides; the element only without it,
            // as the document reader reads the two.
            const QString text = c.text();
            if (!m_rootVersion)
                m_versionText = text;
        } else if (c.is(Name) || c.is(AliasName) || c.is(DisplayName) || c.is(ExtData) || c.is(Remark) ||
                   c.is(RequiredTriggerDLLFiles)) {
            const QString local = c.local();
            texts.take(local, c.text());
        } else if (c.is(ExtPropDefs))
            texts.takeExtProps(definitions());
        else if (c.is(ConstDefs))
            texts.takeConstants(definitions());
        else if (c.is(Mode)) {
            m_modeGiven = true;
            m_targetMode = plainInt(c.text());
        } else if (c.isStart() && !c.is(Databases)) {
            // Passed by, and the model's texts after it still read, as the document reader reads
            // them.
            c.skipElement();
        } else
            break;
    }
    // A mode no model has is refused before the version, as the document reader refuses it.
    if (m_modeGiven && (m_targetMode < mDesign || m_targetMode > mOperating))
        ktbErrorFmt(getKTBi18nStr(kInvalidMode), QString::number(m_targetMode), KTBCode::Unnumbered);
    m_version = evaluateVersion(m_versionText);
    if (below(v.v1_0_2))
        throw KTBException(fill(kVersionRefused, m_versionText), -1);
    // The model holds what the document holds: a text it leaves out is empty.
    KTBSchemaItems::setModelTexts(m_model, texts, m_version);

    const bool databases = (c.isStart() && c.is(Databases)) || c.seek(Databases);
    c.refuseStrays();
    if (!databases)
        return;
    c.next();
    while (c.isStart()) {
        if (!c.is(Database)) {
            // Elements of other names in the databases are passed by, as the document reader does.
            c.skipElement();
            c.next();
            continue;
        }
        CKTBDatabase *db = m_model->newDatabase(QString(), QString());
        db->AddRef();
        try {
            database(db);
            m_model->add(db);
        } catch (...) {
            db->Release();
            throw;
        }
        db->Release();
    }
}

void Reader::database(CKTBDatabase *db)
{
    db->tableList()->clear();
    const char *tablesName = below(v.v1_9_17) ? DataSets : Tables;
    Items texts;
    while (c.next()) {
        if (c.is(Name) || c.is(AliasName) || c.is(DisplayName) || c.is(ExtData) || c.is(Remark) || c.is(LogCommand)) {
            const QString local = c.local();
            texts.take(local, c.text());
        } else if (c.is(ExtPropDefs))
            texts.takeExtProps(definitions());
        else if (c.is(ConstDefs))
            texts.takeConstants(definitions());
        else if (c.is(Scripts))
            texts.takeScripts(scripts());
        else
            break;
    }
    KTBSchemaItems::setDatabaseTexts(db, texts);
    bool more = true;
    if (c.isStart() && c.is(tablesName)) {
        more = c.next();
        // Elements of other names before the first table are passed by, as the document reader
        // passes them, instead of ending the tables.
        while (more && c.isStart() && !c.is(Table)) {
            c.skipElement();
            more = c.next();
        }
        while (more && c.isStart() && c.is(Table)) {
            CKTBTables *tables = db->tableList();
            const int kind = plainInt(c.attribute(TableKindAttr));
            // Only normal and property tables stand on their own, as the document reader says.
            if (kind != tkNormalTable && kind != tkPropTable)
                ktbErrorFmtInt(getKTBi18nStr(KTBMsg::TableTypeNotCreatable), kind, KTBCode::TableTypeNotCreatable);
            CKTBTable *t = tables->newTable(kind);
            if (!t)
                throw KTBException(getKTBi18nStr(kNoTableKind).replace(QLatin1String("%d"), QString::number(kind)), -1);
            try {
                table(t);
                tables->add(t);
            } catch (...) {
                t->Release();
                throw;
            }
            t->Release();
            c.setSkipData(true);
            while ((more = c.next()))
                if (c.isStart() && (c.is(Table) || c.is(Database)))
                    break;
            c.setSkipData(false);
        }
    }
    // Whatever ended the tables, the model level goes on at the next database.
    while (more && !(c.isStart() && c.is(Database)))
        more = c.next();
    if (below(v.v1_8_16))
        completeForeignKeys(db);
}

void Reader::table(CKTBTable *t)
{
    if (c.next() && c.isStart() && c.isLocal("TableSchema"))
        tableSchema(t->schema(), t->tableKind(), 0);
    if (below(v.v1_1_7))
        qualifyQuestionMarksOf(t);
}

QString qualifiedNameOf(CKTBTableSchema *ts)
{
    return ts->nameSpace().isEmpty() ? ts->name() : ts->nameSpace() + QLatin1Char(':') + ts->name();
}

// Scanning from the end, a "?" followed (before any ".") by ")", "]" or a blank gets the
// table's qualified name and "." after it.
QString qualifyQuestionMarks(const QString &text, const QString &tableName)
{
    QString out = text;
    for (int i = out.size() - 1; i >= 0; --i) {
        if (out.at(i) != QLatin1Char('?'))
            continue;
        for (int j = i + 1; j < out.size(); ++j) {
            const QChar ch = out.at(j);
            if (ch == QLatin1Char('.'))
                break;
            if (ch == QLatin1Char(')') || ch == QLatin1Char(']') || ch == QLatin1Char(' ')) {
                out.insert(i + 1, tableName + QLatin1Char('.'));
                break;
            }
        }
    }
    return out;
}

void Reader::qualifyQuestionMarksOf(CKTBTable *t)
{
    CKTBTableSchema *ts = t->schema();
    const QString name = qualifiedNameOf(ts);
    CKTBFieldSchemas *fields = ts->fieldSchemaList();
    for (int i = 0; i < fields->count(); ++i)
        if (auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fields->fieldAt(i)))
            calc->setCalcExpr(qualifyQuestionMarks(calc->calcExpr(), name));
    if (CKTBCustomMacroDefs *macros = ts->customMacroDefsObject())
        for (int i = 0; i < macros->count(); ++i) {
            CKTBCustomMacroDef *def = macros->macroAt(i);
            if (def->recordLevel() == 1)
                def->setExpression(qualifyQuestionMarks(def->expression(), name));
        }
}

void Reader::tableSchema(CKTBTableSchema *ts, int tableKind, int depth)
{
    if (depth > CKTBModelSAXReader::MaxSchemaDepth)
        throw KTBException(getKTBi18nStr(kTooDeep).replace(QLatin1String("%d"),
                                                           QString::number(CKTBModelSAXReader::MaxSchemaDepth)),
                           -1);
    notePlace(static_cast<IKTBTableSchema *>(ts));
    Items texts;
    while (c.next()) {
        if (c.is(NameSpace) || c.is(Name) || c.is(AliasName) || c.is(DisplayName) || c.is(Catalog) || c.is(Remark) ||
            c.is(ExtData) || c.is(CommandEnable) || c.is(ApplyUpdateEnabled) || c.is(RowRefEnable) ||
            c.is(PrimaryKeyMinVal) || c.is(KeyValueMacroFriendTableNames) || c.is(RecordMacroFriendTableNames)) {
            const QString local = c.local();
            texts.take(local, c.text());
        } else if (c.is(ExtPropDefs))
            texts.takeExtProps(definitions());
        else
            break;
    }
    KTBSchemaItems::setTableSchemaTexts(ts, texts, m_version);
    // The field schemas are read as they come; the schema's other collections are kept and set
    // after them, in the order the document reader sets them (a constant is judged against the
    // fields, and a field against the constants).
    std::vector<MacroItem> tableMacros, recordMacros;
    bool keyValueGiven = false;
    Items keyValue;
    bool constantsGiven = false;
    std::vector<Items> constantItems;
    const char *const ruleNames[] = {InsertRuleDefs, DeleteRuleDefs, MoveRuleDefs, ModifyRuleDefs, ReadonlyRuleDefs};
    bool rulesGiven[5] = {};
    std::vector<Items> ruleItems[5];
    while (c.isStart()) {
        if (c.is(TableCustomMacroDefs))
            tableMacros = customMacros();
        else if (c.is(RecordCustomMacroDefs))
            recordMacros = customMacros();
        else if (c.is(KeyValueMacroDef) || c.is(RecordMacroDef)) {
            // The element of the newer name counts where both stand.
            const bool newer = c.is(KeyValueMacroDef);
            Items t = childTexts();
            if (newer || !keyValueGiven)
                keyValue = std::move(t);
            keyValueGiven = true;
        } else if (c.is(ConstDefs)) {
            constantsGiven = true;
            eachItem([&] { constantItems.push_back(childTexts()); });
        } else if (c.is(FieldSchemas))
            fieldSchemas(ts, depth);
        else if (c.is(MasterDefs)) {
            if (below(v.v1_8_16) && tableKind != tkNestedTable && tableKind != tkTempTable)
                masterDefs(ts);
            else
                c.skipElement();
        } else {
            bool rule = false;
            for (int i = 0; i < 5 && !rule; ++i)
                if (c.is(ruleNames[i])) {
                    rule = true;
                    rulesGiven[i] = true;
                    eachItem([&] { ruleItems[i].push_back(childTexts()); });
                }
            if (!rule)
                break;
        }
        if (!c.next())
            break;
    }
    if (CKTBCustomMacroDefs *macros = ts->customMacroDefsObject()) {
        if (!tableMacros.empty())
            setCustomMacros(macros, tableMacros);
        if (!recordMacros.empty())
            setCustomMacros(macros, recordMacros);
    }
    if (keyValueGiven && ts->keyValueMacroSchema())
        KTBSchemaItems::setKeyValueMacro(ts->keyValueMacroSchema(), keyValue);
    if (constantsGiven && ts->constDefsObject()) {
        CKTBTableConstDefs *list = ts->constDefsObject();
        list->clear();
        for (const Items &t : constantItems)
            KTBSchemaItems::addConstant(list, t);
    }
    CKTBRuleDefsBase *const ruleLists[] = {ts->insertRuleDefsObject(), ts->deleteRuleDefsObject(),
                                           ts->moveRuleDefsObject(),
                                           static_cast<CKTBRuleDefsBase *>(ts->modifyRuleDefsObject()),
                                           ts->readonlyRuleDefsObject()};
    for (int i = 0; i < 5; ++i)
        if (rulesGiven[i] && ruleLists[i])
            setRules(ruleLists[i], ruleItems[i], i == 4);
}

void Reader::fieldSchemas(CKTBTableSchema *ts, int depth)
{
    eachItem([&] { fieldSchema(ts, depth); });
    if (!below(v.v1_8_16))
        return;
    CKTBFieldSchemas *fields = ts->fieldSchemaList();
    QString parent;
    for (int i = 0; i < fields->count() && parent.isEmpty(); ++i) {
        auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fields->fieldAt(i));
        if (fk && fields->fieldAt(i)->fieldKind() == fkForeignKey && same(fk->masterTableName(), ts->name()))
            parent = fields->fieldAt(i)->fieldName();
    }
    if (parent.isEmpty())
        return;
    // Older texts name the parent record's fields as ~Field; they become ~Parent.Field.
    IKXPEngine *engine = expressionEngine();
    for (int i = 0; i < fields->count(); ++i) {
        CKTBFieldSchema *fs = fields->fieldAt(i);
        if (fs->fieldKind() == fkCalc) {
            if (auto *calc = dynamic_cast<IKTBCalcFieldSchema *>(fs))
                calc->setCalcExpr(convertRefParentFieldText(engine, calc->calcExpr(), parent));
        } else if (fs->fieldKind() == fkNullExprData) {
            if (auto *expr = dynamic_cast<IKTBNullExprDataFieldSchema *>(fs))
                expr->setNullExpr(convertRefParentFieldText(engine, expr->nullExpr(), parent));
        }
    }
}

void Reader::fieldSchema(CKTBTableSchema *ts, int depth)
{
    int kind = plainInt(c.attribute(FieldKindAttr));
    if (below(v.v1_1_7)) {
        if (kind == 4 || kind == 5)
            kind = 6;
        else if (kind > 5)
            kind -= 2;
    }
    const int firstKind = kind;
    if (below(v.v1_8_16) && kind >= 2)
        kind -= 1;
    CKTBFieldSchema *fs = ts->fieldSchemaList()->insertField(-1, kind);
    notePlace(static_cast<IKTBFieldSchema *>(fs));
    // The items stand in any order; what the field's kind does not read is passed by. A nested
    // schema ends them (the name check refuses a text after it), so the field's own items are
    // set before it is read, as the document reader sets them.
    Items texts;
    bool set = false;
    while (c.next() && c.isStart()) {
        if (c.is(ExtPropDefs))
            texts.takeExtProps(definitions());
        else if (c.is(TableSchema)) {
            if (!set)
                KTBSchemaItems::setField(fs, kind, texts, m_version);
            set = true;
            CKTBTableSchema *nested = kind == fkNestedTable ? fs->nestedTableSchema() : nullptr;
            if (nested)
                tableSchema(nested, tkNestedTable, depth + 1);
            else
                c.skipElement();
        } else {
            const QString local = c.local();
            texts.take(local, c.text());
        }
    }
    if (!set)
        KTBSchemaItems::setField(fs, kind, texts, m_version);
    if (below(v.v1_8_16) && firstKind == 2) {
        if (auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs)) {
            fk->setMasterTableName(qualifiedNameOf(ts));
            fk->setAggregate(true);
            fs->setRequired(false);
        }
    }
}
void Reader::completeForeignKeys(CKTBDatabase *db)
{
    CKTBTables *tables = db->tableList();
    for (int i = 0; i < tables->count(); ++i) {
        CKTBTableSchema *ts = tables->tableAt(i)->schema();
        const QVector<MasterEntry> pending = m_masters.value(ts);
        if (pending.isEmpty())
            continue;
        CKTBFieldSchemas *fields = ts->fieldSchemaList();
        for (int f = 0; f < fields->count(); ++f) {
            CKTBFieldSchema *fs = fields->fieldAt(f);
            auto *fk = dynamic_cast<IKTBForeignKeyFieldSchema *>(fs);
            if (!fk || fs->fieldKind() != fkForeignKey || !fk->masterTableName().isEmpty())
                continue;
            QString master;
            bool aggregate = false;
            for (const MasterEntry &entry : pending) {
                CKTBTable *target = tables->findTable(entry.masterName);
                if (!target)
                    continue; // a master the database does not hold is passed by
                if (same(target->schema()->primaryKeyFieldName(), fs->fieldName())) {
                    master = qualifiedNameOf(target->schema());
                    aggregate = entry.aggregate;
                }
            }
            if (!master.isEmpty()) {
                fk->setMasterTableName(master);
                fk->setAggregate(aggregate);
            }
        }
    }
    for (int i = 0; i < tables->count(); ++i)
        m_masters.remove(tables->tableAt(i)->schema());
}

// ---- data pass ----

void Reader::tableData(CKTBDatabase *db)
{
    CKTBTables *tables = db->tableList();
    for (int i = 0; i < tables->count(); ++i) {
        CKTBTable *t = tables->tableAt(i);
        bool found = false;
        while (c.next())
            if (c.isLocal("TableSchema")) {
                found = true;
                break;
            }
        if (!found)
            return;
        found = false;
        while (c.next())
            if (c.isLocal("Name")) {
                found = true;
                break;
            }
        if (!found)
            return;
        // The name as the schema's setter took it, blanks around it dropped: compared as it
        // stands, a name with a line break before it would pass its own table's records by.
        if (!same(c.text().trimmed(), t->name()))
            continue;
        found = false;
        while (c.next())
            if (c.isLocal("TableData")) {
                found = true;
                break;
            }
        if (!found)
            return;
        if (c.isStart()) {
            records(t);
            // A key given twice is refused here, where the reader stands, whatever period the
            // load ends in.
            ktbCheckTableKeys(t);
        }
    }
}

void Reader::records(CKTBTable *t)
{
    struct KeepGenerator {
        CKTBTable *t;
        IKTBIDGenerator *saved;
        explicit KeepGenerator(CKTBTable *table) : t(table), saved(table->idGenerator())
        {
            t->setIDGenerator(nullptr);
        }
        ~KeepGenerator()
        {
            t->setIDGenerator(saved);
            if (saved)
                saved->Release();
        }
    } keep(t);

    c.next();
    bool compressed = below(v.v1_5_11);
    if (!compressed && c.isStart() && c.is(CompressData)) {
        compressed = strToBool(c.text());
        c.next();
    }
    if (c.isStart()) {
        if (compressed) {
            if (c.is(RecordsBlock))
                compressedRecords(t, c.text());
            else if (c.is(Records))
                compressedRecordBlocks(t);
        } else if (c.is(Records)) {
            QString format = c.attribute(FormatAttr);
            if (format.isEmpty())
                format = c.attribute(Level);
            const int layout = format.isEmpty() ? 0 : plainInt(format);
            if (layout == 0)
                fieldElementRecords(t);
            else if (layout == 1)
                valueLineRecords(t);
        }
    }
    if (below(v.v1_2_7) || below(v.v1_3_8) || below(v.v1_7_14))
        ktbConvertOldRecordExpressions(t, m_version, expressionEngine());
}

void Reader::compressedRecords(CKTBTable *t, const QString &text)
{
    if (text.isEmpty())
        return;
    QByteArray packed = base64Decode(text.toLatin1());
    QBuffer device(&packed);
    device.open(QIODevice::ReadOnly);
    std::unique_ptr<QIODevice> plain(uncompressStream(&device, true));
    plain->seek(0);
    CKTBTableStreamBuilder(true).loadRecords(plain.get(), t, m_version, false);
}

void Reader::compressedRecordBlocks(CKTBTable *t)
{
    const KTBFieldMap map = CKTBTableStreamBuilder::buildFieldMap(t, false);
    while (c.next() && c.passNestedRecords() && c.isStart() && c.is(Record)) {
        QByteArray packed = base64Decode(c.text().toLatin1());
        QBuffer device(&packed);
        device.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> plain(uncompressStream(&device, true));
        plain->seek(0);
        const qint64 end = plain->size();
        CKTBRecordInput in(plain.get(), t);
        if (!t->readRecordBlock(in, end, map.indexes, map.kinds))
            throw KTBException(format(QString::fromUtf8(KTBMsg::TableStreamReadError), t->fullName(), QStringLiteral("%s")),
                               -1);
    }
}

// Gives the reader a record proxy over one table for the records it reads, and puts back the
// one it had (nested tables are read inside their owner's records).
struct ProxyScope {
    CKTBRecordProxy *&slot;
    CKTBRecordProxy *saved;
    ProxyScope(CKTBRecordProxy *&s, CKTBTable *t) : slot(s), saved(s)
    {
        slot = new CKTBRecordProxy(t->schema());
        slot->AddRef();
    }
    ~ProxyScope()
    {
        slot->Release();
        slot = saved;
    }
};

CKTBRecord *Reader::recordFor(CKTBTable *t)
{
    if (t->tableKind() == tkPropTable) {
        if (t->recordCount() == 0) {
            // The property table's one record is made when it has none yet.
            CKTBRecord *r = t->createRecord();
            t->attachRecord(-1, r);
            r->Release();
        }
        CKTBRecord *r = t->recordAt(0);
        r->AddRef();
        return r;
    }
    return t->newRecordChecked();
}

void Reader::appendRecord(CKTBTable *t, CKTBRecord *record)
{
    if (t->tableKind() != tkPropTable) {
        record->packTexts();
        t->append(static_cast<IKTBRecord *>(record));
    }
}

void Reader::fieldElementRecords(CKTBTable *t)
{
    ProxyScope proxy(m_proxy, t);
    if (CKTBContext *context = m_model->context())
        context->setSkipFieldRefresh(false);
    CKTBFieldSchemas *fields = t->schema()->fieldSchemaList();
    const int count = fields->count();
    KTBValueTexts values(t->schema(), m_proxy);
    // The slot layout is checked with the first record only.
    CKTBRecordLayoutScope layout(t->schema());
    // Records and their blocks one after another, without the heap's lock for each.
    ktbheap::Run run;
    QString text;
    std::vector<unsigned char> given(size_t(count), 0);
    c.next();
    c.passNestedRecords();
    while (c.isStart() && c.is(Record)) {
        CKTBRecord *r = recordFor(t);
        try {
            std::fill(given.begin(), given.end(), 0);
            int last = -1;
            // The record's elements as they stand, each the field it names, as the document
            // reader reads them; the name check has refused others and a field given twice.
            while (c.next() && c.isStart()) {
                const int i = KTBSchemaItems::fieldOfElement(fields, c.qname(), last, [](const QString &a, const QString &b) {
                    return same(a, b);
                });
                if (i < 0 || given[size_t(i)]) {
                    c.skipElement();
                    continue;
                }
                given[size_t(i)] = 1;
                last = i;
                CKTBFieldSchema *fs = fields->fieldAt(i);
                const int kind = fs->fieldKind();
                if (kind == fkNestedTable) {
                    const int depth = c.depth();
                    if (CKTBTable *nested = r->nestedTable(fs))
                        records(nested);
                    // The records' list read, the field's element ends.
                    while ((c.isStart() || c.depth() >= depth) && c.next()) {
                    }
                } else if (kind == fkExpr) {
                    r->storeExpressionText(fs, c.text());
                } else if (kind == fkEnum && !below(v.v1_10_18)) {
                    c.textInto(text);
                    values.setInteger(r, i, text);
                } else if (fs->dataType() == dtBlob && !below(v.v1_14_25)) {
                    values.field(r, i)->setAsVariant(QVariant(c.text()));
                } else {
                    c.textInto(text);
                    values.setString(r, i, text);
                }
            }
            for (int i = 0; i < count; ++i)
                if (!given[size_t(i)] && fields->fieldAt(i)->fieldKind() != fkNestedTable)
                    r->setNull(fields->fieldAt(i), true);
            appendRecord(t, r);
        } catch (...) {
            r->Release();
            throw;
        }
        r->Release();
        c.next();
        c.passNestedRecords();
    }
}

CKTBRecord *Reader::valueLineRecord(CKTBTable *t, KTBValueTexts &values, QString &line, QVector<QStringView> &parts)
{
    CKTBFieldSchemas *fields = t->schema()->fieldSchemaList();
    CKTBRecord *r = recordFor(t);
    try {
        c.textInto(line);
        ktbSplitOutsideBrackets(line, QLatin1Char(','), parts);
        // An empty line is the one empty value of a record of one field, and no record of more.
        if (parts.isEmpty() && fields->count() > 0)
            parts.append(QStringView());
        if (parts.size() != fields->count())
            throw KTBException(fill(kFieldCountMismatch, t->name()), -1);
        for (int i = 0; i < parts.size(); ++i)
            parseFieldText(r, values, fields->fieldAt(i), i, parts.at(i));
        appendRecord(t, r);
    } catch (...) {
        r->Release();
        throw;
    }
    r->Release();
    return r;
}

void Reader::valueLineRecords(CKTBTable *t)
{
    ProxyScope proxy(m_proxy, t);
    KTBValueTexts values(t->schema(), m_proxy);
    CKTBRecordLayoutScope layout(t->schema());
    // Records and their blocks one after another, without the heap's lock for each.
    ktbheap::Run run;
    valueLinesWithNested(t, values, Record);
}

bool Reader::valueLinesWithNested(CKTBTable *t, KTBValueTexts &values, const char *recordName)
{
    QString line;
    QVector<QStringView> parts;
    CKTBRecord *last = nullptr;
    while (c.next() && c.isStart()) {
        if (c.is(NestTableRecords)) {
            if (!last)
                throw KTBException(fill(KTBRecordTextMsg::NestedRecordsWithoutOwner, t->name()), -1);
            nestedTableRecords(last);
        } else if (c.is(recordName)) {
            last = valueLineRecord(t, values, line, parts);
        } else {
            return false;
        }
    }
    return true;
}

void Reader::nestedTableRecords(CKTBRecord *owner)
{
    CKTBTable *table = owner->ownerTable();
    CKTBTableSchema *ts = table->schema();
    const QList<int32_t> &nested = ts->nestedFieldIndexes();
    int next = 0;
    while (c.next() && c.isStart()) {
        // One list per nested-table field, in field order.
        if (!c.is(NestRecords) || next >= nested.size())
            throw KTBException(fill(kFieldCountMismatch, table->name()), -1);
        CKTBTable *t = owner->nestedTable(ts->fieldSchemaAt(nested.at(next++)));
        if (t)
            nestedRecordList(t);
        else
            c.skipElement();
    }
}

void Reader::nestedRecordList(CKTBTable *t)
{
    ProxyScope proxy(m_proxy, t);
    KTBValueTexts values(t->schema(), m_proxy);
    if (!valueLinesWithNested(t, values, NestRecord))
        throw KTBException(fill(kFieldCountMismatch, t->name()), -1);
}

void Reader::parseFieldText(CKTBRecord *r, KTBValueTexts &values, CKTBFieldSchema *fs, int index, QStringView text)
{
    switch (fs->fieldKind()) {
    case fkNullExprData:
        if (text.startsWith(QLatin1String("1:"))) {
            values.setLineValue(r, index, text.mid(2));
            r->setNullFlag(fs, true);
        } else {
            values.setLineValue(r, index, text);
        }
        return;
    case fkExpr: {
        const QStringList parts = splitOutsideBrackets(text.toString(), QLatin1Char(':'));
        if (parts.isEmpty()) {
            r->setNull(fs, true);
            r->storeExpressionText(fs, QString());
            return;
        }
        // The value may hold colons of its own (a time of day); the expression is the quoted
        // part after the last colon outside quotes and brackets.
        // The writers write the expression in quotes: an unquoted last part is a value's colon.
        const QStringView last = parts.isEmpty() ? QStringView() : QStringView(parts.last());
        if (parts.size() < 2 || last.size() < 2 || last.front() != QLatin1Char('\'') || last.back() != QLatin1Char('\''))
            throw KTBException(fill(kExprContent, r->ownerTable()->name(), fs->fieldName()), -1);
        const QString value = QStringList(parts.mid(0, parts.size() - 1)).join(QLatin1Char(':'));
        values.setLineValue(r, index, value);
        r->storeExpressionText(fs, dequotedStr(parts.last(), '\''));
        return;
    }
    default: break;
    }
    if (text.isEmpty()) {
        if (fs->fieldKind() != fkNestedTable)
            r->setNull(fs, true);
        return;
    }
    switch (fs->fieldKind()) {
    case fkNestedTable:
        if (CKTBTable *nested = r->nestedTable(fs))
            compressedRecords(nested, stripOuterBrackets(text.trimmed().toString()));
        return;
    case fkEnum: values.setInteger(r, index, text); return;
    default: values.setLineValue(r, index, text); return;
    }
}

// ---- the two passes ----

void Reader::run(int requestedMode, bool fast)
{
    try {
        pass(requestedMode, fast);
    } catch (const KVNException &e) {
        // A refusal of what an element holds (a name, a key, a value) says where it stands.
        if (ktbSaysWhere(e.message()))
            throw;
        // A schema refused once the document is read is said where its element stands.
        QPair<qint64, qint64> place(c.line(), c.column());
        const void *object = nullptr;
        if (m_schemasRead) {
            if (const auto *field = dynamic_cast<const KTBFieldSchemaException *>(&e))
                object = field->object();
            else if (const auto *table = dynamic_cast<const KTBTableSchemaException *>(&e))
                object = table->object();
        }
        place = m_places.value(object, place);
        throw KTBException(QStringLiteral("%1 (line %2, column %3)")
                               .arg(e.message(), QString::number(place.first), QString::number(place.second)),
                           e.code());
    }
}

void Reader::pass(int requestedMode, bool fast)
{
    const int savedMode = m_model->mode();
    c.restart(fast);
    header();
    body();
    m_schemasRead = true;
    c.finish();
    if (m_targetMode == 0) {
        // What the structure pass stepped over must still be well formed.
        if (c.steppedOver()) {
            c.restart();
            c.finish();
        }
        m_model->setMode(requestedMode != -1 ? requestedMode : mDesign);
        return;
    }
    CKTBContext *context = m_model->context();
    struct Flags {
        CKTBContext *context;
        ~Flags()
        {
            if (context) {
                context->setSkipFieldRefresh(false);
                context->setSuspendDeferredRules(false);
            }
        }
    } flags{context};
    m_model->setMode(mLoading);
    // Only a document saved in the operating period vouches for its data: one without a mode has
    // its rules checked, as the document reader checks them.
    const bool vouched = m_modeGiven && m_targetMode == 2;
    if (context) {
        context->setSkipFieldRefresh(vouched);
        context->setSuspendDeferredRules(vouched);
    }
    c.restart();
    for (int i = 0; i < m_model->databaseCount(); ++i)
        tableData(m_model->databaseAt(i));
    if (c.steppedOver())
        c.finish();
    int finalMode = savedMode;
    if (requestedMode != -1)
        finalMode = requestedMode;
    else if (!below(v.v1_3_8) && m_modeGiven)
        finalMode = m_targetMode;
    m_model->setMode(finalMode);
}
} // namespace

void CKTBModelSAXReader::readModel(QIODevice *device, CKTBModel *model, int requestedMode, bool)
{
    read(device, model, requestedMode, true);
}

void CKTBModelSAXReader::readModelTwoPass(QIODevice *device, CKTBModel *model, int requestedMode)
{
    read(device, model, requestedMode, false);
}

void CKTBModelSAXReader::read(QIODevice *device, CKTBModel *model, int requestedMode, bool fast)
{
    if (!device || !model)
        return;
    // A document that fails half-way must not leave the model half-filled: the model is put
    // back from an image of itself taken before the load. A model that cannot be written
    // (an invalid value) is loaded without that safety net.
    KBlockMemoryStream image(QIODevice::ReadWrite);
    const int mode = model->mode();
    bool imaged = true;
    try {
        CKTBModelXMLWriter(true, true).saveToDevice(&image, model, true, false);
    } catch (const KVNException &) {
        imaged = false;
    }
    auto restore = [&] {
        if (imaged) {
            try {
                Reader(&image, model).run(mode, false);
            } catch (const KVNException &) {
                // The load's own error is the one the caller needs.
            }
        }
    };
    const bool stepping = fast && imaged && !device->isSequential();
    try {
        Reader(device, model).run(requestedMode, stepping);
        return;
    } catch (...) {
        restore();
        if (!stepping)
            throw;
    }
    // A fast load that fails leaves the verdict to the two plain passes: the same error, or
    // the model, as they give it.
    try {
        Reader(device, model).run(requestedMode, false);
    } catch (...) {
        restore();
        throw;
    }
}
