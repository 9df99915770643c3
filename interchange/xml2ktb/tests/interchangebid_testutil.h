/*
 * Loads the conversion library at run time, resolves its two exports by name and calls them with
 * GBK text, as an outside program would. The models it writes are then opened through the engine
 * directly, so a check does not lean on the code under test. A typical path is toModels, then
 * openModel on a written file, then dumpModel to compare the content as plain text.
 */
#pragma once
// Helpers of the bid conversion tests: the library loaded as the pricing-file library loads it,
// models read back through the engine directly, and a text picture of a model.
#include "ktbengineutils.h"
#include "ktbfacade.h"
#include "text/kgbkcodec.h"
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// GoogleTest finds this overload by argument type, so a failed comparison prints readable text
// instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using DoXMLFileToKTB = int32_t (*)(const char *, const char *);
using ExportKTBToXML = int32_t (*)(const char *, const char *, const char *, const char *);

struct ToolLibrary {
    QLibrary library;
    DoXMLFileToKTB doXMLFileToKTB = nullptr;
    ExportKTBToXML exportKTBToXML = nullptr;
    explicit ToolLibrary(const QString &path) : library(path)
    {
        // When loading fails both pointers stay null, and toModels and toXML call through them
        // unchecked, so a test has to check them first.
        if (library.load()) {
            doXMLFileToKTB = reinterpret_cast<DoXMLFileToKTB>(library.resolve("gDoXMLFileToKTB"));
            exportKTBToXML = reinterpret_cast<ExportKTBToXML>(library.resolve("gExportKTBToXML"));
        }
    }
    int toModels(const QString &xml, const QString &folder)
    {
        // The encoded temporaries live until the end of the full expression, so both pointers stay
        // valid during the call.
        return doXMLFileToKTB(kgbk::encode(xml).constData(), kgbk::encode(folder).constData());
    }
    int toXML(const QString &folder, const QString &xml, const QString &bidRule, const QString &subRule)
    {
        return exportKTBToXML(kgbk::encode(folder).constData(), kgbk::encode(xml).constData(),
                              kgbk::encode(bidRule).constData(), kgbk::encode(subRule).constData());
    }
};

// A model file opened by the engine of the build, not through the library.
inline KTBModelPtr openModel(const QString &path)
{
    KTBEnginePtr engine = adoptIntf(GetEngine(QStringLiteral(KTB_ENGINE_LIBRARY)));
    KTBModelPtr model = adoptIntf(engine->createModel(false, nullptr));
    queryIntf<IKTBModelPersistent>(model.get(), IID_IKTBModelPersistent)->loadFromFile(path, false, 0);
    return model;
}

// Every table's records, field by field as text, in table order.
inline QString dumpModel(IKTBModel *model)
{
    QStringList lines;
    for (int d = 0; d < model->databaseCount(); ++d) {
        KTBDatabasePtr db = adoptIntf(model->databases(d));
        KIntfPtr<IKTBTables> tables = adoptIntf(db->tables());
        for (int t = 0; t < tables->count(); ++t) {
            KTBTablePtr table = adoptIntf(tables->items(t));
            lines << QStringLiteral("[%1.%2]").arg(db->name(), table->name());
            for (int r = 0; r < table->recordCount(); ++r) {
                KTBRecordPtr record = ktbf::recordAt(table.get(), r);
                QStringList values;
                for (int f = 0; f < record->fieldCount(); ++f) {
                    KTBFieldPtr field = adoptIntf(record->fields(f));
                    // Nested tables have no single text value and are left out; a record then
                    // reads like "A=1; B=(null)".
                    if (field->fieldKind() == ktbf::fkNestedTable)
                        continue;
                    values << field->fieldName() + QLatin1Char('=') + (field->isNull() ? QStringLiteral("(null)") : field->asString());
                }
                lines << values.join(QLatin1String("; "));
            }
        }
    }
    return lines.join(QLatin1Char('\n'));
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
