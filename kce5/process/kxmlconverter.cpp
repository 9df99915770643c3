#include "process/kxmlconverter.h"

#include "global/kglobalvars.h"
#include "lib/klibraryname.h"
#include "text/kgbkcodec.h"

#include <QDir>

namespace kce5 {

KXmlConverter::KXmlConverter()
    : m_numa(g_strAppPath + QLatin1Char('/') + klib::platformLibraryName(QStringLiteral("Calculator\\Numa.dll")))
    , m_tool(g_strAppPath + QLatin1Char('/') + klib::platformLibraryName(QStringLiteral("XMLParser\\XML2KTBTool.dll")))
{
    m_numa.load();
    m_tool.load();
}

int KXmlConverter::convert(const QString &xml, const QString &outDir)
{
    if (!m_tool.isLoaded())
        return -1;
    using Convert = int (*)(const char *, const char *);
    auto convert = reinterpret_cast<Convert>(m_tool.resolve("gDoXMLFileToKTB"));
    if (!convert)
        return 1;
    QDir().mkpath(outDir);
    return convert(kgbk::encode(xml).constData(), kgbk::encode(outDir).constData());
}

} // namespace kce5
