#pragma once
// Field images: record data without a table header, field by field under the stored kind. It is
// the record layout of documents of format "2.1.0" and older, read here with the rules each field
// kind stores itself by.
#include "kinterfaceobject.h"
#include "ktbrecordstreams.h"
#include <QtGlobal>
#include <cstdint>

class QIODevice;
class CKTBRecord;
class CKTBTable;
class CKTBFieldSchema;

class CKTBFieldStreamBuilder : public KInterfaceObject {
public:
    // unicode: the strings' text flag (clear for the record data of old documents).
    explicit CKTBFieldStreamBuilder(bool unicode) : m_unicode(unicode ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }

    // One field of the record, stored under fieldKind; saveCalcValues is the stream's D switch.
    void loadField(QIODevice *device, CKTBRecord *record, CKTBFieldSchema *field, int fieldKind, bool saveCalcValues,
                   int32_t version, bool simpleDataIntf);
    // The fields of the map, in its order.
    void loadMappedRecord(QIODevice *device, CKTBRecord *record, const KTBFieldMap &fieldMap, bool saveCalcValues,
                          int32_t version, bool simpleDataIntf);
    // Record data of a table stored under a format version no newer than "2.1.0".
    void loadOldRecords(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf);

private:
    quint8 m_unicode;
};
