/*
 * Stores script positions in records keyed by object address. The map owns the records but its
 * hash sees them as untyped pointers, so each removal here also deletes the record.
 */
#include "kqy/kqymapinfo.h"

#include "text/kgbkcodec.h"

TKQYMapInfo::~TKQYMapInfo()
{
    delete NamedPositions;
}

int TKQYMapInfo::GetPos(const QString &partName) const
{
    if (partName.isEmpty())
        return Position;
    // Script positions count from 1, so 0 can stand for "not known".
    if (!NamedPositions)
        return 0;
    const TStrKeyHash::TEntry *e = NamedPositions->FindValue(kgbk::encode(partName));
    return e ? int(e->Value) : 0;
}

void TKQYMapInfo::SetPos(const QString &partName, int value)
{
    if (partName.isEmpty()) {
        Position = value;
        return;
    }
    if (!NamedPositions)
        NamedPositions = new TStrKeyHash(1, false);
    // Has to be encoded as in GetPos, or the part would not be found again.
    const QByteArray key = kgbk::encode(partName);
    if (TStrKeyHash::TEntry *e = NamedPositions->FindValue(key))
        e->Value = value;
    else
        NamedPositions->Add(key, value);
}

TKQYMapInfos::TKQYMapInfos() : m_infos(257, false)
{
}

TKQYMapInfos::~TKQYMapInfos()
{
    ClearAll();
}

TKQYMapInfo *TKQYMapInfos::RegisterObject(const void *object)
{
    // A freed object's address can be reused, so a leftover record must not pass its positions to
    // the newcomer.
    RemoveObject(object);
    auto *info = new TKQYMapInfo(0);
    try {
        m_infos.Add(object, info);
    } catch (...) {
        // The map did not take the record, so it is still ours to free.
        delete info;
        throw;
    }
    return info;
}

TKQYMapInfo *TKQYMapInfos::FindInfo(const void *object) const
{
    const TObjKeyHash::TEntry *e = m_infos.FindValue(object);
    return e ? static_cast<TKQYMapInfo *>(e->Value) : nullptr;
}

void TKQYMapInfos::RemoveObject(const void *object)
{
    if (TKQYMapInfo *info = FindInfo(object)) {
        m_infos.Remove(object);
        delete info;
    }
}

void TKQYMapInfos::ClearAll()
{
    TObjKeyHash::Enumerator it = m_infos.GetEnumerator();
    // The entries dangle from here until Clear, so no lookup may come between.
    while (it.MoveNext())
        delete static_cast<TKQYMapInfo *>(it.Current()->Value);
    m_infos.Clear();
}
