/*
 * Lookups on XML elements by name, and typed readings of attributes built on them. The integer and
 * Boolean readers first ask whether the attribute exists, so a null element or an absent attribute
 * gives 0 or false; the rule readers at the end inherit those defaults. Nothing here keeps state
 * between calls.
 */
#include "kjx4xmlutils.h"
#include "vasto/vastosysutils.h"
#include "vasto/vastoxmldoc.h"

namespace {
bool isAscii(const QByteArray &text)
{
    // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and
    // pass as ASCII.
    for (const char c : text)
        if (uint8_t(c) >= 0x80)
            return false;
    return true;
}
} // namespace

bool sameName(const QByteArray &a, const QByteArray &b)
{
    // Byte-wise folding is limited to pure ASCII because the second byte of a GBK character can
    // equal an ASCII letter.
    if (isAscii(a) && isAscii(b))
        return vsys::equalsIgnoreAsciiCase(a, b);
    return fromGbk(a).compare(fromGbk(b), Qt::CaseInsensitive) == 0;
}

QByteArray attributeText(IXMLNode *element, const QByteArray &name)
{
    if (!element)
        return QByteArray();
    // A TXMLNode gives its raw value, resolved here; other implementations go through the
    // interface.
    if (TXMLNode *node = TXMLNode::from(element)) {
        TXMLNodeAttributes &attributes = node->attributes();
        QByteArray value;
        return attributes.rawValueOf(name.constData(), name.size(), value) ? XMLResolve(value, attributes.options()) : QByteArray();
    }
    KIntfPtr<IXMLNodeAttributes> attributes = element->GetAttributes();
    const int i = attributes->IndexOf(name);
    return i < 0 ? QByteArray() : attributes->GetItem(i)->GetText();
}

bool hasAttribute(IXMLNode *element, const QByteArray &name) { return element && element->HasAttribute(name); }

KIntfPtr<IXMLNode> firstChildNamed(IXMLNode *element, const QByteArray &name)
{
    // The element must not be null, unlike in the attribute readers.
    KIntfPtr<IXMLNodeList> children = element->GetChildNodes();
    const int n = children->GetCount();
    for (int i = 0; i < n; ++i) {
        KIntfPtr<IXMLNode> child = children->GetNode(i);
        if (sameName(child->GetNodeName(), name))
            return child;
    }
    return {};
}

bool TXMLUtils::ReadBoolAttribute(IXMLNode *element, const QByteArray &name)
{
    if (!hasAttribute(element, name))
        return false;
    // Only "True" in any case counts, so "1" reads as false.
    return vsys::equalsIgnoreAsciiCase(attributeText(element, name), QByteArrayLiteral("True"));
}

int32_t TXMLUtils::ReadIntAttribute(IXMLNode *element, const QByteArray &name)
{
    if (!hasAttribute(element, name))
        return 0;
    return element->GetAttributes()->GetAttribute(name)->GetAsInteger();
}

int ReadChildNodeType(IXMLNode *rule)
{
    const int t = TXMLUtils::ReadIntAttribute(rule, "ChildNodeType");
    // Out-of-range values fall back to 1, as 0 and 5 do.
    return t >= 1 && t <= 4 ? t : 1;
}

bool IsEstimateRule(IXMLNode *rule) { return TXMLUtils::ReadBoolAttribute(rule, "IsEstiData"); }
bool IsRequiredRule(IXMLNode *rule) { return TXMLUtils::ReadBoolAttribute(rule, "Required"); }

QString formatMessage(const char *pattern, const QString &a, const QString &b)
{
    QString text = QString::fromUtf8(pattern);
    int at = text.indexOf(QLatin1String("%s"));
    if (at >= 0) {
        text.replace(at, 2, a);
        // Searching resumes after the inserted text, so a "%s" inside a is left alone.
        at = text.indexOf(QLatin1String("%s"), at + a.size());
        if (at >= 0)
            text.replace(at, 2, b);
    }
    return text;
}
