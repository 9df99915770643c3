/*
 * Keeps an ordered, owning list of code and value pairs that can be searched by code, copied, and
 * written to or read from XML. The list creates each item itself and deletes it on removal, so
 * pointers it hands out are borrowed and end with the item. Lookups by code all go through
 * indexOf, and access by position goes through checkIndex, which throws.
 */
#include "krtextprops.h"
#include "kvnxml/kvnxml.h"
#include <QStringList>
#include <stdexcept>

CKRTExtProp::CKRTExtProp() = default;

// The interface base is built afresh and only the tag, code and value are copied, so the copy is
// an independent object.
CKRTExtProp::CKRTExtProp(const CKRTExtProp &other)
    : KNoRefInterfaceObject(), IKRTExtPropDef(), m_tag(other.m_tag), m_code(other.m_code), m_value(other.m_value)
{
}

CKRTExtProp &CKRTExtProp::operator=(const CKRTExtProp &other)
{
    m_tag = other.m_tag;
    m_code = other.m_code;
    m_value = other.m_value;
    return *this;
}

CKRTExtProp::~CKRTExtProp() = default;

HRESULT CKRTExtProp::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTExtPropDef) {
        *out = static_cast<IKRTExtPropDef *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

QString CKRTExtProp::code() { return m_code; }
int32_t CKRTExtProp::tag() { return m_tag; }
QString CKRTExtProp::value() { return m_value; }
// Codes are stored without surrounding blanks, but searches do not trim their argument: " A " is
// stored as "A" and is not found by " A ".
void CKRTExtProp::setCode(const QString &code) { m_code = code.trimmed(); }
void CKRTExtProp::setTag(int32_t tag) { m_tag = tag; }
void CKRTExtProp::setValue(const QString &value) { m_value = value; }

void CKRTExtProp::loadFromXMLNode(const QDomElement &element)
{
    // Goes through setCode so that a code read from XML is trimmed like one set by a caller; the
    // value keeps its blanks.
    setCode(readStrFromXMLAttr(element, QStringLiteral("Code"), QString()));
    m_value = readStrFromXMLAttr(element, QStringLiteral("Value"), QString());
}

void CKRTExtProp::saveToXMLNode(QDomElement &element) const
{
    writeStrToXMLAttr(element, QStringLiteral("Code"), m_code, QString());
    writeStrToXMLAttr(element, QStringLiteral("Value"), m_value, QString());
}

CKRTExtProps::CKRTExtProps() = default;

CKRTExtProps::CKRTExtProps(const CKRTExtProps &other) : KNoRefInterfaceObject(), IKRTExtPropDefs(), m_tag(other.m_tag)
{
    for (const CKRTExtProp *item : other.m_items)
        m_items.append(new CKRTExtProp(*item));
}

CKRTExtProps &CKRTExtProps::operator=(const CKRTExtProps &other)
{
    // Without this test, assigning a list to itself would delete the items it is about to copy.
    if (this == &other)
        return *this;
    clear();
    m_tag = other.m_tag;
    for (const CKRTExtProp *item : other.m_items)
        m_items.append(new CKRTExtProp(*item));
    return *this;
}

CKRTExtProps::~CKRTExtProps() { clear(); }

HRESULT CKRTExtProps::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTExtPropDefs) {
        *out = static_cast<IKRTExtPropDefs *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

void CKRTExtProps::checkIndex(int index) const
{
    if (index < 0 || index >= m_items.size())
        throw std::out_of_range("vector subscript out of range");
}

IKRTExtPropDef *CKRTExtProps::find(const QString &code)
{
    const int at = indexOf(code);
    return at < 0 ? nullptr : m_items.at(at);
}

int32_t CKRTExtProps::indexOf(const QString &code)
{
    // Searches from the end and ignores case, so the latest duplicate wins: with codes "A", "b",
    // "a", a search for "A" gives 2. find and remove follow the same choice.
    for (int i = m_items.size() - 1; i >= 0; --i)
        if (m_items.at(i)->code().compare(code, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

IKRTExtPropDef *CKRTExtProps::insert(int32_t index) { return insertObj(index); }

void CKRTExtProps::clear()
{
    // qDeleteAll frees the objects but leaves their pointers in the list, so the list has to be
    // emptied straight after.
    qDeleteAll(m_items);
    m_items.clear();
}

void CKRTExtProps::Delete(int32_t index)
{
    checkIndex(index);
    delete m_items.takeAt(index);
}

void CKRTExtProps::move(int32_t from, int32_t to)
{
    checkIndex(from);
    checkIndex(to);
    // The second index is the item's final position: moving 0 to 2 turns A, B, C into B, C, A.
    m_items.move(from, to);
}

// Removes one item at most, the last match; earlier duplicates stay, and an unknown code is
// ignored.
void CKRTExtProps::remove(const QString &code)
{
    const int at = indexOf(code);
    if (at >= 0)
        delete m_items.takeAt(at);
}

int32_t CKRTExtProps::count() { return m_items.size(); }
IKRTExtPropDef *CKRTExtProps::extPropByName(const QString &code) { return find(code); }
IKRTExtPropDef *CKRTExtProps::items(int32_t index) { return itemObjs(index); }
int32_t CKRTExtProps::tag() { return m_tag; }
void CKRTExtProps::setTag(int32_t tag) { m_tag = tag; }

CKRTExtProp *CKRTExtProps::add() { return insertObj(-1); }

CKRTExtProp *CKRTExtProps::insertObj(int index)
{
    // A negative or too large index appends.
    auto *item = new CKRTExtProp;
    // An index equal to the size is valid and also lands at the end: with 3 items, 3 inserts after
    // the last one, and 4 or -1 appends.
    if (index < 0 || index > m_items.size())
        m_items.append(item);
    else
        m_items.insert(index, item);
    return item;
}

CKRTExtProp *CKRTExtProps::itemObjs(int index) const
{
    checkIndex(index);
    return m_items.at(index);
}

// Gives text such as "A=1 | B=2". Separators inside a code or value are not escaped, so the result
// cannot be reliably split again.
QString CKRTExtProps::text() const
{
    QStringList parts;
    for (CKRTExtProp *item : m_items)
        parts.append(item->code() + QLatin1Char('=') + item->value());
    return parts.join(QStringLiteral(" | "));
}

void CKRTExtProps::saveToXMLNode(QDomElement &element) const
{
    for (const CKRTExtProp *item : m_items) {
        QDomElement child = addChild(element, QStringLiteral("ExtProp"));
        item->saveToXMLNode(child);
    }
}

void CKRTExtProps::loadFromXMLNode(const QDomElement &element)
{
    // Loading replaces the old content. Each child element becomes an item whatever its tag name,
    // and one without a code still takes a place in the list.
    clear();
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
        add()->loadFromXMLNode(child);
}

void CKRTExtProps::assign(const CKRTExtProps &other)
{
    // Loading clears this list, so assigning it to itself is stopped before any work is done.
    if (this == &other)
        return;
    QDomDocument document = createXMLDocument(true, true);
    QDomElement root = document.createElement(QStringLiteral("ExtProps"));
    document.appendChild(root);
    // The copy passes through XML and so carries only codes and values. Unlike operator=, it
    // leaves this list's tag alone, and the new items do not receive the tags of the source items.
    other.saveToXMLNode(root);
    loadFromXMLNode(root);
}
