#include "ktbmodelcommands.h"
#include "kbinaryio.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kzlibdevice.h"
#include "ktbdatabase.h"
#include "ktbmessages.h"
#include "ktbmodel.h"
#include "ktbrecordcommands.h"
#include "ktbtable.h"
#include "ktbtables.h"
#include <QBuffer>
#include <QStringList>
#include <algorithm>
#include <memory>

namespace {
constexpr const char *StreamInvalid = "Command stream is invalid: %s";
constexpr const char *NotInstalled = "The %s streams of the model commands are not installed";

KTBImageStreams g_streams;

[[noreturn]] void streamError(const char *detail)
{
    ktbErrorFmt(getKTBi18nStr(StreamInvalid), QString::fromLatin1(detail), KTBCode::Unnumbered);
}

[[noreturn]] void notInstalled(const char *what)
{
    ktbErrorFmt(getKTBi18nStr(NotInstalled), QString::fromLatin1(what), KTBCode::Unnumbered);
}

template <class F> F need(F f, const char *operation)
{
    if (!f)
        notInstalled(operation);
    return f;
}

qint64 bytesLeft(QIODevice *device) { return device->size() - device->pos(); }

int32_t readInt(QIODevice *device)
{
    int value = 0;
    if (readFromStream(device, value) != 4)
        streamError("it ends before a number");
    return value;
}

void writeCompressed(QIODevice *device, KBlockMemoryStream *image)
{
    image->seek(0);
    std::unique_ptr<QIODevice> packed(compressStream(image, true));
    packed->seek(0);
    const QByteArray bytes = packed->readAll();
    writeToStream(device, int(bytes.size()));
    device->write(bytes);
    image->seek(0);
}

void readCompressed(QIODevice *device, KBlockMemoryStream *image)
{
    const int32_t size = readInt(device);
    if (size < 0 || size > bytesLeft(device))
        streamError("an image size exceeds the data");
    QByteArray bytes = device->read(size);
    image->reset();
    image->clearData();
    if (size > 0) {
        QBuffer packed(&bytes);
        packed.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> plain(uncompressStream(&packed));
        plain->seek(0);
        image->write(plain->readAll());
    }
    image->seek(0);
}

// Databases added back without a known place go to the end.
constexpr int32_t NoPosition = -1;
} // namespace

void ktbSetImageStreams(const KTBImageStreams &streams) { g_streams = streams; }
const KTBImageStreams &ktbImageStreams() { return g_streams; }

// ---- model commands ----------------------------------------------------------------------------

CKTBModelCommand::CKTBModelCommand(CKTBModel *model)
    : CKTBCommand(model), m_beforeImage(new KBlockMemoryStream(QIODevice::ReadWrite)),
      m_afterImage(new KBlockMemoryStream(QIODevice::ReadWrite))
{
}

CKTBModelCommand::~CKTBModelCommand()
{
    delete m_beforeImage;
    delete m_afterImage;
}

void CKTBModelCommand::applyImage(KBlockMemoryStream *) {}

void CKTBModelCommand::setBeforeImage(KBlockMemoryStream *image)
{
    if (image == m_beforeImage)
        return;
    delete m_beforeImage;
    m_beforeImage = image ? image : new KBlockMemoryStream(QIODevice::ReadWrite);
}

void CKTBModelCommand::storeBeforeImage()
{
    m_beforeImage->reset();
    m_beforeImage->clearData();
    need(g_streams.writeModel, "model image")(m_beforeImage, model());
    m_beforeImage->seek(0);
}

void CKTBModelCommand::storeAfterImage()
{
    m_afterImage->reset();
    m_afterImage->clearData();
    need(g_streams.writeModel, "model image")(m_afterImage, model());
    m_afterImage->seek(0);
}

void CKTBModelCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    writeCompressed(device, m_beforeImage);
    writeCompressed(device, m_afterImage);
}

void CKTBModelCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    readCompressed(device, m_beforeImage);
    readCompressed(device, m_afterImage);
}

void CKTBModelToRuntimeCommand::applyImage(KBlockMemoryStream *image)
{
    auto readModel = need(g_streams.readModel, "model image");
    auto assignModel = need(g_streams.assignModel, "model assignment");
    CKTBModel *scratch = createModel(false, model()->engineObj());
    try {
        scratch->setMode(0);
        image->seek(0);
        readModel(image, scratch);
        assignModel(model(), scratch);
    } catch (...) {
        image->seek(0);
        scratch->Release();
        throw;
    }
    image->seek(0);
    scratch->Release();
}

QString CKTBModelToRuntimeCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo switching model to running status"));
}

QString CKTBModelToRuntimeCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo switching model to running status"));
}

QString CKTBModelClearCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo clearing model"));
}

QString CKTBModelClearCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo clearing model"));
}

// ---- database commands --------------------------------------------------------------------------

CKTBBindDatabaseCommand::CKTBBindDatabaseCommand(CKTBModel *model)
    : CKTBCommand(model), m_image(new KBlockMemoryStream(QIODevice::ReadWrite))
{
}

CKTBBindDatabaseCommand::~CKTBBindDatabaseCommand() { delete m_image; }

// The image holds the count and the databases; the databases' positions follow them, so an
// undone removal puts each back where it stood.
void CKTBBindDatabaseCommand::storeDatabases(const std::vector<CKTBDatabase *> &databases)
{
    auto writeDatabase = need(g_streams.writeDatabase, "database image");
    m_image->reset();
    m_image->clearData();
    writeToStream(m_image, int(databases.size()));
    bool anyRecords = false;
    for (CKTBDatabase *database : databases) {
        writeDatabase(m_image, database);
        anyRecords = anyRecords || database->logCommandFlag();
    }
    for (CKTBDatabase *database : databases)
        writeToStream(m_image, int(model()->indexOf(static_cast<IKTBDatabase *>(database))));
    m_image->seek(0);
    if (!anyRecords)
        setTransient(true);
}

void CKTBBindDatabaseCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    writeCompressed(device, m_image);
}

void CKTBBindDatabaseCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    readCompressed(device, m_image);
}

void CKTBBindDatabaseCommand::addBack()
{
    auto readDatabase = need(g_streams.readDatabase, "database image");
    m_image->seek(0);
    const int32_t count = readInt(m_image);
    if (count < 0 || count > bytesLeft(m_image))
        streamError("a database count exceeds the data");
    std::vector<CKTBDatabase *> read;
    auto releaseAll = [&read]() {
        for (CKTBDatabase *database : read)
            database->Release();
    };
    try {
        for (int i = 0; i < count; ++i)
            read.push_back(readDatabase(m_image, model()));
        std::vector<int32_t> positions(size_t(count), NoPosition);
        if (bytesLeft(m_image) >= qint64(count) * 4)
            for (int i = 0; i < count; ++i)
                positions[size_t(i)] = readInt(m_image);
        for (CKTBDatabase *database : read)
            model()->add(static_cast<IKTBDatabase *>(database));
        // The model appends; each goes back to its old place, lowest place first.
        std::vector<int> order(static_cast<size_t>(count), 0);
        for (int i = 0; i < count; ++i)
            order[size_t(i)] = i;
        std::sort(order.begin(), order.end(), [&](int a, int b) { return positions[size_t(a)] < positions[size_t(b)]; });
        for (int i : order) {
            const int32_t to = positions[size_t(i)];
            const int32_t from = model()->indexOf(static_cast<IKTBDatabase *>(read[size_t(i)]));
            if (to >= 0 && to < model()->databaseCount() && from >= 0 && from != to)
                model()->move(from, to);
        }
    } catch (...) {
        m_image->seek(0);
        releaseAll();
        throw;
    }
    m_image->seek(0);
    releaseAll();
}

void CKTBBindDatabaseCommand::removeStored()
{
    auto readDatabase = need(g_streams.readDatabase, "database image");
    m_image->seek(0);
    const int32_t count = readInt(m_image);
    if (count < 0 || count > bytesLeft(m_image))
        streamError("a database count exceeds the data");
    QStringList names;
    try {
        for (int i = 0; i < count; ++i) {
            CKTBDatabase *database = readDatabase(m_image, model());
            names << database->name();
            database->Release();
        }
    } catch (...) {
        m_image->seek(0);
        throw;
    }
    m_image->seek(0);
    for (const QString &name : names)
        model()->deleteByName(name);
}

QString CKTBAddDatabaseCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo adding database"));
}
QString CKTBAddDatabaseCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo adding database"));
}
QString CKTBRemoveDatabaseCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo deleting database"));
}
QString CKTBRemoveDatabaseCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo deleting database"));
}
QString CKTBMoveDatabaseCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo moving database"));
}
QString CKTBMoveDatabaseCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo moving database"));
}

void CKTBMoveDatabaseCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    writeToStream(device, int(m_fromIndex));
    writeToStream(device, int(m_toIndex));
}

void CKTBMoveDatabaseCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    const int32_t from = readInt(device);
    const int32_t to = readInt(device);
    setIndexes(from, to);
}

void CKTBMoveDatabaseCommand::doUndo() { model()->move(m_toIndex, m_fromIndex); }
void CKTBMoveDatabaseCommand::doRedo() { model()->move(m_fromIndex, m_toIndex); }

// ---- table commands ----------------------------------------------------------------------------

void CKTBDatabaseCommand::saveToDevice(QIODevice *device)
{
    CKTBCommand::saveToDevice(device);
    ktbWriteCommandShortText(device, m_databaseName);
}

void CKTBDatabaseCommand::loadFromDevice(QIODevice *device)
{
    CKTBCommand::loadFromDevice(device);
    m_databaseName = ktbReadCommandShortText(device);
}

int32_t CKTBDatabaseCommand::streamSize() { return CKTBCommand::streamSize() + shortTextSize(m_databaseName); }

CKTBDatabase *CKTBDatabaseCommand::database() const
{
    CKTBDatabase *db = model()->findDatabase(m_databaseName);
    if (!db)
        ktbModelErrorFmt(getKTBi18nStr(KTBModelMsg::DatabaseNotExist), m_databaseName, model()->modelIntf(),
                         KTBModelCode::DatabaseNotExist);
    return db;
}

CKTBBindTableCommand::CKTBBindTableCommand(CKTBModel *model)
    : CKTBDatabaseCommand(model), m_image(new KBlockMemoryStream(QIODevice::ReadWrite))
{
}

CKTBBindTableCommand::~CKTBBindTableCommand() { delete m_image; }

int32_t CKTBBindTableCommand::streamSize() { return CKTBDatabaseCommand::streamSize() + int32_t(m_image->size()); }

void CKTBBindTableCommand::storeTables(const QList<CKTBTable *> &tables)
{
    auto writeTable = need(g_streams.writeTable, "table image");
    m_image->reset();
    m_image->clearData();
    writeToStream(m_image, int(tables.size()));
    bool anyRecords = false;
    for (CKTBTable *table : tables) {
        writeToStream(m_image, char(table->tableKind()));
        writeTable(m_image, table);
        anyRecords = anyRecords || table->commandEnabled();
    }
    m_image->seek(0);
    if (!anyRecords)
        setTransient(true);
}

void CKTBBindTableCommand::storeTable(CKTBTable *table) { storeTables(QList<CKTBTable *>() << table); }

void CKTBBindTableCommand::saveToDevice(QIODevice *device)
{
    CKTBDatabaseCommand::saveToDevice(device);
    writeCompressed(device, m_image);
}

void CKTBBindTableCommand::loadFromDevice(QIODevice *device)
{
    CKTBDatabaseCommand::loadFromDevice(device);
    readCompressed(device, m_image);
}

void CKTBBindTableCommand::addBack()
{
    auto readTable = need(g_streams.readTable, "table image");
    CKTBDatabase *db = database();
    m_image->seek(0);
    const int32_t count = readInt(m_image);
    if (count < 0 || count > bytesLeft(m_image))
        streamError("a table count exceeds the data");
    QList<CKTBTable *> tables;
    try {
        for (int i = 0; i < count; ++i) {
            char kind = 0;
            if (readFromStream(m_image, kind) != 1)
                streamError("it ends before a table kind");
            CKTBTable *table = db->tableList()->newTable(kind);
            tables << table;
            readTable(m_image, table);
        }
        db->tableList()->addList(tables);
    } catch (...) {
        m_image->seek(0);
        for (CKTBTable *table : tables)
            table->Release();
        throw;
    }
    m_image->seek(0);
    for (CKTBTable *table : tables)
        table->Release();
}

void CKTBBindTableCommand::removeStored()
{
    auto readTable = need(g_streams.readTable, "table image");
    CKTBDatabase *db = database();
    m_image->seek(0);
    const int32_t count = readInt(m_image);
    if (count < 0 || count > bytesLeft(m_image))
        streamError("a table count exceeds the data");
    QStringList names;
    try {
        for (int i = 0; i < count; ++i) {
            char kind = 0;
            if (readFromStream(m_image, kind) != 1)
                streamError("it ends before a table kind");
            CKTBTable *table = db->tableList()->newTable(kind);
            try {
                readTable(m_image, table);
            } catch (...) {
                table->Release();
                throw;
            }
            names << CKTBTables::fullNameOf(table);
            table->Release();
        }
    } catch (...) {
        m_image->seek(0);
        throw;
    }
    m_image->seek(0);
    db->tableList()->removeByNames(names);
}

QString CKTBAddTableCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo adding a table"));
}
QString CKTBAddTableCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo adding a table"));
}
QString CKTBRemoveTableCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo deleting a table"));
}
QString CKTBRemoveTableCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo deleting a table"));
}
QString CKTBMoveTableCommand::undoText()
{
    return storedUndoTextOr(QStringLiteral("Undo moving a table"));
}
QString CKTBMoveTableCommand::redoText()
{
    return storedRedoTextOr(QStringLiteral("Redo moving a table"));
}

void CKTBMoveTableCommand::saveToDevice(QIODevice *device)
{
    CKTBDatabaseCommand::saveToDevice(device);
    writeToStream(device, int(m_fromIndex));
    writeToStream(device, int(m_toIndex));
}

void CKTBMoveTableCommand::loadFromDevice(QIODevice *device)
{
    CKTBDatabaseCommand::loadFromDevice(device);
    const int32_t from = readInt(device);
    const int32_t to = readInt(device);
    setIndexes(from, to);
}

void CKTBMoveTableCommand::doUndo() { database()->tableList()->move(m_toIndex, m_fromIndex); }
void CKTBMoveTableCommand::doRedo() { database()->tableList()->move(m_fromIndex, m_toIndex); }
