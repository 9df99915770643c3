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
#include <QFile>
#include <memory>
#include <vector>

namespace {
const char *const SchemaMark = "_SCHEMA_";
const char *const DataMark = "_DATA_";
constexpr int SectionVersion = 1;
constexpr int StreamKind = 1;

// Holds one reference for the scope.
template <class T> struct Ref {
    T *object;
    explicit Ref(T *o) : object(o) {}
    ~Ref()
    {
        if (object)
            object->Release();
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
};

[[noreturn]] void damaged() { ktbError(getKTBi18nStr(KTBModelStreamMsg::Damaged), KTBCode::Unnumbered); }

quint8 readByte(QIODevice *device) { return ktbReadRecordByte(device); }
int32_t readInt(QIODevice *device) { return ktbReadRecordInt(device); }

// The 8-bit short string of a mark, exactly as every writer writes it, and its section version.
void checkSectionMark(QIODevice *device, const char *mark)
{
    const QByteArray expected(mark);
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
    const quint8 value = readByte(device);
    if (value > 1)
        damaged();
    return value != 0;
}

// Bytes every writer leaves 0.
void skipZeros(QIODevice *device, int count)
{
    const QByteArray bytes = device->read(count);
    if (bytes.size() != count || bytes.count('\0') != count)
        damaged();
}

// The header up to the schema section: marker, kind, version text, the text flag (answered) and
// the calculated-values switch, the schema mark.
bool readStreamHeader(QIODevice *device)
{
    ktbCheckModelMarker(device);
    if (readInt(device) != StreamKind)
        damaged();
    checkVersionText(device);
    const bool unicode = readSwitch(device);
    readSwitch(device);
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

void checkDatabaseMode(CKTBDatabase *database, int mode)
{
    if (database->mode() == mode)
        return;
    if (mode == mDesign)
        ktbError(getKTBi18nStr(KTBMsg::DesignPeriodOnly), KTBCode::DesignPeriodOnly);
    ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
}

std::vector<CKTBTable *> tablesOf(CKTBDatabase *database)
{
    std::vector<CKTBTable *> tables;
    CKTBTables *list = database->tableList();
    for (int i = 0; i < list->count(); ++i)
        tables.push_back(list->tableAt(i));
    return tables;
}

// A table of the stored kind, made by the collection, one reference for the caller.
CKTBTable *newTableOfKind(CKTBDatabase *database, int kind)
{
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
    if (device->read(&length, 1) == 1 && quint8(length) == marker.size())
        text = device->read(marker.size());
    if (text.size() != marker.size() || text.compare(marker, Qt::CaseInsensitive) != 0)
        ktbError(getKTBi18nStr(KTBModelStreamMsg::InvalidFile), KTBCode::Unnumbered);
}

KTBLoadSwitches::KTBLoadSwitches(CKTBModel *model, bool storedOperating) : m_model(model)
{
    m_model->context()->setSkipFieldRefresh(storedOperating);
    m_model->context()->setSuspendDeferredRules(storedOperating);
}

KTBLoadSwitches::~KTBLoadSwitches()
{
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
    database->constDefList()->clear();
    CKTBConstDefsStreamBuilder(u).loadFromDevice(device, database->constDefList());
}

void CKTBDatabaseStreamBuilder::saveSchema(QIODevice *device, CKTBDatabase *database)
{
    saveProperties(device, database);
    const std::vector<CKTBTable *> tables = tablesOf(database);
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
        database->tableList()->add(table.object);
    }
}

void CKTBDatabaseStreamBuilder::saveData(QIODevice *device, CKTBDatabase *database, bool saveCalcValues,
                                         bool useBlocks)
{
    CKTBTableStreamBuilder tableBuilder(unicode());
    for (CKTBTable *table : tablesOf(database)) {
        writeToStream(device, char(m_unicode));
        writeShortStrToStream(device, table->name(), unicode());
        writeToStream(device, char(useBlocks ? 1 : 0));
        if (!useBlocks) {
            tableBuilder.saveRecords(device, table, saveCalcValues);
        } else if (chunkRecords() && table->tableKind() != tkPropTable) {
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
    database->setMode(mLoading);
    loadData(device, database, simpleDataIntf);
}

// ---- model ----

void CKTBModelStreamBuilder::saveModelProperties(QIODevice *device, CKTBModel *model)
{
    const bool u = unicode();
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
    const int mode = readInt(device);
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
    model->clear();
    const int mode = loadModelProperties(device, model);
    // Five short strings, two long strings, a switch and three list counts at the least.
    const int32_t count = ktbReadRecordCount(device, unicode() ? 33 : 24);
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    for (int32_t i = 0; i < count; ++i) {
        CKTBDatabase *database = model->newDatabase(QString(), QString());
        database->AddRef();
        Ref<CKTBDatabase> hold(database);
        databases.loadSchema(device, database, simpleDataIntf);
        model->addDatabase(database);
    }
    return mode;
}

void CKTBModelStreamBuilder::saveData(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks)
{
    writeToStream(device, qint64(0));
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    for (CKTBDatabase *database : model->databaseList())
        databases.saveData(device, database, saveCalcValues, useBlocks);
}

void CKTBModelStreamBuilder::loadData(QIODevice *device, CKTBModel *model, bool simpleDataIntf)
{
    checkModelLoading(model);
    skipZeros(device, 8);
    CKTBDatabaseStreamBuilder databases = databaseBuilder();
    databases.setWholeStream(m_wholeStream);
    for (CKTBDatabase *database : model->databaseList())
        databases.loadData(device, database, simpleDataIntf);
    // Bytes left behind the last table's records were meant for a table.
    if (m_wholeStream && !device->atEnd())
        damaged();
}

void CKTBModelStreamBuilder::saveToDevice(QIODevice *device, CKTBModel *model, bool saveCalcValues, bool useBlocks)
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
    saveData(device, model, saveCalcValues, useBlocks);
}

void CKTBModelStreamBuilder::loadFromDevice(QIODevice *device, CKTBModel *model, bool simpleDataIntf,
                                            int requestedMode, bool delayBuildParser)
{
    m_unicode = readStreamHeader(device) ? 1 : 0;
    model->setMode(mDesign);
    const int stored = loadSchema(device, model, simpleDataIntf);
    if (stored == mDesign && requestedMode != -1) {
        model->setMode(requestedMode);
        return;
    }
    model->setMode(mLoading);
    KTBLoadSwitches switches(model, stored == mOperating);
    checkSectionMark(device, DataMark);
    loadData(device, model, simpleDataIntf);
    model->setDelayBuildParser(delayBuildParser);
    model->setMode(requestedMode == -1 ? stored : requestedMode);
}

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
    saveFileAtomically(path, [&](QIODevice *file) {
        if (encipher) {
            KBlockMemoryStream image;
            saveToDevice(&image, model, saveCalcValues, useBlocks);
            image.seek(0);
            packEncipheredStream(&image, file);
        } else {
            KWriteBufferedStream out(file, 4096, false);
            saveToDevice(&out, model, saveCalcValues, useBlocks);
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

void mergeDatabase(CKTBDatabase *from, CKTBDatabase *to)
{
    CKTBTables *sourceTables = from->tableList();
    CKTBTables *targetTables = to->tableList();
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
    reorderDatabases(source, target);
    target->setMode(mLoading);
    for (int i = 0; i < source->databaseCount() && i < target->databaseCount(); ++i) {
        stream.reset();
        databases.saveData(&stream, source->databaseAt(i), true, false);
        stream.seek(0);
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
    CKTBModelStreamBuilder(true, true).loadFromDevice(device, model, false, mLoading, false);
}

void writeDatabaseImage(QIODevice *device, CKTBDatabase *database)
{
    CKTBDatabaseStreamBuilder(true, false).saveToDevice(device, database, true);
}

CKTBDatabase *readDatabaseImage(QIODevice *device, CKTBModel *model)
{
    CKTBDatabase *database = model->newDatabase(QString(), QString());
    database->AddRef();
    try {
        CKTBDatabaseStreamBuilder(true, false).loadFromDevice(device, database, false);
    } catch (...) {
        database->Release();
        throw;
    }
    return database;
}

void assignModelImage(CKTBModel *target, CKTBModel *source) { applyModelToRuntime(source, target); }
} // namespace

void ktbInstallImageStreams()
{
    ktbInstallTableImageStreams();
    KTBImageStreams streams = ktbImageStreams();
    streams.writeModel = &writeModelImage;
    streams.readModel = &readModelImage;
    streams.assignModel = &assignModelImage;
    streams.writeDatabase = &writeDatabaseImage;
    streams.readDatabase = &readDatabaseImage;
    ktbSetImageStreams(streams);
}
