/*
 * Converts settings between boolean, integer, real number and text, and keeps them in ordered sets
 * searched by name. The add methods go through ensure, which reuses an attribute already held
 * under the name, so a later value overwrites an earlier one. Both loading methods first call the
 * virtual clear: a predefined set gets its defaults back, and the loaded text then overwrites or
 * joins them. Attributes belong to their set, so pointers handed out end with clear or with the
 * set itself.
 */
#include "krtattribs.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include <QDomNamedNodeMap>
#include <cmath>
#include <stdexcept>

namespace {

// The text that boolean and text attributes read as true; other text, "1" included, is false,
// although the integer 1 counts as true.
const QString kTrueText = QStringLiteral("True");

// Rounds down, not towards zero: 2.9 becomes 2 and -2.1 becomes -3.
int32_t floorToInt(double value)
{
    const double whole = std::floor(value);
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // It must come before the cast, because converting a double outside the range is undefined.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
        krtError(krtconst::message(krtconst::msgNotAnInteger));
    return int32_t(whole);
}

} // namespace

CKRTAttrib::~CKRTAttrib() = default;

HRESULT CKRTAttrib::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTAttrib) {
        *out = static_cast<IKRTAttrib *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

QString CKRTBoolAttrib::asString() { return boolToStr(m_value, true); }
// Values within 1e-12 of zero count as false, which absorbs rounding noise.
void CKRTBoolAttrib::setAsFloat(double value) { m_value = !sameValue(value, 0.0, 1e-12); }
void CKRTBoolAttrib::setAsString(const QString &value) { m_value = sameStr(value, kTrueText); }

QString CKRTIntAttrib::asString() { return intToStr(m_value); }
void CKRTIntAttrib::setAsFloat(double value) { m_value = floorToInt(value); }
// Text that is not a number becomes 0 here, whereas a text attribute keeps it and raises when read
// as an integer.
void CKRTIntAttrib::setAsString(const QString &value) { m_value = strToIntDef(value, 0); }

bool CKRTStrAttrib::asBoolean() { return sameStr(m_value, kTrueText); }
double CKRTStrAttrib::asFloat() { return strToFloatDef(m_value, 0); }
int32_t CKRTStrAttrib::asInteger()
{
    // Replaces the conversion's exception with the report's own error. krtError has to throw,
    // since no value is returned after it.
    try {
        return strToInt(m_value);
    } catch (const KVNException &) {
        krtError(krtconst::message(krtconst::msgNotAnInteger));
    }
}
void CKRTStrAttrib::setAsBoolean(bool value) { m_value = boolToStr(value, true); }
void CKRTStrAttrib::setAsFloat(double value) { m_value = floatToStr(value); }
void CKRTStrAttrib::setAsInteger(int32_t value) { m_value = intToStr(value); }

CKRTAttribs::CKRTAttribs() = default;
CKRTAttribs::~CKRTAttribs() = default;

HRESULT CKRTAttribs::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTAttribs) {
        *out = static_cast<IKRTAttribs *>(this);
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        return S_OK;
    }
    return KNoRefInterfaceObject::_QueryInterface(iid, out);
}

IKRTAttrib *CKRTAttribs::items(int32_t index)
{
    if (index < 0 || size_t(index) >= m_attribs.size())
        throw std::out_of_range("attribute index out of range");
    return m_attribs[size_t(index)].get();
}

// The result is not null even for an unknown name: the shared null attribute answers false, 0 or a
// single space and ignores values set on it. Use indexOf to find out whether a name exists.
IKRTAttrib *CKRTAttribs::itemsByName(const QString &name)
{
    const int index = indexOf(name);
    return index < 0 ? static_cast<IKRTAttrib *>(&m_nullAttrib) : m_attribs[size_t(index)].get();
}

CKRTAttrib *CKRTAttribs::attribObj(int index) const
{
    if (index < 0 || size_t(index) >= m_attribs.size())
        krtError(krtconst::message(krtconst::msgIndexOutOfRange));
    return m_attribs[size_t(index)].get();
}

int CKRTAttribs::indexOf(const QString &name) const
{
    for (size_t i = 0; i < m_attribs.size(); ++i)
        if (sameStr(m_attribs[i]->name(), name))
            return int(i);
    return -1;
}

void CKRTAttribs::clear() { m_attribs.clear(); }

// The class matters just for a new name. An existing attribute keeps its kind, so addStr with
// "abc" on an integer attribute stores 0.
CKRTAttrib *CKRTAttribs::ensure(const QString &name, const IKRTAttribClass &attribClass)
{
    const int index = indexOf(name);
    if (index >= 0)
        return m_attribs[size_t(index)].get();
    // The unique_ptr owns the object before it is named and listed, so it is freed if one of those
    // steps throws.
    std::unique_ptr<CKRTAttrib> attrib(attribClass.create());
    attrib->setName(name);
    m_attribs.push_back(std::move(attrib));
    return m_attribs.back().get();
}

CKRTAttrib *CKRTAttribs::addBool(const QString &name, bool value)
{
    CKRTAttrib *attrib = ensure(name, CKRTBoolAttribClass());
    attrib->setAsBoolean(value);
    return attrib;
}

CKRTAttrib *CKRTAttribs::addInt(const QString &name, int value)
{
    CKRTAttrib *attrib = ensure(name, CKRTIntAttribClass());
    attrib->setAsInteger(value);
    return attrib;
}

CKRTAttrib *CKRTAttribs::addStr(const QString &name, const QString &text)
{
    // Trimming makes " a " and "a" the same attribute; addBool and addInt take the name as given.
    CKRTAttrib *attrib = ensure(trim(name), CKRTStrAttribClass());
    attrib->setAsString(trim(text));
    return attrib;
}

void CKRTAttribs::saveToXMLNode(QDomElement &element)
{
    for (const auto &attrib : m_attribs) {
        const QString name = attrib->name();
        // An XML attribute needs a name, so nameless entries, such as those fromText makes from
        // empty pieces, are not written.
        if (!name.isEmpty())
            writeStrToXMLAttr(element, name, attrib->asString(), QString());
    }
}

void CKRTAttribs::loadFromXMLNode(const QDomElement &element)
{
    clear();
    // The map has no defined order, so the attributes a load adds may not follow the order in the
    // file.
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        addStr(attribute.name(), attribute.value());
    }
}

void CKRTAttribs::fromText(const QString &text)
{
    clear();
    QString lines = text;
    // Semicolons and line ends separate alike; a lone line feed does not.
    lines.replace(QLatin1Char(';'), QLatin1String("\r\n"));
    for (const QString &piece : lines.split(QLatin1String("\r\n"))) {
        // The first equals sign splits the piece, so "x=a=b" gives x the value "a=b". A piece
        // without one serves as both name and value.
        const int p = piece.indexOf(QLatin1Char('='));
        if (p < 0)
            addStr(piece, piece);
        else
            addStr(piece.left(p), piece.mid(p + 1));
    }
}

CKRTPageAttribs::CKRTPageAttribs() { makeDefaults(); }
void CKRTPageAttribs::clear()
{
    // The qualified call reaches the base version; a plain clear() would call this method again
    // without end.
    CKRTAttribs::clear();
    makeDefaults();
}
void CKRTPageAttribs::makeDefaults()
{
    addInt(krtconst::keyOrderPageNum, 0);
    addInt(krtconst::keyLargePageNum, 0);
    addInt(krtconst::keySmallPageNum, 0);
    addInt(krtconst::keyStepPageNum, 0);
}

CKRTPageContainerAttribs::CKRTPageContainerAttribs() { makeDefaults(); }
void CKRTPageContainerAttribs::clear()
{
    CKRTAttribs::clear();
    makeDefaults();
}
void CKRTPageContainerAttribs::makeDefaults()
{
    // Kept as text attributes, unlike the page defaults, so a loaded value stays exactly as given
    // apart from trimming and is converted when it is read.
    ensure(krtconst::keyPrePageIndex, CKRTStrAttribClass())->setAsInteger(0);
    ensure(krtconst::keyPrePageCount, CKRTStrAttribClass())->setAsInteger(0);
    ensure(krtconst::keyAllowRePrint, CKRTStrAttribClass())->setAsBoolean(false);
}

CKRTPageBuilderAttribs::CKRTPageBuilderAttribs() { makeDefaults(); }
void CKRTPageBuilderAttribs::clear()
{
    CKRTAttribs::clear();
    makeDefaults();
}
void CKRTPageBuilderAttribs::makeDefaults()
{
    // As an integer attribute this converts text when it is loaded: an unreadable height becomes
    // 0, not 18.
    addInt(krtconst::keyDefEmptyRowHeight, 18);
    addBool(krtconst::keyUseDefEmptyRowHeight, true);
}
