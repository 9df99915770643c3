// Reads one model file on one road in a process of its own (ktest::probeRead), for the tests of
// what a refused file costs; the small warm-up file is read first on the same road. Prints the
// growth of the peak resident memory during the read, then what it raised (or "loaded").
//   ktb_reader_probe <road> <warm-up file> <file> <room in bytes>
// Roads: stream (loadFromFile), document (the document reader), simple (loadFromFile with the
// simple-data flag, as fee files are read), xmlfile (loadXmlFile), tree (the file as a document
// of the engine's document model, as other XML files are read).
#include "kdomhelpers.h"
#include "kvnxml.h"
#include "ktbenginesvr.h"
#include "ktbmodel.h"
#include "ktestsupport.h"
#include "kvnexception.h"
#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <new>

namespace {

QByteArray readOnRoad(IKTBEngine *engine, const QString &road, const QString &path)
{
    IKTBModel *made = engine->createModel(true, nullptr);
    CKTBModel *model = dynamic_cast<CKTBModel *>(made);
    QByteArray outcome = "loaded";
    try {
        if (road == QLatin1String("document")) {
            model->setOption(2, true);
            model->loadFromFile(path);
        } else if (road == QLatin1String("simple")) {
            model->loadFromFile(path, true, 1);
        } else if (road == QLatin1String("xmlfile")) {
            model->loadXmlFile(path, false);
        } else if (road == QLatin1String("tree")) {
            if (loadKVNXMLDocument(path).isNull())
                outcome = "no document";
        } else {
            model->loadFromFile(path);
        }
    } catch (const KVNException &e) {
        outcome = "refused: " + e.message().toUtf8();
    } catch (const std::bad_alloc &) {
        outcome = "out of memory";
    }
    made->Release();
    return outcome;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: ktb_reader_probe <road> <warm-up file> <file> <room in bytes>\n");
        return 2;
    }
    IKTBEngine *engine = nullptr;
    if (ktbGetEngine(&engine) != 0)
        return 3;
    const int code = ktest::probeRead([&](const QString &path) { return readOnRoad(engine, args[1], path); }, args[2],
                                      args[3], args[4].toLongLong());
    engine->Release();
    return code;
}
