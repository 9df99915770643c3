#pragma once
// Record data of a table in binary form: the table record stream read by format version
// through the stored-field map, and the compressed record blocks of the binary model streams.
#include "kinterfaceobject.h"
#include <QVector>
#include <QtGlobal>
#include <cstdint>

class QIODevice;
class CKTBTable;

// Which fields of a table have stored data, and the kind each was stored under.
struct KTBFieldMap {
    QVector<int32_t> indexes;
    QVector<int32_t> kinds;
};

class CKTBTableStreamBuilder : public KInterfaceObject {
public:
    explicit CKTBTableStreamBuilder(bool unicode) : m_unicode(unicode ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }

    void saveRecords(QIODevice *device, CKTBTable *table, bool saveCalcValues);
    // version: the format version number the data were written under, -1 for current data.
    void loadRecords(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf);
    // The image of one table: the text flag byte, the plain table-schema record, the table
    // record stream. Loading leaves the table in loading mode.
    void saveToDevice(QIODevice *device, CKTBTable *table, bool saveCalcValues);
    void loadFromDevice(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf);
    static KTBFieldMap buildFieldMap(CKTBTable *table, bool simpleDataIntf);
    // The table record stream at the device's position, read through the field map.
    static void loadRecordStream(QIODevice *device, CKTBTable *table, bool simpleDataIntf);

private:
    quint8 m_unicode;
};

// Puts the table images into the command image slots (the model and database slots stay as
// they are).
void ktbInstallTableImageStreams();

// Compressed record blocks inside the binary model streams.
class CKTBRecordBlocks {
public:
    // Chunks of at most about this many uncompressed bytes.
    static constexpr qint64 ChunkBytes = 4194304;

    static void saveRecordChunks(QIODevice *device, CKTBTable *table, bool saveCalcValues, bool unicode);
    static void loadRecordChunks(QIODevice *device, CKTBTable *table, bool simpleDataIntf, bool unicode);
    static void saveRecordBlock(QIODevice *device, CKTBTable *table, CKTBTableStreamBuilder *tableBuilder,
                                bool saveCalcValues);
    static void loadRecordBlock(QIODevice *device, CKTBTable *table, CKTBTableStreamBuilder *tableBuilder,
                                bool simpleDataIntf);
};
