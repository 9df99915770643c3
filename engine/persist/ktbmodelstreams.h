#pragma once
// The binary model stream of layout 1: a header, every schema, then every table's records, front
// to back. The same builders write and read the images of one database, which the undoable
// model and database commands keep, and they apply a design model to a running one.
#include "kinterfaceobject.h"
#include <QString>
#include <QtGlobal>

class QIODevice;
class CKTBModel;
class CKTBDatabase;
class CKTBTable;

// Shared by both layouts.
namespace KTBModelStreamMsg {
constexpr const char *InvalidFile = "Invalid KTB bin model file";
// A mark, switch, count, name or length of the stream that is none a writer writes.
constexpr const char *Damaged = "The binary model stream is damaged or cut short";
// A file position that the 32-bit fields of layout 2 cannot hold.
constexpr const char *TooLarge = "Model stream is too large for its format: position %s";
// The check of a file's stream that its bytes do not match.
constexpr const char *CheckMismatch = "The binary model stream is damaged: it does not match its check";
// A stored mode (design, or none yet) in which a model holds no records, in a stream that holds some.
constexpr const char *ModeWithoutRecords = "The binary model stream is damaged: its stored mode %s holds no records, but the stream holds records";
} // namespace KTBModelStreamMsg

// The switches of the evaluation context that a load sets while the record data are read, cleared
// on every exit.
class KTBLoadSwitches {
public:
    KTBLoadSwitches(CKTBModel *model, bool storedOperating);
    ~KTBLoadSwitches();
    KTBLoadSwitches(const KTBLoadSwitches &) = delete;
    KTBLoadSwitches &operator=(const KTBLoadSwitches &) = delete;

private:
    CKTBModel *m_model;
};

// Reads the marker short string and compares it with the model file marker, ignoring case.
void ktbCheckModelMarker(QIODevice *device);

class CKTBDatabaseStreamBuilder : public KInterfaceObject {
public:
    CKTBDatabaseStreamBuilder(bool unicode, bool chunkRecords)
        : m_unicode(unicode ? 1 : 0), m_chunkRecords(chunkRecords ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }
    bool chunkRecords() const { return m_chunkRecords != 0; }

    void saveSchema(QIODevice *device, CKTBDatabase *database);
    void loadSchema(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf);
    void saveProperties(QIODevice *device, CKTBDatabase *database);
    void loadProperties(QIODevice *device, CKTBDatabase *database);
    // The data block: every table in order, records inline or in blocks.
    void saveData(QIODevice *device, CKTBDatabase *database, bool saveCalcValues, bool useBlocks);
    void loadData(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf);

    // The image of one database: schema, then the data block with records inline. Loading takes
    // a detached database in design mode and leaves it in loading mode.
    void saveToDevice(QIODevice *device, CKTBDatabase *database, bool saveCalcValues);
    void loadFromDevice(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf);

    // The data block holds every table's records, in the order of the schemas (as in a file).
    void setWholeStream(bool whole) { m_wholeStream = whole; }

private:
    quint8 m_unicode;
    quint8 m_chunkRecords;
    bool m_wholeStream = false;
};

class CKTBModelStreamBuilder : public KInterfaceObject {
public:
    CKTBModelStreamBuilder(bool unicode = true, bool chunkRecords = true)
        : m_unicode(unicode ? 1 : 0), m_chunkRecords(chunkRecords ? 1 : 0) {}
    bool unicode() const { return m_unicode != 0; }

    void saveToDevice(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks);
    // requestedMode -1 keeps the stored mode.
    void loadFromDevice(QIODevice *device, CKTBModel *model, bool simpleDataIntf, int requestedMode,
                        bool delayBuildParser);

    // Reads the schemas of a model stream into a new model and gives it the mode; the records
    // are not read.
    void loadSchemaOnly(QIODevice *device, CKTBModel *model, int mode);
    void saveSchema(QIODevice *device, CKTBModel *model);
    // Answers the stored mode.
    int loadSchema(QIODevice *device, CKTBModel *model, bool simpleDataIntf);
    void saveModelProperties(QIODevice *device, CKTBModel *model);
    // Answers the stored mode.
    int loadModelProperties(QIODevice *device, CKTBModel *model);
    void saveData(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks);
    void loadData(QIODevice *device, CKTBModel *model, bool simpleDataIntf);

    // Writes the file through a buffered stream; with encipher inside the enciphered container.
    // A path that cannot be opened raises.
    void saveFile(const QString &path, CKTBModel *model, bool saveCalcValues, bool useBlocks, bool encipher);

    // The device holds the stream of a file and nothing after it: every table's block must be
    // there, in the order of the schemas, and the stream must end with the last one; it is read
    // whole, also in a requested mode, and written with the check of its bytes, which a reader
    // checks before any record. Images of the model (copies, undo) are read and written without.
    void setWholeStream(bool whole) { m_wholeStream = whole; }

private:
    CKTBDatabaseStreamBuilder databaseBuilder() const { return CKTBDatabaseStreamBuilder(unicode(), m_chunkRecords != 0); }
    // The check's bytes that open the data section, checked against the stream.
    void readCheck(QIODevice *device);
    // The data section of a design model that cannot enter the loading period: it must be the
    // image of its tables without records.
    void checkDataOfDesign(QIODevice *device, CKTBModel *model, bool saveCalcValues);
    // The stream front to back; checkAt, when given, gets the offset of the check's bytes.
    void writeStream(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks, qint64 *checkAt);

    quint8 m_unicode;
    quint8 m_chunkRecords;
    bool m_wholeStream = false;
    qint64 m_base = 0;   // where the stream being read begins
    qint64 m_modeAt = 0; // where its stored mode stands
};

// Makes the running target equal to the design model source: databases and tables matched by
// name, schemas copied, records replaced, order aligned; the target ends in operating mode.
void applyModelToRuntime(CKTBModel *source, CKTBModel *target);

// Installs the model, database and table images of the undoable commands.
void ktbInstallImageStreams();
