#pragma once
// Every form a model is saved in and every road that reads a model file back, for the round-trip
// tables of the persistence tests.
#include "ktbmodel.h"
#include "ktbxmldocreader.h"
#include "kvnexception.h"
#include <QString>
#include <functional>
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
};

// saveDomToFile writes no records and is no form of these tables.
inline std::vector<SaveForm> saveForms()
{
    auto as = [](int format) { return [format](CKTBModel *m, const QString &p) { m->saveAs(p, format); }; };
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
        {"saveJsonToFile", SaveJson, JsonLines, [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, false, false); }},
        {"saveJsonToFile compressed", SaveJson, Utf16Streams,
         [](CKTBModel *m, const QString &p) { m->saveJsonToFile(p, true, false); }},
    };
}

inline std::vector<LoadRoad> loadRoads()
{
    return {
        {"loadFromFile", SaveText | SaveBinary1 | SaveBinary2, [](CKTBModel *m, const QString &p) { m->loadFromFile(p); }},
        {"simple data", SaveText | SaveBinary1 | SaveBinary2,
         [](CKTBModel *m, const QString &p) { m->loadFromFile(p, true, 0); }},
        {"loadXmlFile", SaveText, [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, false); }},
        {"loadXmlFile simple data", SaveText, [](CKTBModel *m, const QString &p) { m->loadXmlFile(p, true); }},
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
        {"loadBinaryFile", SaveBinary2, [](CKTBModel *m, const QString &p) { m->loadBinaryFile(p, 0); }},
    };
}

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

} // namespace ktbtest
