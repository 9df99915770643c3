#pragma once
// Small helpers of the conversion rules: reading rule attributes, comparing element names,
// and crossing between the XML library's GBK bytes and the engine's texts.
#include "text/kgbkcodec.h"
#include "vasto/vastoxmlintf.h"
#include <QString>

inline QString fromGbk(const QByteArray &bytes) { return kgbk::decode(bytes); }
inline QByteArray toGbk(const QString &text) { return kgbk::encode(text); }

// Names compared without regard to case; texts outside ASCII through the user's locale rules.
bool sameName(const QByteArray &a, const QByteArray &b);

// The resolved text of the element's attribute; empty when the element lacks it.
QByteArray attributeText(IXMLNode *element, const QByteArray &name);
bool hasAttribute(IXMLNode *element, const QByteArray &name);
// The element's first child of that name (any case), or none.
KIntfPtr<IXMLNode> firstChildNamed(IXMLNode *element, const QByteArray &name);

class TXMLUtils {
public:
    // False without the attribute, else whether its text is "True" in any case.
    static bool ReadBoolAttribute(IXMLNode *element, const QByteArray &name);
    // The attribute's text read as the element model reads integers; 0 without it.
    static int32_t ReadIntAttribute(IXMLNode *element, const QByteArray &name);
    static QByteArray ReadTextAttribute(IXMLNode *element, const QByteArray &name) { return attributeText(element, name); }
};

// "ChildNodeType" of a rule: 1 to 4 stay, anything else is 1.
int ReadChildNodeType(IXMLNode *rule);
bool IsEstimateRule(IXMLNode *rule);
bool IsRequiredRule(IXMLNode *rule);

// Formats "%s" placeholders in order.
QString formatMessage(const char *pattern, const QString &a, const QString &b = QString());
