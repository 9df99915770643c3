// The plug-in's SHA-1 of a large stream beside OpenSSL's, and writing a document of 10,000 nodes
// beside Qt's stream writer producing the same text. Outside the timing each side's last timed
// result is compared with what was worked out apart: Qt's own SHA-1 of the bytes, and the
// document's text written out by hand.
#include "benchratio.h"

#include "shared/kqshash.h"
#include "shared/vastoxmlconvert.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QXmlStreamWriter>
#include <algorithm>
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
    QByteArray digest;
    for (auto _ : state) {
        digest = engineSha1(bytes);
        benchmark::DoNotOptimize(digest.data());
    }
    benchratio::agree("engine", "sha1", digest.toHex().toStdString());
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
    QByteArray digest;
    for (auto _ : state) {
        digest = opensslSha1(bytes);
        benchmark::DoNotOptimize(digest.data());
    }
    benchratio::agree("openssl", "sha1", digest.toHex().toStdString());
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

// The document by hand: each detail's root code and its usage i / 4 in its shortest form.
QByteArray expectedXml()
{
    QByteArray text = "<NormItem>";
    static const char *const kQuarters[] = {"", ".25", ".5", ".75"};
    for (int i = 0; i < kNodes; ++i)
        text += "<LMMDetail RootCode=\"R" + QByteArray::number(i) + "\" Usage=\"" + QByteArray::number(i / 4) + kQuarters[i % 4] + "\"/>";
    return text + "</NormItem>";
}

// A text's size and digest, and where it first differs from the text by hand.
std::string textResult(const QByteArray &text)
{
    const QByteArray want = expectedXml();
    int at = 0;
    while (at < text.size() && at < want.size() && text[at] == want[at])
        ++at;
    std::string result = std::to_string(text.size()) + " bytes " + QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex().toStdString();
    if (text != want)
        result += " (from byte " + std::to_string(at) + ": \"" + text.mid(std::max(0, at - 20), 60).toStdString() + "\")";
    return result;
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
    QByteArray text;
    for (auto _ : state) {
        text = engineXml();
        benchmark::DoNotOptimize(text.size());
    }
    benchratio::agree("engine", "xmlwrite", textResult(text));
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
    QByteArray text;
    for (auto _ : state) {
        text = qtXml();
        benchmark::DoNotOptimize(text.size());
    }
    benchratio::agree("qt", "xmlwrite", textResult(text));
}
BENCHMARK(BM_qt_xmlwrite)->Name("qt:xmlwrite")->Unit(benchmark::kMillisecond)->Repetitions(benchratio::repetitions())->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("sha1", QCryptographicHash::hash(digestInput(), QCryptographicHash::Sha1).toHex().toStdString());
    benchratio::expect("xmlwrite", textResult(expectedXml()));
    return benchratio::main(argc, argv);
}
