/*
 * Keeps an ordered list of code and value definitions that can be edited one by one, turned into a
 * single text, or saved to and loaded from a binary stream. Each definition shares a pointer cell
 * with its list: its setters use it to announce a change and drop the list's code cache, and the
 * list empties it when destroyed. The cache maps codes to positions, so a change of codes or order
 * has to clear it; indexOf then searches the items instead. The CKTB classes at the end limit the
 * code length and offer the same lookups with and without an added reference.
 */
#include "ktbextprops.h"
#include "kbinaryio.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbmessages.h"
#include "ktextfuncs.h"
#include "kvnexception.h"
#include "text/kgbkcodec.h"
#include <QStringList>
#include <utility>
#include <vector>

namespace {
[[noreturn]] void indexOutOfBound() { ktbError(getKTBi18nStr(KTBMsg::IndexOutOfBound), KTBCode::IndexOutOfBound); }

[[noreturn]] void invalidStream() { kvnError(getKVNi18nStr(KVNMsg::InvalidBinFile), -1); }

// Exactly size bytes, in pieces, so a corrupt length never sizes an allocation beyond what
// actually arrives.
QByteArray readExact(QIODevice *device, qint64 size)
{
    // A length of 1000000 on a stream with 10 bytes left reads those 10 and then raises on the
    // empty read. A size of 0 returns an empty array without touching the device.
    constexpr qint64 Piece = 64 * 1024;
    QByteArray bytes;
    while (bytes.size() < size) {
        const QByteArray piece = device->read(qMin(Piece, size - bytes.size()));
        if (piece.isEmpty())
            invalidStream();
        bytes.append(piece);
    }
    return bytes;
}

// A short read raises, so a partly filled value does not get out.
template <class T> T readValue(QIODevice *device)
{
    T value{};
    if (readFromStream(device, value) != qint64(sizeof(T)))
        invalidStream();
    return value;
}

// The added reference belongs to the caller, who must release it. Null passes through, so a failed
// lookup stays null.
IKTBExtPropDef *withRef(CKTBExtPropDef *def)
{
    if (!def)
        return nullptr;
    def->AddRef();
    return def;
}
} // namespace

// ---- CKVNExtPropDef

CKVNExtPropDef::CKVNExtPropDef(CKVNExtPropDefs *ownerList)
    : m_owner(ownerList ? ownerList->m_self : std::make_shared<CKVNExtPropDefs *>(nullptr))
{
}

QString CKVNExtPropDef::code() { return m_code; }

void CKVNExtPropDef::setCode(const QString &text)
{
    // The owner is asked before the code changes, so one that refuses by raising leaves the
    // definition as it was. A definition whose list is gone is simply changed.
    CKVNExtPropDefs *owner = ownerList();
    if (owner)
        owner->beforeChange();
    m_code = trim(text);
    if (owner) {
        // The cache holds the old code as a key, and it must be gone before afterChange, where the
        // owner may look up codes.
        owner->m_codeCache.clear();
        owner->afterChange();
    }
}

QString CKVNExtPropDef::value() { return m_value; }

void CKVNExtPropDef::setValue(const QString &text)
{
    CKVNExtPropDefs *owner = ownerList();
    if (owner)
        owner->beforeChange();
    // The value is kept untrimmed, and the code cache stays because it depends on codes alone.
    m_value = text;
    if (owner)
        owner->afterChange();
}

QString CKVNExtPropDef::text() { return m_code + QLatin1Char('=') + m_value; }

void CKVNExtPropDef::setText(const QString &text)
{
    // Exactly one equals sign is accepted: "a=1" gives code "a" and value "1", while "a" or
    // "a=1=2" empties both. The owner is not told of the change here.
    const QStringList parts = text.split(QLatin1Char('='));
    if (parts.size() == 2) {
        m_code = parts.at(0);
        m_value = parts.at(1);
    } else {
        m_code.clear();
        m_value.clear();
    }
    // The code changed behind the cache's back.
    if (CKVNExtPropDefs *owner = ownerList())
        owner->m_codeCache.clear();
}

int32_t CKVNExtPropDef::userValue() { return m_userValue; }
void CKVNExtPropDef::setUserValue(int32_t value) { m_userValue = value; }

// ---- CKVNExtPropDefs

CKVNExtPropDefs::CKVNExtPropDefs() : m_items(true), m_self(std::make_shared<CKVNExtPropDefs *>(this)) {}

CKVNExtPropDefs::~CKVNExtPropDefs()
{
    // Definitions that outlive the list must not call back into it.
    *m_self = nullptr;
    m_codeCache.clear();
    m_items.clear();
}

void CKVNExtPropDefs::removeAt(int32_t index)
{
    // An index out of range is ignored, which lets remove pass on the -1 that indexOf gives for an
    // unknown code.
    if (index < 0 || index >= m_items.count())
        return;
    // Cached positions behind the index would be stale.
    m_codeCache.clear();
    m_items.Delete(index);
}

void CKVNExtPropDefs::remove(const QString &code) { removeAt(indexOf(code)); }

void CKVNExtPropDefs::move(int32_t from, int32_t to)
{
    const int n = m_items.count();
    // Unlike removeAt, moving from or to a position outside the list raises. Both positions must
    // be those of existing items.
    if (from < 0 || from >= n || to < 0 || to >= n)
        indexOutOfBound();
    if (from == to)
        return;
    m_codeCache.clear();
    m_items.move(from, to);
}

void CKVNExtPropDefs::clear()
{
    m_codeCache.clear();
    m_items.clear();
}

int32_t CKVNExtPropDefs::indexOf(const QString &code)
{
    // An empty cache means that none has been built, so the items are searched in order and the
    // first match wins.
    if (!m_codeCache.isEmpty())
        return m_codeCache.value(code, -1);
    for (int i = 0; i < m_items.count(); ++i) {
        CKVNExtPropDef *def = m_items[i];
        if (def && def->m_code.compare(code, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int32_t CKVNExtPropDefs::count() { return m_items.count(); }

QString CKVNExtPropDefs::text()
{
    QString result;
    for (CKVNExtPropDef *def : m_items) {
        // The separator goes in front of each item, the first included, so a=1 and b=2 give " |
        // a=1 | b=2". setText skips blank pieces and so reads this back without an extra item.
        result += QLatin1String(" | ");
        if (def)
            result += def->text();
    }
    return result;
}

void CKVNExtPropDefs::setText(const QString &text)
{
    QStringList parts;
    for (const QString &part : text.split(QLatin1Char('|'))) {
        const QString trimmed = trim(part);
        if (!trimmed.isEmpty())
            parts.append(trimmed);
    }
    // A refusing owner refuses before anything is lost.
    if (!parts.isEmpty())
        beforeChange();
    // The text has been split completely by now, so it can replace the old definitions, which are
    // removed before the new ones are appended in order.
    clear();
    for (const QString &part : parts)
        appendNewDef()->setText(part);
}

int32_t CKVNExtPropDefs::userValue() { return m_userValue; }
void CKVNExtPropDefs::setUserValue(int32_t value) { m_userValue = value; }
void CKVNExtPropDefs::beforeChange() {}
void CKVNExtPropDefs::afterChange() {}
CKVNExtPropDef *CKVNExtPropDefs::createDef() { return new CKVNExtPropDef(this); }

CKVNExtPropDef *CKVNExtPropDefs::appendNewDef() { return insert(-1); }

CKVNExtPropDef *CKVNExtPropDefs::insert(int32_t index)
{
    // Asked before the definition is created, so a refusal leaves neither a new object nor a
    // changed list.
    beforeChange();
    CKVNExtPropDef *def = createDef();
    // Any index outside the list appends: with three items, both -1 and 3 add at the end, while 1
    // puts the new item before the second.
    if (index < 0 || index >= m_items.count())
        m_items.append(def);
    else
        m_items.insert(index, def);
    // Items behind the insertion point have moved, so cached positions are dropped before
    // afterChange can lead to a lookup.
    m_codeCache.clear();
    afterChange();
    return def;
}

CKVNExtPropDef *CKVNExtPropDefs::itemAt(int32_t index)
{
    if (index < 0 || index >= m_items.count())
        indexOutOfBound();
    return m_items[index];
}

CKVNExtPropDef *CKVNExtPropDefs::find(const QString &code)
{
    const int index = indexOf(code);
    return index < 0 ? nullptr : itemAt(index);
}

// A code can stand for only one position in the cache, so an empty or repeated code raises here,
// although the list itself accepts both.
void CKVNExtPropDefs::buildCodeCache()
{
    m_codeCache.clear();
    m_codeCache.reserve(m_items.count());
    for (int i = 0; i < m_items.count(); ++i) {
        const QString code = m_items[i] ? m_items[i]->m_code : QString();
        if (code.isEmpty())
            kvnError(getKVNi18nStr(KVNMsg::ExtAttrCodeNull), -1);
        if (m_codeCache.contains(code))
            kvnErrorFmt(getKVNi18nStr(KVNMsg::ExtAttrCodeRepeated), code, -1);
        m_codeCache.insert(code, i);
    }
}

void CKVNExtPropDefs::saveToStream(QIODevice *device)
{
    // Codes are encoded and checked first, so a code too long for its length byte fails before
    // anything is written.
    std::vector<QByteArray> codes;
    codes.reserve(size_t(m_items.count()));
    for (CKVNExtPropDef *def : m_items) {
        QByteArray bytes = kgbk::encode(def ? def->m_code : QString());
        // The limit applies to encoded bytes, not characters: 128 characters of two bytes each
        // make 256 bytes and fail, even though a code of 128 characters passes setCode.
        if (bytes.size() > 255)
            ktbError(getKTBi18nStr(KTBMsg::StringTooLong), KTBCode::StringTooLong);
        codes.push_back(std::move(bytes));
    }
    // The layout is the item count, then for each item the code behind a length byte and the value
    // behind its length; loadFromStream reads in the same order.
    writeToStream(device, int(m_items.count()));
    for (int i = 0; i < m_items.count(); ++i) {
        writeShortDataToStream(device, codes[size_t(i)].constData(), codes[size_t(i)].size(), false);
        writeStrToStream(device, m_items[i] ? m_items[i]->m_value : QString(), false);
    }
}

void CKVNExtPropDefs::loadFromStream(QIODevice *device)
{
    // Everything is read before the list changes, so a bad stream leaves it as it was.
    const int n = readValue<int>(device);
    if (n < 0)
        invalidStream();
    // Each definition takes at least five bytes.
    if (!device->isSequential() && qint64(n) * 5 > device->bytesAvailable())
        invalidStream();
    std::vector<std::pair<QString, QString>> pairs;
    for (int i = 0; i < n; ++i) {
        // The cast keeps lengths above 127 positive where char is signed: a stored 200 would
        // otherwise come out as -56.
        const quint8 codeLength = quint8(readValue<char>(device));
        QString code = kgbk::decode(readExact(device, codeLength));
        const int valueLength = readValue<int>(device);
        if (valueLength < 0)
            invalidStream();
        pairs.emplace_back(std::move(code), kgbk::decode(readExact(device, valueLength)));
    }
    if (!pairs.empty())
        beforeChange();
    clear();
    for (const auto &pair : pairs) {
        CKVNExtPropDef *def = appendNewDef();
        // Going through the setters applies the same trimming, and in a derived definition the
        // same length check, as an edit by hand.
        def->setCode(pair.first);
        def->setValue(pair.second);
    }
}

void CKVNExtPropDefs::assign(CKVNExtPropDefs *other)
{
    // The copy goes through the stream format, so codes and values are carried over but user
    // values are not. The source is written out completely before this list changes, so assigning
    // a list to itself keeps its pairs. The rewind is needed because writing leaves the position
    // at the end.
    KMemoryStream stream(QIODevice::ReadWrite);
    other->saveToStream(&stream);
    stream.seek(0);
    loadFromStream(&stream);
}

// ---- CKTBExtPropDef

void CKTBExtPropDef::setCode(const QString &text)
{
    const QString trimmed = trim(text);
    // Counted in characters after trimming, and before the base class announces a change. The
    // tighter limit in encoded bytes is checked on saving.
    if (trimmed.size() > 255)
        ktbError(getKTBi18nStr(KTBMsg::StringTooLong), KTBCode::StringTooLong);
    CKVNExtPropDef::setCode(trimmed);
}

// ---- CKTBExtPropDefs

CKTBExtPropDefs *CKTBExtPropDefsInterface::self() { return static_cast<CKTBExtPropDefs *>(this); }
// The interface methods return a definition with an added reference for the caller, while the
// engine methods of the same names below return the bare pointer.
IKTBExtPropDef *CKTBExtPropDefsInterface::add() { return withRef(self()->add()); }
IKTBExtPropDef *CKTBExtPropDefsInterface::insert(int32_t index) { return withRef(self()->insert(index)); }
IKTBExtPropDef *CKTBExtPropDefsInterface::find(const QString &code) { return withRef(self()->find(code)); }
IKTBExtPropDef *CKTBExtPropDefsInterface::items(int32_t index) { return withRef(self()->items(index)); }
IKTBExtPropDef *CKTBExtPropDefsInterface::findByCode(const QString &code) { return withRef(self()->find(code)); }

CKTBExtPropDefs *CKTBExtPropDefsEngineOps::self() { return static_cast<CKTBExtPropDefs *>(this); }

CKTBExtPropDef *CKTBExtPropDefsEngineOps::add()
{
    // Naming the base list in the call selects its insert; the plain name would lead back to the
    // engine methods themselves.
    return dynamic_cast<CKTBExtPropDef *>(self()->CKVNExtPropDefs::insert(-1));
}

CKTBExtPropDef *CKTBExtPropDefsEngineOps::insert(int32_t index)
{
    return dynamic_cast<CKTBExtPropDef *>(self()->CKVNExtPropDefs::insert(index));
}

CKTBExtPropDef *CKTBExtPropDefsEngineOps::items(int32_t index)
{
    return dynamic_cast<CKTBExtPropDef *>(self()->CKVNExtPropDefs::itemAt(index));
}

CKTBExtPropDef *CKTBExtPropDefsEngineOps::find(const QString &code)
{
    return dynamic_cast<CKTBExtPropDef *>(self()->CKVNExtPropDefs::find(code));
}

// Makes the list create definitions of the derived type. The dynamic_casts above rely on this,
// since an item of the base type would come back as null.
CKVNExtPropDef *CKTBExtPropDefs::createDef() { return new CKTBExtPropDef(this); }

bool equalsIgnoreCase(const QString &text, const char *latin1)
{
    return text.compare(QLatin1String(latin1), Qt::CaseInsensitive) == 0;
}
