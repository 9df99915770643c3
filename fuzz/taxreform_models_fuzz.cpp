// The tax-reform library's model readers on arbitrary model files. The first byte picks the
// reader and the part the file plays; the rest is the file:
//   0 the conversion model, read by the result readers;   1 the same, by the deductible reader;
//   2-5 a unit's pricing model, read by the business-tax readers (general, the second byte's
//       tens pick the variants) and the VAT readers (general, Chongqing, Yunnan);   6 the same, by the special cost and the input-tax import;
//   7 a fee file, loaded by both sides' loaders;   8 the same, by the Xinjiang loaders;
//   9 a unit's file, converted by the unit-project handler (the province from the byte).
// Whatever the file holds, the readers return (or raise the engine's exception) and leave the
// conversion model in one piece. Seeds: conversion, pricing and fee models of the fixture kit.
#include "core/yprojecthandler.h"
#include "core/ygzbkdkimport.h"
#include "core/ygzfyloader.h"
#include "core/ygzkcedeductiblereader.h"
#include "core/ygzkcereader.h"
#include "core/ygzkcezzsreader.h"
#include "core/ygzproject.h"
#include "core/ygzspecialcost.h"
#include "ktaxreformfixtures.h"
#include "result/ygzmodelreaders.h"

#include "kvnexception.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Runs the readers, loaders and the unit handler on one input file at a time, each against a
// conversion model built for that input. The entry point sets up a shared application folder once,
// writes the input there and calls run(), which picks the case from the last decimal digit of the
// first byte. Most cases build a Conversion, which prepares a project, takes its model and gives
// it a single bid node; the helpers below then drive the code under test through it. Results are
// mostly thrown away, since what counts is that the calls come back or raise KVNException.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Beijing's fee files and regional special model, with one template row for every unit.
const char *const kProvince = R"({"models": {
 "fee": {"databases": [{"name": "BusinessDB", "tables": [{"name": "Summary", "fields": [
   {"name": "SummaryID", "kind": "key"}, {"name": "SequenceNo", "type": "string", "unicode": true},
   {"name": "CostCode", "type": "string", "unicode": true}, {"name": "Description", "type": "string", "unicode": true},
   {"name": "BaseAmount", "type": "string", "unicode": true}, {"name": "GrossRateTypeID", "type": "integer"},
   {"name": "CostRatio", "type": "double"}, {"name": "Remark", "type": "string", "unicode": true},
   {"name": "Output", "type": "boolean"}],
  "columns": ["SequenceNo", "CostCode", "Description", "BaseAmount", "GrossRateTypeID", "CostRatio", "Remark", "Output"],
  "rows": [["1", "A", "直接费", "RGF+CLF", 1, null, "041", true], ["2", "Z", "税金", "A", 4, 9.0, "", true]]}]}]},
 "rs": {"databases": [{"name": "DB", "tables": [
  {"name": "TradeSummaryTemplate", "fields": [{"name": "TradeSummaryTemplateID", "kind": "key"},
    {"name": "Province", "type": "string", "unicode": true}, {"name": "ModelType", "type": "integer"},
    {"name": "DBID", "type": "integer"}, {"name": "TradeID", "type": "integer"},
    {"name": "YysFYFileName", "type": "string", "unicode": true}, {"name": "ZssFYFileName", "type": "string", "unicode": true},
    {"name": "TempFlag", "type": "string", "unicode": true}],
   "columns": ["Province", "ModelType", "DBID", "TradeID", "YysFYFileName", "ZssFYFileName", "TempFlag"],
   "rows": [["北京", 0, 0, 0, "yys.FY", "zzs.FY", "预算价"]]},
  {"name": "QJXX", "fields": [{"name": "QJXXID", "kind": "key"}, {"name": "Name", "type": "string"}],
   "columns": ["Name"], "rows": [["x"]]},
  {"name": "SpecialScript", "fields": [{"name": "SpecialScriptID", "kind": "key"}, {"name": "Code", "type": "string"},
    {"name": "TableName", "type": "string"}, {"name": "Script", "type": "text"}],
   "columns": ["Code", "TableName", "Script"],
   "rows": [["Bkdk", "Resource", "select DBID, DBItemID, Code, Description, BQMarketAmount as Sales, 0 as Added, MarketRate as Rate from Resource"]]}]}]}},
 "outputs": [{"path": "Beijing/yys.FY", "model": "fee"}, {"path": "Beijing/zzs.FY", "model": "fee"},
             {"path": "Beijing/RegionalSpecial.KTB", "model": "rs"}]})";

// Built on the first call and kept until the process ends, so the setup code and run() work on the
// same folder.
ktaxreform::ApplicationFolder &folder()
{
    static ktaxreform::ApplicationFolder app;
    return app;
}

// Appends one row to a table of the "DB" database and hands the record back, so the caller can
// read a field it did not set, as the constructor below does with BidNodeID. A table that is not
// found gives an empty record and adds nothing.
KTBRecord add(const KTBModel &model, const char *table, const QVariantMap &values)
{
    const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
    if (t.isNull())
        return KTBRecord();
    KTBRecord record = t.newRecord();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        record.setValue(it.key(), it.value());
    t.append(record);
    return record;
}

// A conversion project of the province: the template's model, or the input as the model.
struct Conversion {
    YGZProject project;
    KTBModel model;
    // Stays -1 when the input itself is the model, because the constructor then returns before it
    // adds a node.
    int bid = -1;

    // With a model file, the input becomes the project's model and the province and unit file go
    // unused. Without one, the model gets a project row and one bid node, and the province
    // configuration is loaded.
    Conversion(const char *province, const QString &modelFile, const QString &unitFile = QString())
    {
        project.setFiles({QStringLiteral("unit.KCE5")});
        if (!modelFile.isEmpty()) {
            // QFile::copy makes no folders, so the work folder has to exist first; the copy must
            // also be in place before the project is prepared and its model taken.
            QDir().mkpath(project.workFolder());
            QFile::copy(modelFile, project.ygzModelPath());
        }
        project.prepareWorkFolder();
        model = project.ygzModel();
        if (!modelFile.isEmpty())
            return;
        add(model, "ProjectInfo", {{"Province", QString::fromUtf8(province)}, {"FloorArea", 120.0}});
        bid = add(model, "BidNode", {{"NodeType", 2}, {"DBID", 1}, {"NormTradeID", 1}, {"TradeSummaryID", 1},
                                     {"NodeFileName", unitFile}, {"JFJS", 1}, {"GLFRatePercent", 0.2}})
                  .asInteger(QStringLiteral("BidNodeID"));
        // Beijing's folder serves every province, as it is the only one kProvince writes; the
        // province name reaches the code only through the ProjectInfo row.
        project.loadProvinceConfig(project.configFolderPath(QStringLiteral("Beijing")));
    }
    ~Conversion()
    {
        // The model held here is let go before the project is cleared. This also runs when a
        // reader throws, so each input starts with a new project.
        model = KTBModel();
        project.clear();
    }
};

void readResults(KTBModel model)
{
    double area = 0;
    QString name, province;
    readProjectInfo(model, area, name, province);
    readFloorArea(model);
    readProvinceConfigFolder(model);
    double yys = 0, zzs = 0;
    readUnitAmounts(model, yys, zzs);
    const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
    // The null test comes first because recordCount() is asked only of a table that was found. The
    // cap bounds the work: of 20 nodes, those at 0 to 7 are read.
    for (int i = 0; !nodes.isNull() && i < nodes.recordCount() && i < 8; ++i) {
        const int id = nodes.records(i).asInteger(QStringLiteral("BidNodeID"));
        readTradeSummaryDesc(model, id);
        readTradeSummaryId(model, id);
        for (int kind = 0; kind < 3; ++kind) {
            readFeeFileName(model, id, kind);
            readBidNodeFeeFileName(model, id, kind);
            // Follows the two reads of the same kind, so that they meet the stored name before
            // "x.FY" is written.
            writeFeeFileName(model, id, kind, QStringLiteral("x.FY"));
        }
        readProjectRate(model, id, QStringLiteral("SJ"));
    }
    // The same row helpers go over all four tables, at most four rows of each, so 16 records at
    // the most.
    for (const char *table : {"Summary", "SummaryAnalysis", "ProjectInfo", "BidNode"}) {
        const KTBTable t = model.findTable(QStringLiteral("DB"), QString::fromLatin1(table));
        for (int i = 0; !t.isNull() && i < t.recordCount() && i < 4; ++i) {
            const KTBRecord r = t.records(i);
            // Starts as zeros, one for each row number, and is made anew for each record; both
            // value lists are added into it.
            QVector<double> sums(zjzcRowNumbers().size());
            addValueList(zjzcValuesYys(r), sums);
            addValueList(zjzcValuesZzs(r), sums);
            zjbfValuesYys(r);
            zjbfValuesZzs(r);
            zjbfValuesYysCQ(r);
            zjbfValuesZzsCQ(r);
            replaceIdentifier(r.asString(QStringLiteral("BaseAmount")), QStringLiteral("A"), QStringLiteral("B_1"));
        }
    }
}

// Reader needs these three setters and read(). It keeps no longer than this call, so the pointer
// to the project stays valid throughout.
template <class Reader>
void readBusiness(Conversion &c, const KTBModel &business)
{
    Reader reader;
    reader.setProject(&c.project);
    reader.setBusinessModel(business);
    reader.setBidNodeID(c.bid);
    reader.read();
}

// Each call makes its own loader, so two calls in a row share only the conversion: the second runs
// on the model as the first left it.
template <class Loader>
void loadFees(Conversion &c)
{
    Loader loader;
    loader.setBidNodeID(c.bid);
    loader.setProject(&c.project);
    loader.load();
}

// The last digit picks the case and the tens pick a variant within it. For example, 12 gives case
// 2 with 12 / 10 % 3 = 1, the YGZKCEYYSReaderQC reader.
void run(int pick, const QString &input)
{
    switch (pick % 10) {
    case 0: {
        Conversion c("北京", input);
        readResults(c.model);
        break;
    }
    case 1: {
        Conversion c("北京", input);
        YGZKCEDeductibleReader reader;
        reader.setProject(&c.project);
        reader.read();
        break;
    }
    case 2: case 3: case 4: case 5: case 6: {
        KTBModel business;
        // A file that does not load as a model ends the run here, before any project is built.
        if (!loadModelFile(business, input, false))
            return;
        // Cases 4 and 5 get the province their VAT reader is for; 2, 3 and 6 use Beijing.
        Conversion c(pick % 10 == 4 ? "重庆" : pick % 10 == 5 ? "云南" : "北京", QString());
        switch (pick % 10) {
        case 2:
            if (pick / 10 % 3 == 0)
                readBusiness<YGZKCEYYSReader>(c, business);
            else if (pick / 10 % 3 == 1)
                readBusiness<YGZ::YGZKCEYYSReaderQC>(c, business);
            else
                readBusiness<YGZKCEYYSReaderYN>(c, business);
            break;
        case 3: readBusiness<YGZ::YGZKCEZZSReader>(c, business); break;
        case 4: readBusiness<YGZ::YGZKCEZZSReaderCQ>(c, business); break;
        case 5: readBusiness<YGZ::YGZKCEZZSReaderYN>(c, business); break;
        // Only 6 gets here, as the outer labels admit just 2 to 6. The import runs after the cost
        // calculation, on the same project and pricing model.
        default: {
            YGZ::YGZSpecialCost cost;
            cost.setProject(&c.project);
            cost.setBusinessModel(business);
            cost.setBidNodeID(c.bid);
            cost.calc();
            YGZBkdkImport import;
            import.setProject(&c.project);
            import.setModel(business);
            import.exec();
        }
        }
        break;
    }
    case 7: case 8: {
        const QString beijing = folder().path() + QStringLiteral("/Beijing/");
        for (const char *name : {"yys.FY", "zzs.FY"}) {
            // QFile::copy does not overwrite, so without the removal the earlier fee file would
            // stay and the input would not be read. Both names receive the same bytes.
            QFile::remove(beijing + QLatin1String(name));
            QFile::copy(input, beijing + QLatin1String(name));
        }
        // Built after the files are replaced, since the constructor already loads the
        // configuration from that folder.
        Conversion c("北京", QString());
        if (pick % 10 == 7) {
            loadFees<YGZ::YGZYYSFYLoader>(c);
            loadFees<YGZ::YGZZZSFYLoader>(c);
        } else {
            loadFees<YGZ::YGZFYLoaderXJ_YYS>(c);
            loadFees<YGZ::YGZFYLoaderXJ_ZZS>(c);
        }
        break;
    }
    default: {
        // Reached for last digit 9; the tens choose the province: 19 gives 1, Chongqing, and 59
        // gives 5 % 5 = 0, Beijing.
        const char *const provinces[] = {"北京", "重庆", "山东", "新疆", "黑龙江"};
        Conversion c(provinces[pick / 10 % 5], QString(), input);
        // Declared after the conversion and so destroyed before it, while the project it points to
        // still exists.
        YProjectHandler handler(c.model);
        handler.setProject(&c.project);
        handler.calcUnitProjects();
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The initializer runs once per process. The folder must be written and made the application
    // folder before the first Conversion, and a failed setup aborts because no case could run
    // properly.
    static bool once = [] {
        qInstallMessageHandler(quiet);
        if (!folder().isValid() || !folder().write(QString::fromUtf8(kProvince)))
            abort();
        YGZProject::setApplicationFolder(folder().path());
        return true;
    }();
    (void)once;
    if (size < 1)
        return 0;
    const QString input = folder().path() + QStringLiteral("/input.ktb");
    {
        // The inner block closes the file, and so flushes it, before run() opens it by path. An
        // input of one byte leaves an empty file.
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(reinterpret_cast<const char *>(data + 1), qint64(size - 1));
    }
    // Only the engine's exception is accepted; any other type leaves the function and ends the run
    // as a failure.
    try {
        run(data[0], input);
    } catch (const KVNException &) {
        // The engine refused what the model holds: a failure the callers catch.
    }
    return 0;
}
