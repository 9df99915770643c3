// The plug-in's SHA-1 of a large stream beside OpenSSL's, and writing a document of 10,000 nodes
// beside Qt's stream writer producing the same text.
#include "benchratio.h"

#include "shared/kqshash.h"
#include "shared/vastoxmlconvert.h"

#include <QBuffer>
#include <QXmlStreamWriter>
#include <openssl/evp.h>

namespace {

constexpr int kDigestBytes = 64 * 1024 * 1024;
constexpr int kNodes = 10000;

const QByteArray &digestInput()
{
    static const QByteArray bytes = [] {
        QByteArray b(kDigestBytes, '\0');
        quint32 x = 118;
        for (char &c : b) {
            x = x * 1664525u + 1013904223u;
            c = char(x >> 24);
        }
        return b;
    }();
    return bytes;
}

QByteArray engineSha1(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    quint8 digest[20];
    Sha1OfStream(digest, &buffer);
    return QByteArray(reinterpret_cast<const char *>(digest), sizeof digest);
}

void BM_engine_sha1(benchmark::State &state)
{
    const QByteArray &bytes = digestInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(engineSha1(bytes));
}
BENCHMARK(BM_engine_sha1)->Name("engine:sha1")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

// The same 1,024-byte reads from the same kind of stream, digested by OpenSSL.
QByteArray opensslSha1(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    EVP_MD_CTX *ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_sha1(), nullptr);
    char piece[1024];
    for (qint64 got; (got = buffer.read(piece, sizeof piece)) > 0;)
        EVP_DigestUpdate(ctx, piece, size_t(got));
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EVP_DigestFinal_ex(ctx, digest, &n);
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char *>(digest), int(n));
}

void BM_openssl_sha1(benchmark::State &state)
{
    const QByteArray &bytes = digestInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(opensslSha1(bytes));
}
BENCHMARK(BM_openssl_sha1)->Name("openssl:sha1")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

// A norm item with 10,000 detail rows of two attributes each, as the hash writes them.
TIntf<IXMLDocument> &document()
{
    static TIntf<IXMLDocument> doc = [] {
        TIntf<IXMLDocument> d = CreateXMLDocument(false, false);
        XMLNodePtr root = d->AddChild("NormItem");
        for (int i = 0; i < kNodes; ++i) {
            XMLNodePtr detail = root->AddChild("LMMDetail");
            detail->Attributes()->Add("RootCode")->SetAsString("R" + QByteArray::number(i));
            detail->Attributes()->Add("Usage")->SetAsFloat(i * 0.25);
        }
        return d;
    }();
    return doc;
}

QByteArray engineXml()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    document()->SaveToStream(&buffer);
    return buffer.data();
}

void BM_engine_xmlwrite(benchmark::State &state)
{
    document();
    for (auto _ : state)
        benchmark::DoNotOptimize(engineXml().size());
}
BENCHMARK(BM_engine_xmlwrite)->Name("engine:xmlwrite")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

QByteArray qtXml()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter w(&buffer);
    w.writeStartElement(QStringLiteral("NormItem"));
    for (int i = 0; i < kNodes; ++i) {
        w.writeEmptyElement(QStringLiteral("LMMDetail"));
        w.writeAttribute(QStringLiteral("RootCode"), QLatin1Char('R') + QString::number(i));
        w.writeAttribute(QStringLiteral("Usage"), QString::number(i * 0.25, 'g', 15));
    }
    w.writeEndElement();
    return buffer.data();
}

void BM_qt_xmlwrite(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(qtXml().size());
}
BENCHMARK(BM_qt_xmlwrite)->Name("qt:xmlwrite")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::require(engineSha1(digestInput()) == opensslSha1(digestInput()), "sha1: the digests differ");
    const QByteArray engine = engineXml(), qt = qtXml();
    benchratio::require(engine == qt, "xmlwrite: the texts differ (engine " + std::to_string(engine.size()) +
                                          " bytes, qt " + std::to_string(qt.size()) + "): engine begins \"" +
                                          engine.left(80).toStdString() + "\", qt \"" + qt.left(80).toStdString() +
                                          "\"");
    return benchratio::main(argc, argv);
}
