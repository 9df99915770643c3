#include "vasto/vastohashutils.h"

#include "text/kgbkcodec.h"

namespace vastohash {

namespace {
inline quint8 upperAscii(quint8 b)
{
    return (b >= 'a' && b <= 'z') ? quint8(b - 32) : b;
}
} // namespace

quint32 HashText(const QByteArray &key, bool caseSensitive)
{
    quint32 h = 0;
    const char *p = key.constData();
    for (int i = 0, n = key.size(); i < n; ++i) {
        const quint8 c = caseSensitive ? quint8(p[i]) : upperAscii(quint8(p[i]));
        h = h * 95u + c - 31u;
    }
    return h;
}

bool SameText(const QByteArray &a, const QByteArray &b, bool caseSensitive)
{
    const int n = a.size();
    if (n != b.size())
        return false;
    if (caseSensitive)
        return a == b;
    const char *pa = a.constData();
    const char *pb = b.constData();
    for (int i = 0; i < n; ++i) {
        if (pa[i] != pb[i] && upperAscii(quint8(pa[i])) != upperAscii(quint8(pb[i])))
            return false;
    }
    return true;
}

void RaiseDuplicate(const QString &keyText)
{
    throw EVastoError(QStringLiteral("键[%1]对应的节点已存在").arg(keyText));
}

void RaiseMissing(const QString &keyText)
{
    throw EVastoError(QStringLiteral("键[%1]对应的节点不存在").arg(keyText));
}

QString KeyText(const QByteArray &key)
{
    return kgbk::decode(key);
}

QString KeyText(qint32 key)
{
    return QString::number(key);
}

QString KeyText(const void *key)
{
    return QString::number(quintptr(key));
}

} // namespace vastohash

qintptr TStrKeyHash::ValueOf(const QByteArray &key) const
{
    const TEntry *e = FindValue(key);
    return e ? e->Value : -1;
}

QByteArray TIntKeyStrHash::ValueOf(qint32 key) const
{
    const TEntry *e = FindValue(key);
    return e ? e->Value : QByteArray();
}

QByteArray TStrKeyStrHash::ValueOf(const QByteArray &key) const
{
    const TEntry *e = FindValue(key);
    return e ? e->Value : QByteArray();
}
