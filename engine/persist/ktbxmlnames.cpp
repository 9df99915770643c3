#include "ktbxmlnames.h"

QString ktbXmlRewriteBreaks(const QString &text, KTBXmlBreaks code)
{
    QString out = text;
    switch (code) {
    case KTBXmlBreaks::None: break;
    case KTBXmlBreaks::CrToLfSpace: out.replace(QLatin1Char('\r'), QStringLiteral("\n ")); break;
    case KTBXmlBreaks::CrToCrLf: out.replace(QLatin1Char('\r'), QStringLiteral("\r\n")); break;
    case KTBXmlBreaks::CrLfToLfSpace: out.replace(QStringLiteral("\r\n"), QStringLiteral("\n ")); break;
    case KTBXmlBreaks::LfToCrLf: out.replace(QLatin1Char('\n'), QStringLiteral("\r\n")); break;
    }
    return out;
}

bool ktbXmlReadBool(const QString &text)
{
    return text.trimmed().compare(QLatin1String(KTBXml::TrueText), Qt::CaseInsensitive) == 0;
}

QString ktbXmlLocalName(const QString &qualifiedName)
{
    const int colon = qualifiedName.indexOf(QLatin1Char(':'));
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

QString ktbXmlEnumNamesText(const QString &names)
{
    QString out = names;
    out.replace(QLatin1Char('\r'), QLatin1Char('|'));
    return out;
}
