#include "ktbrecordstreams.h"
#include "kbinaryio.h"
#include "kconvert.h"
#include "ki18n.h"
#include "kmemorystream.h"
#include "kzlibdevice.h"
#include "ktbdefinitionlists.h"
#include "ktbextprops.h"
#include "ktbfieldschema.h"
#include "ktbfieldstreams.h"
#include "ktbfileforms.h"
#include "ktbmessages.h"
#include "ktbmodelcommands.h"
#include "ktbmodelenums.h"
#include "ktbrecord.h"
#include "ktbrecordinput.h"
#include "ktbschemarecords.h"
#include "ktbtable.h"
#include "ktbtableschema.h"
#include <QBuffer>
#include <QIODevice>
#include <functional>
#include <memory>
#include <optional>

namespace {
[[noreturn]] void streamReadError(CKTBTable *table)
{
    ktbError(format(QString::fromUtf8(KTBMsg::TableStreamReadError), table->fullName(), QStringLiteral("%s")),
             KTBCode::Unnumbered);
}

void checkLoading(CKTBTable *table)
{
    if (table->mode() != CKTBTable::mdLoading)
        ktbError(getKTBi18nStr(KTBMsg::LoadingPeriodOnly), KTBCode::LoadingPeriodOnly);
}

// Reads count bytes that the device must hold.
QByteArray readExactly(QIODevice *device, qint64 count, CKTBTable *table)
{
    if (count < 0 || (!device->isSequential() && count > device->size() - device->pos()) || count > INT_MAX - 1)
        streamReadError(table);
    QByteArray bytes = device->read(count);
    if (bytes.size() != count)
        streamReadError(table);
    return bytes;
}

} // namespace

void CKTBTableStreamBuilder::saveRecords(QIODevice *device, CKTBTable *table, bool saveCalcValues)
{
    table->saveRecordsToStream(device, saveCalcValues, unicode());
}

KTBFieldMap CKTBTableStreamBuilder::buildFieldMap(CKTBTable *table, bool simpleDataIntf)
{
    KTBFieldMap map;
    CKTBFieldSchemas *fields = table->schema()->fieldSchemaList();
    const int count = fields->count();
    map.indexes.reserve(count);
    map.kinds.reserve(count);
    for (int i = 0; i < count; ++i) {
        CKTBFieldSchema *fs = fields->fieldAt(i);
        int kind = fs->fieldKind();
        if (simpleDataIntf) {
            CKVNExtPropDefs *props = fs->extPropDefsObject();
            if (props->find(QStringLiteral("_IsExtField")))
                continue;
            if (CKVNExtPropDef *origin = props->find(QStringLiteral("_OriginFieldKind"))) {
                bool ok = false;
                const int stored = origin->value().trimmed().toInt(&ok);
                if (ok && stored >= fkPrimaryKey && stored <= fkNestedTable)
                    kind = stored;
            }
        }
        map.indexes.append(i);
        map.kinds.append(kind);
    }
    return map;
}

void CKTBTableStreamBuilder::loadRecordStream(QIODevice *device, CKTBTable *table, bool simpleDataIntf)
{
    if (!simpleDataIntf) {
        table->loadRecordsFromStream(device, false);
        return;
    }
    // The table's own reader knows only its schema's kinds; the simple data form needs the
    // stored kinds of the field map.
    checkLoading(table);
    table->clear();
    const qint64 size = device->size();
    int32_t head = 0;
    if (readIntFromStream(device, head) != 4)
        streamReadError(table);
    bool textFlag = false;
    qint64 end = size;
    qint64 expected = -1;
    if (head == -1) {
        const QByteArray rest = readExactly(device, 12, table);
        int32_t count;
        memcpy(&count, rest.constData() + 8, 4);
        if (count < 0)
            streamReadError(table);
        expected = count;
        textFlag = true;
    } else {
        if (head < 0 || device->pos() + head > size)
            streamReadError(table);
        end = device->pos() + head;
    }
    const bool withComputed = readExactly(device, 1, table).at(0) != 0;
    const KTBFieldMap map = buildFieldMap(table, true);
    qint64 read = 0;
    {
        CKTBRecordInput in(device, table);
        while (in.pos() < end && (expected < 0 || read < expected)) {
            table->readRecordFromInput(in, withComputed, true, map.indexes, map.kinds, textFlag);
            if (in.pos() > end)
                streamReadError(table);
            ++read;
        }
    }
    if (expected >= 0 && read < expected)
        streamReadError(table);
    table->supplyPropertyRecord();
}

void CKTBTableStreamBuilder::loadRecords(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf)
{
    checkLoading(table);
    if (version == -1 || version > ktbFormatVersions().v2_1_0) {
        loadRecordStream(device, table, simpleDataIntf);
        return;
    }
    // Data of "2.1.0" and older are field images, their strings in the 8-bit form.
    CKTBFieldStreamBuilder(false).loadOldRecords(device, table, version, simpleDataIntf);
}

void CKTBTableStreamBuilder::saveToDevice(QIODevice *device, CKTBTable *table, bool saveCalcValues)
{
    writeToStream(device, char(m_unicode));
    CKTBTableSchemaStreamBuilder(unicode()).saveTableSchema(device, table);
    saveRecords(device, table, saveCalcValues);
}

void CKTBTableStreamBuilder::loadFromDevice(QIODevice *device, CKTBTable *table, int32_t version, bool simpleDataIntf)
{
    char flag = 0;
    if (device->read(&flag, 1) != 1)
        streamReadError(table);
    m_unicode = flag ? 1 : 0;
    table->setMode(CKTBTable::mdDesign);
    CKTBTableSchemaStreamBuilder(unicode()).loadTableSchema(device, table, simpleDataIntf);
    table->setMode(CKTBTable::mdLoading);
    loadRecords(device, table, version, simpleDataIntf);
}

namespace {
void writeTableImage(QIODevice *device, CKTBTable *table)
{
    CKTBTableStreamBuilder(true).saveToDevice(device, table, true);
}

void readTableImage(QIODevice *device, CKTBTable *table)
{
    CKTBTableStreamBuilder(true).loadFromDevice(device, table, -1, false);
}
} // namespace

void ktbInstallTableImageStreams()
{
    KTBImageStreams streams = ktbImageStreams();
    streams.writeTable = &writeTableImage;
    streams.readTable = &readTableImage;
    ktbSetImageStreams(streams);
}

// ---- record blocks ----

void CKTBRecordBlocks::saveRecordChunks(QIODevice *device, CKTBTable *table, bool saveCalcValues, bool unicode)
{
    // A file's stream is written front to back, through its check, and the total of the packed
    // chunks comes before them: the chunks are packed once to learn it and again to write them,
    // one chunk held at a time rather than the whole packed table (packing the same bytes gives
    // the same bytes).
    const int count = table->recordCount();
    const auto eachChunk = [&](const std::function<void(QIODevice *, qint64)> &use) {
        KBlockMemoryStream chunk;
        for (int i = 0; i < count; ++i) {
            table->recordAt(i)->saveToDevice(&chunk, saveCalcValues, unicode);
            if (chunk.size() >= ChunkBytes || i == count - 1) {
                chunk.seek(0);
                std::unique_ptr<QIODevice> packed(compressStream(&chunk));
                chunk.reset();
                use(packed.get(), packed->size());
            }
        }
    };
    qint64 total = 0;
    eachChunk([&](QIODevice *, qint64 length) { total += length; });
    writeToStream(device, total);
    qint64 written = 0;
    eachChunk([&](QIODevice *packed, qint64 length) {
        writeIntToStream(device, int(length));
        packed->seek(0);
        copyStreamData(device, packed, length);
        written += length;
    });
    if (written != total)
        streamReadError(table);
}

void CKTBRecordBlocks::loadRecordChunks(QIODevice *device, CKTBTable *table, bool simpleDataIntf, bool unicode)
{
    checkLoading(table);
    table->clear();
    const KTBFieldMap map = CKTBTableStreamBuilder::buildFieldMap(table, simpleDataIntf);
    qint64 total = 0;
    if (readFromStream(device, total) != 8 || total < 0 ||
        (!device->isSequential() && total > device->size() - device->pos()))
        streamReadError(table);
    // The records of a table without nested tables are laid out as its first one is: the schema
    // stays as it is while they are read.
    CKTBTableSchema *schema = table->schema();
    bool nested = false;
    for (int i = 0; i < schema->fieldCount() && !nested; ++i)
        nested = schema->fieldSchemaAt(i)->fieldKind() == fkNestedTable;
    std::optional<CKTBRecordLayoutScope> layout;
    if (!nested)
        layout.emplace(schema);
    qint64 done = 0;
    while (done < total) {
        int32_t length = 0;
        if (readIntFromStream(device, length) != 4 || length < 0 || length > total - done)
            streamReadError(table);
        QByteArray packed = readExactly(device, length, table);
        done += length;
        QBuffer packedDevice(&packed);
        packedDevice.open(QIODevice::ReadOnly);
        std::unique_ptr<QIODevice> plain(uncompressStream(&packedDevice));
        const qint64 end = plain->size();
        CKTBRecordInput in(plain.get(), table);
        while (in.pos() < end) {
            table->readRecordFromInput(in, true, simpleDataIntf, map.indexes, map.kinds, unicode);
            if (in.pos() > end)
                streamReadError(table);
        }
    }
    table->supplyPropertyRecord();
}

void CKTBRecordBlocks::saveRecordBlock(QIODevice *device, CKTBTable *table, CKTBTableStreamBuilder *tableBuilder,
                                       bool saveCalcValues)
{
    KBlockMemoryStream image;
    tableBuilder->saveRecords(&image, table, saveCalcValues);
    image.seek(0);
    std::unique_ptr<QIODevice> packed(compressStream(&image));
    const qint64 length = packed->size();
    writeToStream(device, length);
    packed->seek(0);
    copyStreamData(device, packed.get(), length);
}

void CKTBRecordBlocks::loadRecordBlock(QIODevice *device, CKTBTable *table, CKTBTableStreamBuilder *tableBuilder,
                                       bool simpleDataIntf)
{
    checkLoading(table);
    qint64 length = 0;
    if (readFromStream(device, length) != 8)
        streamReadError(table);
    QByteArray packed = readExactly(device, length, table);
    QBuffer packedDevice(&packed);
    packedDevice.open(QIODevice::ReadOnly);
    std::unique_ptr<QIODevice> plain(uncompressStream(&packedDevice));
    tableBuilder->loadRecords(plain.get(), table, -1, simpleDataIntf);
}
