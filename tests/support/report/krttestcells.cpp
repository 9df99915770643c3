/*
 * Notes writes as text in call order; the typed setters meet in set(), while stream bytes are kept
 * apart from the value.
 */
#include "krttestcells.h"
#include "com/kistream.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QUuid>

void KRTTestExtendCell::set(const char *what, const QVariant &value)
{
    writes << QStringLiteral("%1(%2)").arg(QLatin1String(what), value.toString());
    m_value = value;
    m_null = false;
}

// Changes the flag alone; the old value stays readable.
void KRTTestExtendCell::setIsNull(bool value)
{
    writes << QStringLiteral("setIsNull(%1)").arg(value ? "true" : "false");
    m_null = value;
}

GUID KRTTestExtendCell::asGUID() { return variantToGUID(m_value); }

void KRTTestExtendCell::setAsGUID(GUID value) { set("setAsGUID", GUIDToVariant(value)); }

void KRTTestExtendCell::loadFromStream(IStream *stream)
{
    QByteArray read;
    char buffer[256];
    ULONG got = 0;
    for (;;) {
        const HRESULT result = stream->Read(buffer, sizeof buffer, &got);
        if (got > 0)
            read.append(buffer, int(got));
        // Tested after the append, so the bytes of a last, short read that returns S_FALSE are
        // kept.
        if (result != S_OK || got == 0)
            break;
    }
    bytes = read;
    writes << QStringLiteral("loadFromStream(%1)").arg(read.size());
    // The value stays as it was.
    m_null = false;
}

void KRTTestExtendCell::saveToStream(IStream *stream)
{
    ULONG written = 0;
    stream->Write(bytes.constData(), ULONG(bytes.size()), &written);
}
