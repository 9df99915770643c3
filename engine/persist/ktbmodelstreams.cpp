/*
 * Writes a model to a device and rebuilds it from one. The stream is a header, a schema section
 * with the properties of model, databases and tables, and a data section that opens with eight
 * check bytes before the table blocks. Loading follows the same order and moves the model through
 * its modes, since schemas are accepted in design and records in loading. A file's stream
 * (m_wholeStream) is held to stricter rules than an in-memory image: its check is compared and its
 * blocks must match the schemas to the last byte. The same builders carry schemas and records
 * between two models when a design is applied to a running one, and they serve as the image
 * callbacks installed at the end.
 */
#include "ktbmodelstreams.h"
#include "ksavefile.h"
#include "kbinaryio.h"
#include "kbufferedstream.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "ktbconstdefs.h"
#include "ktbcontainer.h"
#include "ktbcontext.h"
#include "ktbdatabase.h"
#include "ktbdefrecords.h"
#include "ktbexception.h"
#include "ktbfileforms.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbmodelcommands.h"
#include "ktbmodelenums.h"
#include "ktbrecordstreams.h"
#include "ktbschemarecords.h"
#include "ktbscripts.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <QFile>
#include <QtEndian>
#include <memory>
#include <vector>
#include <zlib.h>

namespace {
const char *const SchemaMark = "_SCHEMA_";
const char *const DataMark = "_DATA_";
constexpr int SectionVersion = 1;
constexpr int StreamKind = 1;

// Holds one reference for the scope.
template <class T> struct Ref {
    T *object;
    // Takes over a reference the caller already holds and adds none, so an object that comes
    // without one needs AddRef first. Null is accepted and released as nothing.
    explicit Ref(T *o) : object(o) {}
    ~Ref()
    {
        if (object)
            object->Release();
    }
    // A copy would release the same single reference a second time.
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

// Being noreturn, it lets the checks below go on without an else or a return value after calling
// it, so it has to leave by an exception.
[[noreturn]] void damaged() { ktbError(getKTBi18nStr(KTBModelStreamMsg::Damaged), KTBCode::Unnumbered); }

// The check of a file's stream, in the 8 bytes that open its data section: the CRC-32 of the
// whole stream with these bytes 0, then a mark. Streams of writers before it hold 8 zeros.
const char kCheckMark[4] = {'K', 'T', 'B', 'C'};
// Four bytes of CRC, low byte first, and the four of kCheckMark.
constexpr int kCheckBytes = 8;

quint32 crcOf(quint32 crc, const char *data, qint64 size)
{
    while (size > 0) {
        // zlib takes the length as a uInt, so a 64-bit size is fed in pieces of at most 1 GiB: 2.5
        // GiB goes in as 1, 1 and 0.5, each call carrying on from the last CRC.
        const uInt piece = uInt(qMin<qint64>(size, 1 << 30));
        crc = quint32(::crc32(uLong(crc), reinterpret_cast<const Bytef *>(data), piece));
        data += piece;
        size -= piece;
    }
    return crc;
}

// Passes what is written on to a device and keeps the CRC-32 of it. The stream is written front
// to back; a writer that stepped back would leave the check unwritten.
class KTBCheckedWriter : public QIODevice {
public:
    // The inner device is borrowed and must outlive the writer. Positions here start at 0 wherever
    // the inner device stands, which is why saveToDevice adds its base to them later.
    explicit KTBCheckedWriter(QIODevice *inner) : m_inner(inner) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    quint32 crc() const { return m_crc; }
    bool steppedBack() const { return m_steppedBack; }
    bool seek(qint64 position) override
    {
        if (position == pos())
            return true;
        // A move in either direction is refused and remembered, because the running CRC fits the
        // stream only while its bytes arrive in order.
        m_steppedBack = true;
        return false;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        const qint64 written = m_inner->write(data, size);
        // Counts what the inner device accepted, not what was offered, so a short write keeps the
        // CRC in step with the bytes really passed on.
        if (written > 0)
            m_crc = crcOf(m_crc, data, written);
        return written;
    }

private:
    QIODevice *m_inner;
    quint32 m_crc = quint32(::crc32(0L, Z_NULL, 0));
    bool m_steppedBack = false;
};

// The CRC-32 of the stream from base to the device's end with the check's bytes at checkAt read
// as 0; the device is left where it was.
quint32 streamCrc(QIODevice *device, qint64 base, qint64 checkAt)
{
    const qint64 back = device->pos();
    quint32 crc = quint32(::crc32(0L, Z_NULL, 0));
    if (!device->seek(base))
        damaged();
    QByteArray piece(1 << 16, Qt::Uninitialized);
    qint64 at = base;
    for (;;) {
        const qint64 got = device->read(piece.data(), piece.size());
        if (got <= 0)
            break;
        // The check's bytes within this piece count as 0.
        const qint64 from = qMax(checkAt, at), to = qMin(checkAt + kCheckBytes, at + got);
        // checkAt and at are both device positions. With the check at 65532 and a first piece of
        // 65536 bytes from 0, the loop clears 65532 to 65535, and the next piece clears its own
        // first four bytes. For a piece that does not touch the check, from is not below to and
        // nothing is cleared.
        for (qint64 i = from; i < to; ++i)
            piece[int(i - at)] = '\0';
        crc = crcOf(crc, piece.constData(), got);
        at += got;
    }
    device->seek(back);
    return crc;
}

quint8 readByte(QIODevice *device) { return ktbReadRecordByte(device); }
int32_t readInt(QIODevice *device) { return ktbReadRecordInt(device); }

// The 8-bit short string of a mark, exactly as every writer writes it, and its section version.
void checkSectionMark(QIODevice *device, const char *mark)
{
    const QByteArray expected(mark);
    // The length byte is compared first, 8 for "_SCHEMA_", and then the text with its case, unlike
    // the file marker, which ignores case.
    if (readByte(device) != expected.size() || device->read(expected.size()) != expected)
        damaged();
    if (readInt(device) != SectionVersion)
        damaged();
}

// The writer's version text, which no reader evaluates: one to three numbers joined by dots. Its
// length byte decides where the stream goes on.
void checkVersionText(QIODevice *device)
{
    const quint8 length = readByte(device);
    const QByteArray text = device->read(length);
    if (text.size() != length)
        damaged();
    // Splitting an empty text gives one empty part, so a length of 0 is refused below as "5..1"
    // is. "5.0.12" passes, and the longest text accepted has 11 characters: three numbers of three
    // digits and two dots.
    const QList<QByteArray> parts = text.split('.');
    if (parts.size() > 3)
        damaged();
    for (const QByteArray &part : parts) {
        if (part.isEmpty() || part.size() > 3)
            damaged();
        for (char c : part)
            if (c < '0' || c > '9')
                damaged();
    }
}

// A switch byte: 0 or 1.
bool readSwitch(QIODevice *device)
{
    // Stricter than a test for nonzero: a value such as 7 shows that the reading position no
    // longer fits the stream, and stopping here keeps later fields from being misread.
    const quint8 value = readByte(device);
    if (value > 1)
        damaged();
    return value != 0;
}

// Bytes every writer leaves 0.
void skipZeros(QIODevice *device, int count)
{
    // The size is compared as well, since a stream that ends early returns fewer bytes, which
    // could all be zeros.
    const QByteArray bytes = device->read(count);
    if (bytes.size() != count || bytes.count('\0') != count)
        damaged();
}

// The header up to the schema section: marker, kind, version text, the text flag (answered) and
// the calculated-values switch, the schema mark.
bool readStreamHeader(QIODevice *device, bool *calcValues = nullptr)
{
    // The reads mirror writeStream step for step. Marker, version text and marks are 8-bit in each
    // stream, because the text flag that tells how the other strings are stored comes after the
    // first two of them.
    ktbCheckModelMarker(device);
    if (readInt(device) != StreamKind)
        damaged();
    checkVersionText(device);
    const bool unicode = readSwitch(device);
    const bool calc = readSwitch(device);
    if (calcValues)
        *calcValues = calc;
    checkSectionMark(device, SchemaMark);
    return unicode;
}

void checkModelDesign(CKTBModel *model)
{
    if (model->mode() != mDesign)
        ktbError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), KTBCode::DesignPeriodOnly);
}

void checkModelLoading(CKTBModel *model)
{
    if (model->mode() != mLoading)
        ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
}

// Requests for a mode other than design all report the loading-period error, so the function suits
// just the two modes its callers pass.
void checkDatabaseMode(CKTBDatabase *database, int mode)
{
    if (database->mode() == mode)
        return;
    if (mode == mDesign)
        ktbError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), KTBCode::DesignPeriodOnly);
    ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
}

// The pointers are a snapshot without references: a table must stay in the list for as long as the
// result is used.
std::vector<CKTBTable *> tablesOf(CKTBDatabase *database)
{
    std::vector<CKTBTable *> tables;
    CKTBTables *list = database->tableList();
    for (int i = 0; i < list->count(); ++i)
        tables.push_back(list->tableAt(i));
    return tables;
}

// Whether a loaded stream held a record: a property table's empty record that the load supplied
// is none.
bool holdsRecords(CKTBModel *model)
{
    for (CKTBDatabase *database : model->databaseList())
        for (CKTBTable *table : tablesOf(database))
            if (table->recordCount() > (table->suppliedPropertyRecord() ? 1 : 0))
                return true;
    return false;
}

// A table of the stored kind, made by the collection, one reference for the caller.
CKTBTable *newTableOfKind(CKTBDatabase *database, int kind)
{
    // While loading, the kind is a byte straight from the stream, so a null from the collection is
    // reported as damage.
    CKTBTable *table = database->tableList()->newTable(kind);
    if (!table)
        damaged();
    return table;
}
} // namespace

void ktbCheckModelMarker(QIODevice *device)
{
    const QByteArray marker(kKTBModelFileMarker);
    char length = 0;
    QByteArray text;
    // The text is read only when the length byte fits, so a foreign file is refused after one
    // byte. The error is InvalidFile rather than Damaged, and after a match the device stands
    // behind the marker.
    if (device->read(&length, 1) == 1 && quint8(length) == marker.size())
        text = device->read(marker.size());
    if (text.size() != marker.size() || text.compare(marker, Qt::CaseInsensitive) != 0)
        ktbError(getKTBi18nStr(KTBModelStreamMsg::InvalidFile), KTBCode::Unnumbered);
}

// Both switches are on only for a stream whose stored mode is operating; for other streams the
// constructor turns them off.
KTBLoadSwitches::KTBLoadSwitches(CKTBModel *model, bool storedOperating) : m_model(model)
{
    m_model->context()->setSkipFieldRefresh(storedOperating);
    m_model->context()->setSuspendDeferredRules(storedOperating);
}

KTBLoadSwitches::~KTBLoadSwitches()
{
    // Sets both switches to false rather than to their former values, so an inner object of this
    // kind would end the effect of an outer one on the same context.
    m_model->context()->setSkipFieldRefresh(false);
    m_model->context()->setSuspendDeferredRules(false);
}

// ---- database ----

void CKTBDatabaseStreamBuilder::saveProperties(QIODevice *device, CKTBDatabase *database)
{
    const bool u = unicode();
    writeShortStrToStream(device, database->name(), u);
    writeShortStrToStream(device, database->aliasName(), u);
    writeShortStrToStream(device, database->displayName(), u);
    writeStrToStream(device, database->extData(), u);
    writeStrToStream(device, database->remark(), u);
    writeToStream(device, char(database->logCommandFlag() ? 1 : 0));
    CKTBExtPropDefsStreamBuilder(u).saveToDevice(device, database->extPropDefList());
    CKTBScriptsStreamBuilder(u).saveToDevice(device, database->scriptList());
    CKTBConstDefsStreamBuilder(u).saveToDevice(device, database->constDefList());
}

void CKTBDatabaseStreamBuilder::loadProperties(QIODevice *device, CKTBDatabase *database)
{
    const bool u = unicode();
    database->setNameDirect(readShortStrFromStream(device, u));
    database->setAliasNameDirect(readShortStrFromStream(device, u));
    database->setDisplayName(readShortStrFromStream(device, u));
    database->setExtData(readStrFromStream(device, u));
    database->setRemark(readStrFromStream(device, u));
    database->setLogCommand(readByte(device) != 0);
    CKTBExtPropDefsStreamBuilder(u).loadFromDevice(device, database->extPropDefList());
    CKTBScriptsStreamBuilder(u).loadFromDevice(device, database->scriptList());
    // mergeDatabase runs this on a database that may already have constants, so the list is
    // emptied to leave just those of the stream.
    database->constDefList()->clear();
    CKTBConstDefsStreamBuilder(u).loadFromDevice(device, database->constDefList());
}

void CKTBDatabaseStreamBuilder::saveSchema(QIODevice *device, CKTBDatabase *database)
{
    saveProperties(device, database);
    const std::vector<CKTBTable *> tables = tablesOf(database);
    // The count comes first, then for each table its kind byte ahead of its schema, because
    // loading has to create a table of the right kind before it can read the schema into it.
    writeToStream(device, int(tables.size()));
    CKTBTableSchemaStreamBuilder schemas(unicode());
    for (CKTBTable *table : tables) {
        writeToStream(device, char(table->tableKind()));
        schemas.saveTableSchema(device, table);
    }
}

void CKTBDatabaseStreamBuilder::loadSchema(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf)
{
    checkDatabaseMode(database, mDesign);
    loadProperties(device, database);
    // A kind byte and the smallest schema record.
    const int32_t count = ktbReadRecordCount(device, 2);
    CKTBTableSchemaStreamBuilder schemas(unicode());
    for (int32_t i = 0; i < count; ++i) {
        const int kind = readByte(device);
        Ref<CKTBTable> table(newTableOfKind(database, kind));
        schemas.loadTableSchema(device, table.object, simpleDataIntf);
        // Added after its schema is complete, so a failure part way leaves no half-read table in
        // the list; the guard then releases it.
        database->tableList()->add(table.object);
    }
}

void CKTBDatabaseStreamBuilder::saveData(QIODevice *device, CKTBDatabase *database, bool saveCalcValues,
                                         bool useBlocks)
{
    CKTBTableStreamBuilder tableBuilder(unicode());
    for (CKTBTable *table : tablesOf(database)) {
        // Each block repeats the text flag, and loadData builds its table reader from this byte
        // and not from the flag in the stream's header.
        writeToStream(device, char(m_unicode));
        writeShortStrToStream(device, table->name(), unicode());
        writeToStream(device, char(useBlocks ? 1 : 0));
        if (!useBlocks) {
            tableBuilder.saveRecords(device, table, saveCalcValues);
        } else if (chunkRecords() && table->tableKind() != tkPropTable) {
            // This second switch exists only in block form: 1 for chunks, 0 for a single block. A
            // property table takes the single block even when chunks are on.
            writeToStream(device, char(1));
            CKTBRecordBlocks::saveRecordChunks(device, table, saveCalcValues, unicode());
        } else {
            writeToStream(device, char(0));
            CKTBRecordBlocks::saveRecordBlock(device, table, &tableBuilder, saveCalcValues);
        }
    }
}

void CKTBDatabaseStreamBuilder::loadData(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf)
{
    checkDatabaseMode(database, mLoading);
    for (CKTBTable *table : tablesOf(database)) {
        // Kept so that a block naming another table can be given back and offered to the next one,
        // which needs a device that can seek.
        const qint64 blockStart = device->pos();
        char flag = 0;
        // Tables beyond the stored blocks stay without records; a whole stream holds them all.
        if (device->read(&flag, 1) != 1) {
            if (m_wholeStream)
                damaged();
            break;
        }
        if (quint8(flag) > 1)
            damaged();
        CKTBTableStreamBuilder tableBuilder(flag != 0);
        const QString stored = readShortStrFromStream(device, tableBuilder.unicode());
        if (stored.compare(table->name(), Qt::CaseInsensitive) != 0) {
            // The block belongs to a later table; a whole stream holds every table's block in the
            // order of its schemas, so one named otherwise is damaged.
            if (m_wholeStream)
                damaged();
            // In an image, the same block is tried against the following tables. With tables A, B,
            // C and one stored block for B, A gives the block back, B loads it, and C meets the
            // end of the stream and stays empty.
            device->seek(blockStart);
            continue;
        }
        const bool block = readSwitch(device);
        if (!block) {
            tableBuilder.loadRecords(device, table, -1, simpleDataIntf);
        } else if (readSwitch(device)) {
            CKTBRecordBlocks::loadRecordChunks(device, table, simpleDataIntf, tableBuilder.unicode());
        } else {
            CKTBRecordBlocks::loadRecordBlock(device, table, &tableBuilder, simpleDataIntf);
        }
    }
}

void CKTBDatabaseStreamBuilder::saveToDevice(QIODevice *device, CKTBDatabase *database, bool saveCalcValues)
{
    saveSchema(device, database);
    saveData(device, database, saveCalcValues, false);
}

void CKTBDatabaseStreamBuilder::loadFromDevice(QIODevice *device, CKTBDatabase *database, bool simpleDataIntf)
{
    loadSchema(device, database, simpleDataIntf);
    // The mode changes between the two halves because loadSchema insists on design and loadData on
    // loading. The database is left in loading mode.
    database->setMode(mLoading);
    loadData(device, database, simpleDataIntf);
}

// ---- model ----

void CKTBModelStreamBuilder::saveModelProperties(QIODevice *device, CKTBModel *model)
{
    const bool u = unicode();
    // Eight option bytes are written though one is used; loadModelProperties refuses the stream if
    // any of the other seven is not 0.
    char options[8] = {};
    options[0] = model->simpleDataIntf() ? 1 : 0;
    device->write(options, sizeof(options));
    writeShortStrToStream(device, model->name(), u);
    writeShortStrToStream(device, model->aliasName(), u);
    writeShortStrToStream(device, model->displayName(), u);
    writeShortStrToStream(device, model->bizVersion(), u);
    writeStrToStream(device, model->extData(), u);
    writeStrToStream(device, model->remark(), u);
    writeStrToStream(device, model->requiredTriggerDLLFiles(), u);
    writeToStream(device, int(model->mode()));
    CKTBExtPropDefsStreamBuilder(u).saveToDevice(device, model->extPropDefsObj());
    CKTBConstDefsStreamBuilder(u).saveToDevice(device, model->constDefsObj());
}

// Returns the stored mode without applying it, because the schemas still to come need the model in
// design. An option byte of 0 leaves the model's simpleDataIntf as it was.
int CKTBModelStreamBuilder::loadModelProperties(QIODevice *device, CKTBModel *model)
{
    const bool u = unicode();
    // Bit 0 of the first byte is the only one a writer sets.
    if (readSwitch(device))
        model->setSimpleDataIntf(true);
    skipZeros(device, 7);
    model->setName(readShortStrFromStream(device, u));
    model->setAliasName(readShortStrFromStream(device, u));
    model->setDisplayName(readShortStrFromStream(device, u));
    model->setBizVersion(readShortStrFromStream(device, u));
    model->setExtData(readStrFromStream(device, u));
    model->setRemark(readStrFromStream(device, u));
    model->setRequiredTriggerDLLFiles(readStrFromStream(device, u));
    // A model not yet put into a mode is written as -1.
    m_modeAt = device->pos();
    const int mode = readInt(device);
    // The place of this value is kept in m_modeAt so that loadFromDevice can point the device back
    // at it if the records contradict the mode.
    if (mode < -1 || mode > mOperating)
        damaged();
    model->extPropDefsObj()->clear();
    CKTBExtPropDefsStreamBuilder(u).loadFromDevice(device, model->extPropDefsObj());
    model->constDefsObj()->clear();
    CKTBConstDefsStreamBuilder(u).loadFromDevice(device, model->constDefsObj());
    return mode;
}

void CKTBModelStreamBuilder::saveSchema(QIODevice *device, CKTBModel *model)
{
    saveModelProperties(device, model);
    writeToStream(device, int(model->databaseCount()));
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    for (CKTBDatabase *database : model->databaseList())
        databases.saveSchema(device, database);
}

int CKTBModelStreamBuilder::loadSchema(QIODevice *device, CKTBModel *model, bool simpleDataIntf)
{
    checkModelDesign(model);
    // The model's former content goes before anything is read, so a damaged stream does not leave
    // the old model in place.
    model->clear();
    const int mode = loadModelProperties(device, model);
    // Five short strings, two long strings, a switch and three list counts at the least.
    const int32_t count = ktbReadRecordCount(device, unicode() ? 33 : 24);
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    for (int32_t i = 0; i < count; ++i) {
        CKTBDatabase *database = model->newDatabase(QString(), QString());
        // newDatabase gives no reference for the caller, unlike newTableOfKind, so one is taken
        // here for the guard to release. The database joins the model after its schema is read, as
        // a table joins its database.
        database->AddRef();
        Ref<CKTBDatabase> hold(database);
        databases.loadSchema(device, database, simpleDataIntf);
        model->addDatabase(database);
    }
    return mode;
}

void CKTBModelStreamBuilder::saveData(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks)
{
    // Holds the place of the check. saveToDevice overwrites these zeros for a file's stream, while
    // an image keeps them.
    writeToStream(device, qint64(0));
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    for (CKTBDatabase *database : model->databaseList())
        databases.saveData(device, database, saveCalcValues, useBlocks);
}

void CKTBModelStreamBuilder::readCheck(QIODevice *device)
{
    // Leaves the device just behind the eight bytes in all cases that return. Eight zeros mean
    // that no check was stored, and reading goes on without a comparison.
    const qint64 checkAt = device->pos();
    const QByteArray check = device->read(kCheckBytes);
    if (check.size() != kCheckBytes)
        damaged();
    if (check != QByteArray(kCheckBytes, '\0')) {
        // Only a file's stream carries the check; it holds the whole stream, read before any
        // record is.
        if (!m_wholeStream || check.mid(4) != QByteArray(kCheckMark, 4) || device->isSequential())
            damaged();
        // The sum runs from m_base, which loadFromDevice notes before the header, to the end of
        // the device, so bytes added behind the records change it too. A sequential device was
        // refused above because it cannot go back to the base.
        if (qFromLittleEndian<quint32>(check.constData()) != streamCrc(device, m_base, checkAt)) {
            device->seek(checkAt);
            ktbError(getKTBi18nStr(KTBModelStreamMsg::CheckMismatch), KTBCode::Unnumbered);
        }
    }
}

void CKTBModelStreamBuilder::loadData(QIODevice *device, CKTBModel *model, bool simpleDataIntf)
{
    checkModelLoading(model);
    readCheck(device);
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    // Hands the strictness on, so that a missing or misnamed table block counts as damage in a
    // file's stream and is passed over in an image.
    databases.setWholeStream(m_wholeStream);
    for (CKTBDatabase *database : model->databaseList())
        databases.loadData(device, database, simpleDataIntf);
    // Bytes left behind the last table's records were meant for a table.
    if (m_wholeStream && !device->atEnd())
        damaged();
}

// Parses no records: it writes the data section this model would give and compares it byte for
// byte with the stored one. saveCalcValues must therefore be the switch read from the stream's
// header.
void CKTBModelStreamBuilder::checkDataOfDesign(QIODevice *device, CKTBModel *model, bool saveCalcValues)
{
    checkModelDesign(model);
    readCheck(device);
    const qint64 from = device->pos();
    // The data of tables without records, as a writer writes them with blocks or without.
    qint64 firstDiffering = from;
    for (const bool useBlocks : {false, true}) {
        QByteArray bytes;
        QBuffer image(&bytes);
        image.open(QIODevice::WriteOnly);
        saveData(&image, model, saveCalcValues, useBlocks);
        // The check's bytes are left off, since readCheck has already dealt with the stored ones.
        const QByteArray expected = bytes.mid(kCheckBytes);
        if (!device->seek(from))
            damaged();
        const QByteArray stored = device->read(expected.size());
        if (stored == expected && (!m_wholeStream || device->atEnd()))
            return;
        int same = 0;
        while (same < stored.size() && stored.at(same) == expected.at(same))
            ++same;
        // Keeps the mismatch of the form that fitted further, and the device is left there for the
        // error. If the data starts at 100 and the forms agree for 12 and 30 bytes, the position
        // becomes 130.
        firstDiffering = qMax(firstDiffering, from + same);
    }
    device->seek(firstDiffering);
    damaged();
}

void CKTBModelStreamBuilder::saveToDevice(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks)
{
    if (!m_wholeStream) {
        writeStream(device, model, saveCalcValues, useBlocks, nullptr);
        return;
    }
    // A file's stream: written through its check, which is put in its place at the end.
    const qint64 base = device->pos();
    KTBCheckedWriter checked(device);
    qint64 checkAt = -1;
    {
        // The buffer has its own scope and is flushed inside it, because bytes still waiting there
        // would not have reached the CRC.
        KWriteBufferedStream out(&checked, 65536, false);
        writeStream(&out, model, saveCalcValues, useBlocks, &checkAt);
        if (!out.flush())
            throw KTBException(device->errorString(), KTBCode::Unnumbered);
    }
    if (checked.steppedBack() || checkAt < 0)
        return;
    const qint64 end = device->pos();
    char check[kCheckBytes];
    // A CRC of 0x12345678 is stored as 78 56 34 12, whatever the byte order of the machine,
    // followed by the mark.
    qToLittleEndian<quint32>(checked.crc(), check);
    memcpy(check + 4, kCheckMark, 4);
    // Written straight to the device and not through the checked writer: the CRC was taken with
    // zeros in this place, as streamCrc takes it. checkAt counts from the start of the stream, so
    // base 16 and checkAt 500 give 516. The last seek returns to the end, where a caller may write
    // on.
    if (!device->seek(base + checkAt) || device->write(check, kCheckBytes) != kCheckBytes || !device->seek(end))
        throw KTBException(device->errorString(), KTBCode::Unnumbered);
}

void CKTBModelStreamBuilder::writeStream(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks,
                                         qint64 *checkAt)
{
    writeShortStrToStream(device, QString::fromLatin1(kKTBModelFileMarker), false);
    writeToStream(device, StreamKind);
    writeShortStrToStream(device, QString::fromLatin1(kKTBFormatVersionText), false);
    writeToStream(device, char(m_unicode));
    writeToStream(device, char(saveCalcValues ? 1 : 0));
    writeShortStrToStream(device, QString::fromLatin1(SchemaMark), false);
    writeToStream(device, SectionVersion);
    saveSchema(device, model);
    writeShortStrToStream(device, QString::fromLatin1(DataMark), false);
    writeToStream(device, SectionVersion);
    // Must stay directly before saveData, whose first eight bytes are the check.
    if (checkAt)
        *checkAt = device->pos();
    saveData(device, model, saveCalcValues, useBlocks);
}

void CKTBModelStreamBuilder::loadFromDevice(QIODevice *device, CKTBModel *model, bool simpleDataIntf,
                                            int requestedMode, bool delayBuildParser)
{
    // Noted before the first read, since the check covers the header too.
    m_base = device->pos();
    bool calcValues = false;
    // The stream's own flag replaces the one the builder was made with and decides how all strings
    // of the schema section are read.
    m_unicode = readStreamHeader(device, &calcValues) ? 1 : 0;
    model->setMode(mDesign);
    const int stored = loadSchema(device, model, simpleDataIntf);
    // An image of a design model may end with its schemas; a file's stream is read whole, so
    // every road reads the same, checked stream.
    if (stored == mDesign && requestedMode != -1 && !m_wholeStream) {
        model->setMode(requestedMode);
        return;
    }
    if (stored < mLoading) {
        // A design model may hold a table that no other period can hold (one without fields, a
        // key or a value): its data must be that of tables without records, read as they are.
        try {
            // Covers stored modes of design and -1. If the model refuses the change, there are no
            // tables ready to take records, so the data section is compared with that of empty
            // tables instead.
            model->setMode(mLoading);
        } catch (const KVNException &) {
            checkSectionMark(device, DataMark);
            checkDataOfDesign(device, model, calcValues);
            model->setDelayBuildParser(delayBuildParser);
            model->setMode(requestedMode == -1 ? stored : requestedMode);
            return;
        }
    }
    model->setMode(mLoading);
    // Lives until the function returns, so the last setMode below still runs with the switches in
    // force.
    KTBLoadSwitches switches(model, stored == mOperating);
    checkSectionMark(device, DataMark);
    loadData(device, model, simpleDataIntf);
    // A model that was in no mode or in design holds no records: a stream that says so of
    // records it holds is damaged, and reading it in that mode would lose them.
    if (stored < mLoading && holdsRecords(model)) {
        device->seek(m_modeAt);
        ktbErrorFmt(getKTBi18nStr(KTBModelStreamMsg::ModeWithoutRecords), QString::number(stored),
                    KTBCode::Unnumbered);
    }
    // Set ahead of the last mode change so that the change already sees it. A requested mode of -1
    // stands for the stored one; any other value overrides it.
    model->setDelayBuildParser(delayBuildParser);
    model->setMode(requestedMode == -1 ? stored : requestedMode);
}

// Stops in front of the data mark: neither check nor records are read, so m_base is not needed.
// The model ends in the mode given, whatever mode was stored.
void CKTBModelStreamBuilder::loadSchemaOnly(QIODevice *device, CKTBModel *model, int mode)
{
    m_unicode = readStreamHeader(device) ? 1 : 0;
    model->setMode(mDesign);
    loadSchema(device, model, false);
    model->setMode(mode);
}

void CKTBModelStreamBuilder::saveFile(const QString &path, CKTBModel *model, bool saveCalcValues, bool useBlocks,
                                      bool encipher)
{
    const bool whole = m_wholeStream;
    m_wholeStream = true;
    // Puts the flag back on leaving, after an exception too, so that later saves with the same
    // builder to a plain device are not treated as files.
    struct Restore {
        bool &flag;
        bool was;
        ~Restore() { flag = was; }
    } restore{m_wholeStream, whole};
    saveFileAtomically(path, [&](QIODevice *file) {
        if (encipher) {
            // The stream is completed in memory first, because saveToDevice goes back to fill in
            // the check, and the finished image is then enciphered from its start.
            KBlockMemoryStream image;
            saveToDevice(&image, model, saveCalcValues, useBlocks);
            image.seek(0);
            packEncipheredStream(&image, file);
        } else {
            KWriteBufferedStream out(file, 4096, false);
            saveToDevice(&out, model, saveCalcValues, useBlocks);
            // Flushed inside the callback so that a failed write surfaces as an exception there,
            // with the path in its text, and not unnoticed when the buffer is destroyed.
            if (!out.flush())
                throw KTBException(file->errorString() + QStringLiteral("\r\n") + path, KTBCode::Unnumbered);
        }
    }, KSaveErrorCode::Unnumbered);
}

// ---- applying a design model to a running one ----

namespace {
// By the list itself: the model's name cache may lag behind design-period changes.
int databaseIndex(CKTBModel *model, const QString &name)
{
    const KInterfaceObjectList<CKTBDatabase *> &list = model->databaseList();
    for (int i = 0; i < list.count(); ++i)
        if (list[i]->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void reorderDatabases(CKTBModel *source, CKTBModel *target)
{
    for (int i = 0; i < source->databaseCount(); ++i) {
        // Looked up afresh at each step, because earlier moves shift positions. For source A, B, C
        // and target C, A, B, moving 1 to 0 gives A, C, B and moving 2 to 1 gives A, B, C.
        const int at = databaseIndex(target, source->databaseAt(i)->name());
        if (at >= 0 && at != i && i < target->databaseCount())
            target->move(at, i);
    }
}

int tableIndex(CKTBTables *tables, const QString &name)
{
    for (int i = 0; i < tables->count(); ++i)
        if (tables->tableAt(i)->name().compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Tables found on both sides by name, ignoring case, keep their object in the target and just take
// over the schema; the others are removed or built new through a stream. Both databases must be in
// design, since schemas change.
void mergeDatabase(CKTBDatabase *from, CKTBDatabase *to)
{
    CKTBTables *sourceTables = from->tableList();
    CKTBTables *targetTables = to->tableList();
    // Runs backwards, so removing a table does not shift the ones still to be visited.
    for (int i = targetTables->count() - 1; i >= 0; --i) {
        CKTBTable *table = targetTables->tableAt(i);
        if (tableIndex(sourceTables, table->name()) < 0)
            targetTables->remove(table);
    }
    KBlockMemoryStream stream;
    CKTBTableSchemaStreamBuilder schemas(true);
    for (CKTBTable *source : tablesOf(from)) {
        const int existing = tableIndex(targetTables, source->name());
        if (existing >= 0) {
            copyTableSchema(source, targetTables->tableAt(existing));
            continue;
        }
        Ref<CKTBTable> table(newTableOfKind(to, source->tableKind()));
        stream.reset();
        schemas.saveTableSchema(&stream, source);
        stream.seek(0);
        schemas.loadTableSchema(&stream, table.object, false);
        targetTables->add(table.object);
    }
    // Comes after the additions, when each source table has its counterpart. loadData looks for
    // blocks in table order, so equal order is what lets it find them all.
    for (int i = 0; i < sourceTables->count(); ++i) {
        const int at = tableIndex(targetTables, sourceTables->tableAt(i)->name());
        if (at >= 0 && at != i && i < targetTables->count())
            targetTables->move(at, i);
    }
    // The database's own definitions follow the design too.
    stream.reset();
    CKTBDatabaseStreamBuilder properties(true, false);
    properties.saveProperties(&stream, from);
    stream.seek(0);
    // loadProperties overwrites name and alias with the source's. The databases were matched
    // ignoring case, so the target's spelling and alias may differ; they are kept here and put
    // back after success and failure alike.
    const QString name = to->name();
    const QString alias = to->aliasName();
    to->setNameDirect(QString());
    to->setAliasNameDirect(QString());
    try {
        properties.loadProperties(&stream, to);
    } catch (...) {
        to->setNameDirect(name);
        to->setAliasNameDirect(alias);
        throw;
    }
    to->setNameDirect(name);
    to->setAliasNameDirect(alias);
}
} // namespace

// Steps the target down from operating through loading to design and discards its records on the
// way. Databases are then matched by name, and the records are filled from the source at the end.
void applyModelToRuntime(CKTBModel *source, CKTBModel *target)
{
    if (target->mode() == mOperating)
        target->setMode(mLoading);
    if (target->mode() == mLoading) {
        target->clearData();
        target->setMode(mDesign);
    }
    for (int i = target->databaseCount() - 1; i >= 0; --i) {
        CKTBDatabase *database = target->databaseAt(i);
        if (databaseIndex(source, database->name()) < 0)
            target->deleteByIndex(i);
    }
    KBlockMemoryStream stream;
    CKTBDatabaseStreamBuilder databases(true, false);
    for (CKTBDatabase *from : source->databaseList()) {
        const int at = databaseIndex(target, from->name());
        if (at >= 0) {
            mergeDatabase(from, target->databaseAt(at));
            continue;
        }
        CKTBDatabase *database = target->newDatabase(QString(), QString());
        database->AddRef();
        Ref<CKTBDatabase> hold(database);
        stream.reset();
        databases.saveSchema(&stream, from);
        stream.seek(0);
        databases.loadSchema(&stream, database, false);
        target->addDatabase(database);
    }
    // The record copy below pairs databases by index, so equal order is needed before it starts.
    reorderDatabases(source, target);
    target->setMode(mLoading);
    for (int i = 0; i < source->databaseCount() && i < target->databaseCount(); ++i) {
        stream.reset();
        databases.saveData(&stream, source->databaseAt(i), true, false);
        stream.seek(0);
        // The builder is not set to a whole stream here, so a target table without a block stays
        // empty instead of raising an error.
        databases.loadData(&stream, target->databaseAt(i), false);
    }
    target->setMode(mOperating);
}

// ---- command images ----

namespace {
void writeModelImage(QIODevice *device, CKTBModel *model)
{
    CKTBModelStreamBuilder(true, true).saveToDevice(device, model, true, false);
}

void readModelImage(QIODevice *device, CKTBModel *model)
{
    // Asks for loading mode whatever the image stores, so the records are in place but the model
    // is not yet operating.
    CKTBModelStreamBuilder(true, true).loadFromDevice(device, model, false, mLoading, false);
}

void writeDatabaseImage(QIODevice *device, CKTBDatabase *database)
{
    CKTBDatabaseStreamBuilder(true, false).saveToDevice(device, database, true);
}

CKTBDatabase *readDatabaseImage(QIODevice *device, CKTBModel *model)
{
    CKTBDatabase *database = model->newDatabase(QString(), QString());
    // This reference passes to the caller on success, so a scope guard would not do; it is
    // released by hand only when loading fails. The database is not added to the model here and
    // comes back in loading mode.
    database->AddRef();
    try {
        CKTBDatabaseStreamBuilder(true, false).loadFromDevice(device, database, false);
    } catch (...) {
        database->Release();
        throw;
    }
    return database;
}

// The callback names the target first and applyModelToRuntime the source, so the arguments change
// places.
void assignModelImage(CKTBModel *target, CKTBModel *source) { applyModelToRuntime(source, target); }
} // namespace

void ktbInstallImageStreams()
{
    // Runs before the current set is fetched, so that the copy changed below carries the table
    // entries along when it is stored back whole.
    ktbInstallTableImageStreams();
    KTBImageStreams streams = ktbImageStreams();
    streams.writeModel = &writeModelImage;
    streams.readModel = &readModelImage;
    streams.assignModel = &assignModelImage;
    streams.writeDatabase = &writeDatabaseImage;
    streams.readDatabase = &readDatabaseImage;
    ktbSetImageStreams(streams);
}
