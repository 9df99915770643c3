#pragma once
// Where the objects of a parsed script start: one record per object, with its own position and
// the positions of its named parts. The caller of the parser owns the map; validation reads it
// long after parsing to place its messages.
#include "vasto/vastohashutils.h"

#include <QString>

class TKQYMapInfo {
public:
    explicit TKQYMapInfo(int position = 0) : Position(position) {}
    virtual ~TKQYMapInfo();
    TKQYMapInfo(const TKQYMapInfo &) = delete;
    TKQYMapInfo &operator=(const TKQYMapInfo &) = delete;

    // The empty name reads the object's own position; a part never stored reads 0.
    virtual int GetPos(const QString &partName) const;
    virtual void SetPos(const QString &partName, int value);

    int Position = 0;
    // Created with the first named position; part names ignore case.
    TStrKeyHash *NamedPositions = nullptr;
};

class TKQYMapInfos {
public:
    TKQYMapInfos();
    ~TKQYMapInfos();
    TKQYMapInfos(const TKQYMapInfos &) = delete;
    TKQYMapInfos &operator=(const TKQYMapInfos &) = delete;

    // A fresh record for the object; an older one is discarded.
    TKQYMapInfo *RegisterObject(const void *object);
    TKQYMapInfo *FindInfo(const void *object) const;
    void RemoveObject(const void *object);
    void ClearAll();
    int Count() const { return m_infos.Count(); }

private:
    TObjKeyHash m_infos;
};
