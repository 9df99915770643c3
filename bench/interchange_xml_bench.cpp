// The interchange XML library loading and saving a generated bid-like document of about 50 MB
// (sections, unit works, bills with norms below them; KTB_INTERCHANGE_XML_BENCH_BILLS changes
// the number of bills), beside pugixml doing the same work on the same file. The peak memory of
// a load, measured in a child process, is reported against the file size. Outside the timing
// each side's loaded document (the measured child's too), and each side's saved file read back,
// is compared element by element (names, attributes, child counts) with the document as it was
// generated; each peak must be at least the bytes of the document's ASCII attribute values.
#include "benchpeakmemory.h"
#include "benchratio.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoxmlintf.h"
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef KTB_BENCH_PUGIXML
#include <pugixml.hpp>
#endif
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A text that is no number reads as 0 and so gives the fallback; one too large for long is clamped
// by strtol and then fails the upper limit.
int countFromEnv(const char *name, int fallback)
{
    const char *text = std::getenv(name);
    const long value = text ? std::strtol(text, nullptr, 10) : 0;
    return value > 0 && value <= 100000000L ? int(value) : fallback;
}

// The document holds this number rounded down to a multiple of 20, as each of the 20 unit works
// gets kBills / 20 bills: 200010 still gives 200000.
const int kBills = countFromEnv("KTB_INTERCHANGE_XML_BENCH_BILLS", 200000);

// Writes the one input file that every benchmark reads, and counts its bytes and elements for the
// labels and ratios. With 200000 bills there are 1 root, 2 sections, 20 unit works and 4 elements
// for each bill: 800023.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    QString out;
    qint64 bytes = 0;
    int elements = 0;

    Fixture()
    {
        path = dir.path() + QStringLiteral("/bid.xml");
        out = dir.path() + QStringLiteral("/out.xml");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        const char *names[] = {"平整场地", "挖一般土方", "回填方", "现浇混凝土基础", "砌块墙", "钢筋制作安装"};
        const char *units[] = {"m2", "m3", "t", "m"};
        QByteArray text = QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<JingJiBiao Name=\"某市综合楼工程\" Code=\"ZB-2024-001\">\r\n");
        elements = 1;
        const int unitWorks = 20;
        const int perUnit = kBills / unitWorks;
        for (int u = 0; u < unitWorks; ++u) {
            // Sections open at units 0 and 10 and close after units 9 and 19, so the number of
            // unit works must stay a multiple of 10 for the last section to be closed.
            if (u % 10 == 0) {
                text += "    <Section Name=\"第" + QByteArray::number(u / 10 + 1) + "标段\">\r\n";
                ++elements;
            }
            // The unit's number is padded to four digits, so that unit 7 has an ID beginning
            // {7C3A0007 and all IDs have one length.
            text += "        <UnitWork Name=\"单位工程" + QByteArray::number(u) + "\" ID=\"{7C3A" + QByteArray::number(u).rightJustified(4, '0') +
                    "-1B2C-4D5E-8F90-A1B2C3D4E5F6}\">\r\n";
            ++elements;
            for (int b = 0; b < perUnit; ++b) {
                // The bill's number runs on across the units. With 10000 bills a unit, u = 3 and b
                // = 5 give k = 30005: code 0101100030005, the sixth name, unit m3, quantity 1 + 95
                // * 1.25 = 119.75 and price 10 + 60 * 0.37 = 32.2.
                const int k = u * perUnit + b;
                text += "            <Bill Code=\"0101" + QByteArray::number(100000000 + k) + "\" Name=\"" + names[k % 6] + "\" Unit=\"" +
                        units[k % 4] + "\" Qty=\"" + QByteArray::number(1 + (k % 997) * 1.25) + "\" Price=\"" +
                        QByteArray::number(10 + (k % 113) * 0.37) + "\">\r\n";
                for (int n = 0; n < 3; ++n)
                    text += "                <Norm Code=\"A" + QByteArray::number(n + 1) + "-" + QByteArray::number(k % 50) +
                            "\" Qty=\"" + QByteArray::number(0.25 * (n + 1)) + "\"/>\r\n";
                text += "            </Bill>\r\n";
                // One bill and its three norms.
                elements += 4;
                // Written out whenever more than 1 MiB has gathered, so the whole document is
                // never held in memory here.
                if (text.size() > (1 << 20)) {
                    f.write(text);
                    text.clear();
                }
            }
            text += "        </UnitWork>\r\n";
            if (u % 10 == 9)
                text += "    </Section>\r\n";
        }
        text += "</JingJiBiao>\r\n";
        f.write(text);
        // Asked after the last write, so it covers the whole document. The file closes when the
        // constructor ends, before anything loads it.
        bytes = f.size();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Called after the timed loop, when the iteration count is final: three runs over a file count its
// bytes three times. The megabytes shown are whole ones, rounded down.
void label(benchmark::State &state)
{
    const Fixture &f = fixture();
    state.SetLabel(std::to_string(f.bytes / (1 << 20)) + " MB, " + std::to_string(f.elements) + " elements");
    state.SetBytesProcessed(int64_t(state.iterations()) * f.bytes);
}

// A document's elements in document order, each with its name, its attributes in order and
// the number of its child elements; texts as UTF-8 (the library holds GBK bytes).
std::string documentDigest(IXMLDocument *doc)
{
    benchratio::Digest digest;
    // An explicit stack of nodes still to visit takes the place of recursion.
    std::vector<KIntfPtr<IXMLNode>> stack{doc->GetDocumentElement()};
    while (!stack.empty()) {
        KIntfPtr<IXMLNode> node = stack.back();
        stack.pop_back();
        // The name is decoded from GBK and digested as UTF-8, so that it can equal the pugixml
        // side's and the expected digest.
        digest.text(kgbk::decode(node->GetNodeName()).toStdString());
        KIntfPtr<IXMLNodeAttributes> attributes = node->GetAttributes();
        const int count = attributes ? attributes->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            KIntfPtr<IXMLNodeAttribute> a = attributes->GetItem(i);
            digest.text(kgbk::decode(a->GetName()).toStdString()).text(kgbk::decode(a->GetText()).toStdString());
        }
        std::vector<KIntfPtr<IXMLNode>> children;
        if (node->HasChildNodes()) {
            KIntfPtr<IXMLNodeList> list = node->GetChildNodes();
            // Only elements are kept; any text node, such as the indentation between elements,
            // neither counts as a child nor enters the digest.
            for (int i = 0; i < list->GetCount(); ++i)
                if (KIntfPtr<IXMLNode> child = list->GetNode(i); child->GetNodeType() == xntElement)
                    children.push_back(child);
        }
        // The child count fixes the shape of the tree: names in document order alone would not
        // tell a child from a following sibling.
        digest.integer(static_cast<long long>(children.size()));
        // Pushed in reverse, so the first child is popped next and its whole subtree is done
        // before its sibling. A bill's norms 1, 2, 3 go on as 3, 2, 1 and come off as 1, 2, 3.
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return digest.hex();
}

// The generated document's elements in document order, as documentDigest reads them.
std::string expectedDocument()
{
    // These tables, counts and formulas repeat the fixture's and must change together with them,
    // as must those of leastDocumentBytes; otherwise every side's document would disagree with the
    // expected one.
    const char *names[] = {"平整场地", "挖一般土方", "回填方", "现浇混凝土基础", "砌块墙", "钢筋制作安装"};
    const char *units[] = {"m2", "m3", "t", "m"};
    const int unitWorks = 20, perUnit = kBills / unitWorks;
    benchratio::Digest digest;
    const auto attribute = [&](const char *name, const QByteArray &value) { digest.text(name).text(value.toStdString()); };
    digest.text("JingJiBiao");
    attribute("Name", "某市综合楼工程");
    attribute("Code", "ZB-2024-001");
    // Two sections, and ten unit works in each below: both figures hold only while unitWorks is
    // 20.
    digest.integer(2);
    for (int u = 0; u < unitWorks; ++u) {
        if (u % 10 == 0) {
            digest.text("Section");
            attribute("Name", "第" + QByteArray::number(u / 10 + 1) + "标段");
            digest.integer(10);
        }
        digest.text("UnitWork");
        attribute("Name", "单位工程" + QByteArray::number(u));
        attribute("ID", "{7C3A" + QByteArray::number(u).rightJustified(4, '0') + "-1B2C-4D5E-8F90-A1B2C3D4E5F6}");
        digest.integer(perUnit);
        for (int b = 0; b < perUnit; ++b) {
            const int k = u * perUnit + b;
            digest.text("Bill");
            attribute("Code", "0101" + QByteArray::number(100000000 + k));
            attribute("Name", names[k % 6]);
            attribute("Unit", units[k % 4]);
            // Figures are compared as text, so they are formatted by the same call that wrote them
            // to the file.
            attribute("Qty", QByteArray::number(1 + (k % 997) * 1.25));
            attribute("Price", QByteArray::number(10 + (k % 113) * 0.37));
            digest.integer(3);
            for (int n = 0; n < 3; ++n) {
                digest.text("Norm");
                attribute("Code", "A" + QByteArray::number(n + 1) + "-" + QByteArray::number(k % 50));
                attribute("Qty", QByteArray::number(0.25 * (n + 1)));
                // A norm has no children, yet its count is digested, as documentDigest does for
                // every element.
                digest.integer(0);
            }
        }
    }
    return digest.hex();
}

// Times parsing alone: the digest and the release of the document both fall into the pause.
void BM_OursLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        KIntfPtr<IXMLDocument> doc = LoadXMLDocument(f.path);
        benchmark::DoNotOptimize(doc.get());
        state.PauseTiming();
        benchratio::agree("engine", "load", documentDigest(doc.get()));
        doc = nullptr;
        state.ResumeTiming();
    }
    label(state);
}

void BM_OursSave(benchmark::State &state)
{
    Fixture &f = fixture();
    // Loaded once ahead of the loop, so only the saving is timed. Each run overwrites the same
    // file, and the last one written is read back. The pugixml side saves to this path too, so
    // each side must check its file before the other saves.
    KIntfPtr<IXMLDocument> doc = LoadXMLDocument(f.path);
    for (auto _ : state)
        doc->SaveToFile(f.out);
    // Both sides' files are read back by the library.
    benchratio::agree("engine", "save", documentDigest(LoadXMLDocument(f.out).get()));
    label(state);
}

#ifdef KTB_BENCH_PUGIXML
// The same walk as the overload above, digesting in the same order so that equal documents give
// equal digests. No decoding is needed, as pugixml's char strings are UTF-8.
std::string documentDigest(const pugi::xml_document &doc)
{
    benchratio::Digest digest;
    std::vector<pugi::xml_node> stack{doc.document_element()};
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        digest.text(node.name());
        for (const pugi::xml_attribute &a : node.attributes())
            digest.text(a.name()).text(a.value());
        std::vector<pugi::xml_node> children;
        for (const pugi::xml_node &child : node.children())
            if (child.type() == pugi::node_element)
                children.push_back(child);
        digest.integer(static_cast<long long>(children.size()));
        stack.insert(stack.end(), children.rbegin(), children.rend());
    }
    return digest.hex();
}

void BM_PugiLoad(benchmark::State &state)
{
    Fixture &f = fixture();
    const QByteArray path = f.path.toLocal8Bit();
    for (auto _ : state) {
        // On the heap, so that delete can destroy it inside the pause; a local object would be
        // destroyed at the end of the loop body, with the timing running again.
        auto *doc = new pugi::xml_document;
        if (!doc->load_file(path.constData()))
            state.SkipWithError("pugixml failed");
        benchmark::DoNotOptimize(doc->first_child());
        state.PauseTiming();
        benchratio::agree("pugixml", "load", documentDigest(*doc));
        delete doc;
        state.ResumeTiming();
    }
    label(state);
}

void BM_PugiSave(benchmark::State &state)
{
    Fixture &f = fixture();
    pugi::xml_document doc;
    doc.load_file(f.path.toLocal8Bit().constData());
    // The path is converted before the loop, which leaves only the saving inside it.
    const QByteArray out = f.out.toLocal8Bit();
    for (auto _ : state)
        doc.save_file(out.constData(), "    ", pugi::format_default, pugi::encoding_utf8);
    benchratio::agree("pugixml", "save", documentDigest(LoadXMLDocument(f.out).get()));
    label(state);
}

#endif


// What a loaded document holds at the least: the bytes of its attributes' ASCII values (the
// codes, units and figures), however it keeps them, worked out from the document generated.
double leastDocumentBytes()
{
    // The Chinese names are left out, since their size depends on the encoding: two bytes a
    // character in GBK, three in UTF-8. The root's code is left out as well, which only lowers the
    // bound.
    const char *units[] = {"m2", "m3", "t", "m"};
    const int unitWorks = 20, perUnit = kBills / unitWorks;
    double bytes = 0;
    for (int u = 0; u < unitWorks; ++u) {
        bytes += QByteArray("{7C3A" + QByteArray::number(u).rightJustified(4, '0') + "-1B2C-4D5E-8F90-A1B2C3D4E5F6}").size();
        for (int b = 0; b < perUnit; ++b) {
            const int k = u * perUnit + b;
            // The 4 stands for the code's leading 0101, and the 2 below for a norm code's letter
            // and hyphen. Bill 30005 adds 13 + 2 + 6 + 4 = 25, and its norms 8 + 7 + 8 = 23.
            bytes += QByteArray::number(100000000 + k).size() + 4 + std::strlen(units[k % 4]) +
                     QByteArray::number(1 + (k % 997) * 1.25).size() + QByteArray::number(10 + (k % 113) * 0.37).size();
            for (int n = 0; n < 3; ++n)
                bytes += 2 + QByteArray::number(n + 1).size() + QByteArray::number(k % 50).size() +
                         QByteArray::number(0.25 * (n + 1)).size();
        }
    }
    return bytes;
}

// The measured child's document must be the one generated, every element of it, and its peak at
// least what such a document holds.
void checkMemory(benchmark::State &state, const char *side, const benchmem::ChildCost &cost)
{
    Fixture &f = fixture();
    state.counters["ratio_MB"] = cost.peakMB;
    // The peak is turned back into bytes before dividing: 100 MB for a file of 50 MB gives 2.
    state.counters["per_file_byte"] = cost.peakMB * (1 << 20) / double(f.bytes);
    benchratio::agree(side, "memory: document", cost.result);
    // An empty text means that the peak reaches the bound; any other is reported as the
    // benchmark's error.
    const std::string below = benchmem::peakBelow(cost.peakMB, leastDocumentBytes());
    if (!below.empty())
        state.SkipWithError(below.c_str());
    label(state);
}

void BM_OursPeakMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    benchmem::ChildCost cost;
    for (auto _ : state)
        cost = benchmem::costInChild([&]() -> benchmem::Description {
            // The returned lambda shares ownership of the document, which therefore outlives this
            // function and can still be digested afterwards. The digest is left to that lambda and
            // is not made along with the load.
            auto doc = std::make_shared<KIntfPtr<IXMLDocument>>(LoadXMLDocument(f.path));
            return [doc] { return documentDigest(doc->get()); };
        });
    checkMemory(state, "engine", cost);
}

#ifdef KTB_BENCH_PUGIXML
void BM_PugiPeakMemory(benchmark::State &state)
{
    Fixture &f = fixture();
    benchmem::ChildCost cost;
    for (auto _ : state)
        cost = benchmem::costInChild([&]() -> benchmem::Description {
            // An xml_document cannot be copied, so the lambda holds it through a shared pointer.
            auto doc = std::make_shared<pugi::xml_document>();
            // This runs in the child, where marking the benchmark's state would not reach the
            // parent. The failure travels as the result text instead, and is compared in place of
            // a digest.
            if (!doc->load_file(f.path.toLocal8Bit().constData()))
                return [] { return std::string("pugixml failed"); };
            return [doc] { return documentDigest(*doc); };
        });
    checkMemory(state, "pugixml", cost);
}

#endif

} // namespace

// Memory first, while the process holds nothing else.
BENCHMARK(BM_OursPeakMemory)->Name("engine:memory")->Unit(benchmark::kMillisecond)->Iterations(1);
#ifdef KTB_BENCH_PUGIXML
BENCHMARK(BM_PugiPeakMemory)->Name("pugixml:memory")->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
// The iteration count is fixed, so the library does not pick one itself.
BENCHMARK(BM_OursLoad)->Name("engine:load")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OursSave)->Name("engine:save")->Unit(benchmark::kMillisecond)->Iterations(3);
#ifdef KTB_BENCH_PUGIXML
BENCHMARK(BM_PugiLoad)->Name("pugixml:load")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PugiSave)->Name("pugixml:save")->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

int main(int argc, char **argv)
{
    // All three cases expect the same digest, since a saved file read back must equal the document
    // as loaded. The case names must match those passed to agree.
    benchratio::expect("load", expectedDocument());
    benchratio::expect("save", expectedDocument());
    benchratio::expect("memory: document", expectedDocument());
    return benchratio::main(argc, argv);
}
