#pragma once
// Every form a model is saved in and every road that reads a model file back, for the round-trip
// tables of the persistence tests.
#include "kcomstream.h"
#include "ktbengineinterfaces.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktbmodelstreams2.h"
#include "ktbxmldocreader.h"
#include "kvnexception.h"
#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ktbtest {

// What a form is read as; a road reads some of them.
enum SaveKind { SaveText = 1, SaveJson = 2, SaveBinary1 = 4, SaveBinary2 = 8 };

// How a form holds the records: as lines of value texts in an XML document, as lines in a JSON
// document, as UTF-16 record streams, or as record streams of the 8-bit code page.
enum RecordForm { XmlLines, JsonLines, Utf16Streams, AnsiStreams };

struct SaveForm {
    const char *what;
    SaveKind kind;
    RecordForm records;
    std::function<void(CKTBModel *, const QString &)> save;
    // The file name of the form's file in a folder.
    QString fileName() const { return QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('_')); }
};

struct LoadRoad {
    const char *what;
    int reads; // SaveKind bits
    std::function<void(CKTBModel *, const QString &)> load;
    bool schemasOnly = false; // the road reads the schemas and no records
};

// Runs a save or load over a component-object stream on bytes in memory.
template <class Use> void overStream(QByteArray &bytes, Use use)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    KIStreamImpl *stream = new KIStreamImpl(&buffer);
    stream->KInterfaceObject::AddRef();
    struct Release {
        KIStreamImpl *stream;
        ~Release() { stream->KInterfaceObject::Release(); }
    } release{stream};
    use(static_cast<IStream *>(stream));
}

// A save to a stream, its bytes written to the file once it has gone through, as a save to a file
// leaves no file when it refuses.
inline std::function<void(CKTBModel *, const QString &)> savedThroughStream(const std::function<void(CKTBModel *, IStream *)> &save)
{
    return [save](CKTBModel *m, const QString &p) {
        QByteArray bytes;
        overStream(bytes, [&](IStream *stream) { save(m, stream); });
        QFile file(p);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            throw KVNException(QStringLiteral("cannot write ") + p);
    };
}

// A load from a stream over the file's bytes.
inline std::function<void(CKTBModel *, const QString &)> loadedThroughStream(const std::function<void(CKTBModel *, IStream *)> &load)
{
    return [load](CKTBModel *m, const QString &p) {
        QFile file(p);
        if (!file.open(QIODevice::ReadOnly))
            throw KVNException(QStringLiteral("cannot read ") + p);
        QByteArray bytes = file.readAll();
        overStream(bytes, [&](IStream *stream) { load(m, stream); });
    };
}

// Every database and table of a layout-2 file, by the names of its directory.
inline QMap<QString, QStringList> everyTableOf(const QString &path)
{
    QFile file(path);
    QMap<QString, QStringList> selection;
    if (!file.open(QIODevice::ReadOnly))
        return selection;
    IKTBEngine *engine = nullptr;
    ktbGetEngine(&engine);
    CKTBModel *scratch = dynamic_cast<CKTBModel *>(engine->createModel(true, nullptr));
    CKTBModelStreamBuilder2 reader;
    try {
        reader.loadFromDevice(&file, scratch, false, -1, false);
    } catch (const KVNException &) {
    }
    scratch->Release();
    engine->Release();
    for (const KTBDatabaseDirEntry &database : reader.directory()) {
        QStringList &tables = selection[database.name];
        for (const KTBTableDirEntry &table : database.tables)
            tables << table.name;
    }
    return selection;
}

// Every public save of the engine's model that writes records; saveDomToFile writes the schemas
// alone and is no form of these tables.
inline std::vector<SaveForm> saveForms()
{
    auto as = [](int format) { return [format](CKTBModel *m, const QString &p) { m->saveAs(p, format); }; };
    auto xmlToStream = [](bool compress, bool encipher) {
        return savedThroughStream([=](CKTBModel *m, IStream *s) { m->saveXmlToStream(s, compress, encipher); });
    };
    return {
        {"saveAs 0", SaveText, Utf16Streams, as(0)},
        {"saveAs 1", SaveText, AnsiStreams, as(1)},
        {"saveAs 2", SaveText, Utf16Streams, as(2)},
        {"saveAs 4", SaveText, XmlLines, as(4)},
        {"saveAs 5", SaveText, Utf16Streams, as(5)},
        {"saveAs 6", SaveBinary1, Utf16Streams, as(6)},
        {"saveAs 7", SaveBinary2, Utf16Streams, as(7)},
        {"saveAs 8", SaveText, XmlLines, as(8)},
        {"saveToFile records as text", SaveText, XmlLines,
         [](CKTBModel *m, const QString &p) { m->saveToFile(p, false, false); }},
        {"saveToFile compressed", SaveText, Utf16Streams,
         [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, false); }},
        {"saveToFile enciphered", SaveText, XmlLines, [](CKTBModel *m, const QString &p) { m->saveToFile(p, false, true); }},
        {"saveToFile compressed enciphered", SaveText, Utf16Streams,
         [](CKTBModel *m, const QString &p) { m->saveToFile(p, true, true); }},
        {"saveXmlToStream", SaveText, XmlLines, xmlToStream(false, false)},
        {"saveXmlToStream compressed", SaveText, AnsiStreams, xmlToStream(true, false)},
        {"saveXmlToStream enciphered", SaveText, XmlLines, xmlToStream(false, true)},
        {"saveXmlToStream compressed enciphered", SaveText, AnsiStreams, xmlToStream(true, true)},
        {"saveToStream", SaveBinary1, Utf16Streams,
         savedThroughStream([](CKTBModel *m, IStream *s) { m->saveToStream(s, true); })},
        {"saveToStream without calculated values", SaveBinary1, Utf16Streams,
         savedThroughStream([](CKTBModel *m, IStream *s) { m->saveToStream(s, false); })},
        {"saveJsonToFile", SaveJson, JsonLines, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, false, false); }},
        {"saveJsonToFile compressed", SaveJson, Utf16Streams,
         [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }},
    };
}

// Every public load of the engine's model.
inline std::vector<LoadRoad> loadRoads()
{
    auto inMode = [](int mode) { return [mode](CKTBModel *m, const QString &p) { m->loadFromFileEx(p, mode, 0); }; };
    return {
        {"loadFromFile", SaveText | SaveBinary1 | SaveBinary2, [](CKTBModel *m, const QString &p) { m->loadFromFile(p); }},
        {"simple data", SaveText | SaveBinary1 | SaveBinary2,
         [](CKTBModel *m, const QString &p) { m->loadFromFile(p, true, 0); }},
        {"loadFromFile, parsers built later", SaveText | SaveBinary1 | SaveBinary2,
         [](CKTBModel *m, const QString &p) { m->loadFromFile(p, false, 1); }},
        {"loadFromFileEx in the stored mode", SaveText | SaveBinary1 | SaveBinary2, inMode(-1)},
        {"loadFromFileEx into loading mode", SaveText | SaveBinary1 | SaveBinary2, inMode(mLoading)},
        {"loadFromFileEx into operating mode", SaveText | SaveBinary1 | SaveBinary2, inMode(mOperating)},
        {"loadFromFileEx into design mode", SaveText | SaveBinary1 | SaveBinary2, inMode(mDesign), true},
        {"loadFromStream", SaveText | SaveBinary1 | SaveBinary2,
         loadedThroughStream([](CKTBModel *m, IStream *s) { m->loadFromStream(s, false, 0); })},
        {"loadFromStream simple data", SaveText | SaveBinary1 | SaveBinary2,
         loadedThroughStream([](CKTBModel *m, IStream *s) { m->loadFromStream(s, true, 0); })},
        {"loadXmlFile", SaveText, [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, false); }},
        {"loadXmlFile simple data", SaveText, [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, true); }},
        {"loadXmlFile, document reader forced", SaveText,
         [](CKTBModel *m, const QString &p) {
             m->setOption(2, true);
             m->loadXmlFile(p, false);
         }},
        {"document reader", SaveText,
         [](CKTBModel *m, const QString &p) {
             m->setOption(2, true);
             m->loadFromFile(p);
         }},
        {"document reader, whole tree", SaveText,
         [](CKTBModel *m, const QString &p) {
             CKTBModelXMLReader(false).loadModelFromDocument(readModelKVNXMLDocumentFromFile(p), m, false);
         }},
        {"loadJsonFromFile", SaveJson, [](CKTBModel *m, const QString &p) { m->loadJsonFromFile(p, false, 0); }},
        {"loadJsonFromFile simple data", SaveJson, [](CKTBModel *m, const QString &p) { m->loadJsonFromFile(p, true, 0); }},
        {"loadJsonFromStream", SaveJson,
         loadedThroughStream([](CKTBModel *m, IStream *s) { m->loadJsonFromStream(s, false, 0); })},
        {"loadJsonFromStream simple data", SaveJson,
         loadedThroughStream([](CKTBModel *m, IStream *s) { m->loadJsonFromStream(s, true, 0); })},
        {"loadBinaryFile", SaveBinary2, [](CKTBModel *m, const QString &p) { m->loadBinaryFile(p, 0); }},
        {"loadBinarySelection of every table", SaveBinary2,
         [](CKTBModel *m, const QString &p) { m->loadBinarySelection(p, everyTableOf(p)); }},
    };
}

// The pairs of a form and a road that reads it, counted by hand from the tables above: 14 text
// forms (saveAs 0, 1, 2, 4, 5, 8; saveToFile text, compressed, enciphered, compressed
// enciphered; saveXmlToStream in its four kinds) each read by 14 roads (loadFromFile, simple
// data, parsers built later, loadFromFileEx in four modes, loadFromStream plain and simple,
// loadXmlFile plain, simple and with the document reader forced, the document reader batched
// and whole); 3 layout-1 forms
// (saveAs 6, saveToStream with and without calculated values) by the 9 roads of the binary
// layouts; saveAs 7 by those 9, loadBinaryFile and loadBinarySelection; 2 JSON forms by 4 roads.
constexpr int kEveryPair = 14 * 14 + 3 * 9 + (9 + 2) + 2 * 4;

// The message of what run raised, "<raised>" for an error without one; empty when it ran through.
inline QString raisedBy(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message().isEmpty() ? QStringLiteral("<raised>") : e.message();
    }
    return QString();
}

// Saves the model in every form into dir (a folder with filePath) and hands each road that reads
// the form its file: use(form, road, path). A form whose save raises fails the test and is passed
// by. Returns the pairs walked, to be held to kEveryPair.
template <class Dir, class Use> int forEveryRoadOfEverySave(CKTBModel *model, const Dir &dir, Use use)
{
    int pairs = 0;
    for (const SaveForm &form : saveForms()) {
        const QString path = dir.filePath(form.fileName());
        QFile::remove(path);
        const QString saveError = raisedBy([&] { form.save(model, path); });
        if (!saveError.isEmpty()) {
            ADD_FAILURE() << form.what << ": " << saveError.toStdString();
            continue;
        }
        for (const LoadRoad &road : loadRoads()) {
            if (!(road.reads & form.kind))
                continue;
            ++pairs;
            use(form, road, path);
        }
    }
    return pairs;
}

} // namespace ktbtest
