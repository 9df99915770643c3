// The import of 10^5 bills (KTB_INTERCHANGE_IMPORT_BENCH_BILLS changes the count) with a value
// computed by the expression [Qty]*[Price] and a foreign key through the ancestor unit, into the
// import template; beside the engine loading the model it made from its binary file. Outside
// the timing both models' bills are compared with the bills the document was written with.
#include "benchratio.h"
#include "kjx4xml2ktb.h"
#include "ktbengineutils.h"
#include "ktbfacade.h"
#include "ktboperator.h"
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

// Unset, non-numeric, zero and negative texts give the fallback, and so does a number above 10^8,
// which keeps the cast to int exact. strtol stops at the first character that is not a digit, so
// "500x" gives 500.
int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : fallback;
}

const int kBills = countFromEnv("KTB_INTERCHANGE_IMPORT_BENCH_BILLS", 100000);

// Holds the parsed document and the saved model for both benchmarks, so neither XML parsing nor
// text generation falls into a timed import. The constructor's order matters: import() needs the
// rules file on disk and the document loaded.
struct Fixture {
    QTemporaryDir dir;
    QString rules, model;
    KIntfPtr<IXMLDocument> document;

    Fixture()
    {
        // Set before import() opens the first model at the end of this constructor.
        SetKTBEnginePresetPath(QStringLiteral(KTB_ENGINE_LIBRARY));
        rules = dir.path() + QStringLiteral("/rules.xml");
        model = dir.path() + QStringLiteral("/imported.ktb");
        QFile r(rules);
        r.open(QIODevice::WriteOnly);
        r.write(R"(<XML2KTBTransRule><RecordRules>
<RecordRule XMLNodeName="Unit" KTBTableName="Unit" ImportMode="3"><FieldRules>
<FieldRule FieldName="Code" SourceExprType="Attribute" SourceExpr="Code" IsMatchField="True"/></FieldRules></RecordRule>
<RecordRule XMLNodeName="Bill" KTBTableName="Bill"><FieldRules>
<FieldRule FieldName="Code" SourceExprType="Attribute" SourceExpr="Code"/>
<FieldRule FieldName="Qty" SourceExprType="Attribute" SourceExpr="Qty"/>
<FieldRule FieldName="Price" SourceExprType="Attribute" SourceExpr="Price"/>
<FieldRule FieldName="Total" SourceExprType="Expr" SourceExpr="[Qty]*[Price]"/>
</FieldRules><ForeignKeyRules><ForeignKeyRule ForeignKeyFieldName="UnitID" AncestorNodeName="Unit"/></ForeignKeyRules></RecordRule>
</RecordRules></XML2KTBTransRule>)");
        // Closing flushes the rules to disk; the transfer is given only their path.
        r.close();
        QByteArray xml = "<Project Name=\"bench\"><Unit Code=\"m3\">";
        for (int i = 0; i < kBills; ++i) {
            // At the halfway index the open unit is closed and the second begun: of 100000 bills,
            // 0 to 49999 lie under m3 and the rest under t. sourceDigest splits at the same index.
            if (i == kBills / 2)
                xml += "</Unit><Unit Code=\"t\">";
            // Bill 100 gets code 010110000100, quantity 1 + 3 * 0.5 = 2.5 and price 10 + 7 * 1.25
            // = 18.75, so its total must be 46.875. These steps are exact in binary and fit
            // number()'s six digits, so the text loses nothing against sourceDigest's doubles.
            xml += "<Bill Code=\"0101" + QByteArray::number(10000000 + i) + "\" Qty=\"" + QByteArray::number(1 + (i % 97) * 0.5) +
                   "\" Price=\"" + QByteArray::number(10 + (i % 31) * 1.25) + "\"/>";
        }
        xml += "</Unit></Project>";
        document = NewXMLDocument();
        document->LoadFromXML(xml);
        KTBModelPtr m = import();
        KTBOperator()->SaveModel(m.get(), model);
    }

    // Each call starts from a newly opened template, so bills of earlier runs do not add up.
    // Opening the template and reading the rules belong to the timed work. A failed transfer ends
    // the process, so no partial import is ever timed.
    KTBModelPtr import()
    {
        KTBModelPtr m = KTBOperator()->OpenModel(QStringLiteral(INTERCHANGE_IMPORT_TEMPLATE));
        TKCE4XML2KTBTransfer transfer(rules);
        if (!transfer.Transfer(document->GetDocumentElement().get(), m.get(), true))
            std::abort();
        return m;
    }
};

// The imported bills in order: code, quantity, price, total and the code of their unit.
std::string billsDigest(IKTBModel *model)
{
    benchratio::Digest digest;
    KTBTablePtr bills = ktbf::tableByName(model, QStringLiteral("BusinessDB"), QStringLiteral("Bill"));
    if (!bills)
        return "no Bill table";
    digest.integer(bills->recordCount());
    for (int i = 0; i < bills->recordCount(); ++i) {
        KTBRecordPtr bill = ktbf::recordAt(bills.get(), i);
        digest.text(ktbf::fieldByName(bill.get(), QStringLiteral("Code"))->asString().toStdString());
        for (const char *name : {"Qty", "Price", "Total"})
            digest.number(ktbf::fieldByName(bill.get(), QString::fromLatin1(name))->asFloat());
        // The foreign key is followed to its unit and the unit's code is digested, which the
        // source knows. A bill without a unit adds "-".
        KTBRecordPtr unit = ktbf::masterRecordOf(ktbf::fieldByName(bill.get(), QStringLiteral("UnitID")).get());
        digest.text(unit ? ktbf::fieldByName(unit.get(), QStringLiteral("Code"))->asString().toStdString() : std::string("-"));
    }
    return digest.hex();
}

// The same bills as the document was written.
std::string sourceDigest()
{
    benchratio::Digest digest;
    digest.integer(kBills);
    for (int i = 0; i < kBills; ++i) {
        const double qty = 1 + (i % 97) * 0.5, price = 10 + (i % 31) * 1.25;
        // The order of these calls must stay that of billsDigest, field by field.
        digest.text("0101" + std::to_string(10000000 + i)).number(qty).number(price).number(qty * price);
        digest.text(i < kBills / 2 ? "m3" : "t");
    }
    return digest.hex();
}

// Built on the first call, which a benchmark makes ahead of its timed loop.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Import(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        KTBModelPtr m = f.import();
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        benchratio::agree("engine", "import", billsDigest(m.get()));
        // Released while the timing is paused, so freeing the model is not counted.
        m = nullptr;
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(kBills) + " bills");
}

void BM_LoadBinary(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        KTBModelPtr m = KTBOperator()->OpenModel(f.model);
        benchmark::DoNotOptimize(m.get());
        state.PauseTiming();
        benchratio::agree("binaryload", "import", billsDigest(m.get()));
        m = nullptr;
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(kBills) + " bills");
}

} // namespace

BENCHMARK(BM_Import)->Name("engine:import")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadBinary)->Name("binaryload:import")->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    // Worked out from kBills alone, without the fixture or the engine, and set before any
    // benchmark runs.
    benchratio::expect("import", sourceDigest());
    return benchratio::main(argc, argv);
}
