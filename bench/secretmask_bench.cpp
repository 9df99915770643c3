// The log's mask over 8 MiB of each shape a request or a record holds (a form of many pairs,
// XML entities, JSON members, one long value, many lines), against a plain scan of the same text
// that writes the result for that shape alone: a copy where nothing is hidden, the shape's
// secret replaced where one is. Outside the timing each side's last result must be the shape's
// masked form written out (its first part, then its repeated part as often); the engine's side
// also counts the characters the mask looked at per character of text (looks_per_char), which
// stays the same for every length when the mask is linear.
#include "benchratio.h"
#include "text/ksecretmask.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 8 * 1024 * 1024;

struct Shape {
    const char *name;
    const char *first;
    const char *repeated;
    const char *maskedFirst;
    const char *maskedRepeated; // null: as it was
    // The plain scan's work for this shape alone.
    std::function<QString(const QString &)> plain;
};

// A copy a character at a time: the least a scan of the text does.
QString copied(const QString &text)
{
    QString out;
    out.resize(text.size());
    QChar *to = out.data();
    for (const QChar c : text)
        *to++ = c;
    return out;
}

const std::vector<Shape> &shapes()
{
    static const std::vector<Shape> all{
        {"form", "", "a=b&", "", nullptr, copied},
        {"entities", "", "&lt;password&gt;pw&lt;/password&gt; ", "", "&lt;password&gt;***&lt;/password&gt; ",
         [](const QString &t) { return QString(t).replace(QStringLiteral("&gt;pw&lt;"), QStringLiteral("&gt;***&lt;")); }},
        {"quotes", "", "{\"token\":\"v\"},", "", "{\"token\":\"***\"},",
         [](const QString &t) { return QString(t).replace(QStringLiteral(":\"v\""), QStringLiteral(":\"***\"")); }},
        {"longvalue", "password=", "x", "password=***", "",
         [](const QString &t) {
             // The value runs to its line's end, which the scan walks to.
             const int from = t.indexOf(QLatin1Char('=')) + 1;
             int end = from;
             while (end < t.size() && t.at(end) != QLatin1Char('\n'))
                 ++end;
             return t.left(from) + QStringLiteral("***") + t.mid(end);
         }},
        {"lines", "", "password:\nv\n", "", "password:\n***\n",
         [](const QString &t) { return QString(t).replace(QStringLiteral("\nv\n"), QStringLiteral("\n***\n")); }},
    };
    return all;
}

struct Made {
    QString text;
    QString expected;
};

Made made(const Shape &shape)
{
    const QString first = QString::fromUtf8(shape.first);
    const QString repeated = QString::fromUtf8(shape.repeated);
    const int count = (kSize - first.size() + repeated.size() - 1) / repeated.size();
    Made m;
    m.text = first + repeated.repeated(count);
    m.expected = QString::fromUtf8(shape.maskedFirst) +
                 (shape.maskedRepeated ? QString::fromUtf8(shape.maskedRepeated) : repeated).repeated(count);
    return m;
}

const Made &madeFor(size_t which)
{
    static std::vector<Made> all;
    if (all.empty())
        for (const Shape &shape : shapes())
            all.push_back(made(shape));
    return all[which];
}

std::string digestOf(const QString &text)
{
    return benchratio::Digest().bytes(text.constData(), size_t(text.size()) * sizeof(QChar)).hex();
}

std::string caseName(size_t which) { return std::string("mask/") + shapes()[which].name; }

void engineMask(benchmark::State &state)
{
    const size_t which = size_t(state.range(0));
    const QString &text = madeFor(which).text;
    QString out;
    qint64 looks = 0;
    for (auto _ : state) {
        const qint64 before = ksecret::charactersExamined();
        out = ksecret::mask(text);
        looks = ksecret::charactersExamined() - before;
        benchmark::DoNotOptimize(out.constData());
    }
    state.counters["looks_per_char"] = double(looks) / text.size();
    benchratio::agree("engine", caseName(which), digestOf(out));
}

void plainMask(benchmark::State &state)
{
    const size_t which = size_t(state.range(0));
    const QString &text = madeFor(which).text;
    QString out;
    for (auto _ : state) {
        out = shapes()[which].plain(text);
        benchmark::DoNotOptimize(out.constData());
    }
    benchratio::agree("plain", caseName(which), digestOf(out));
}

} // namespace

int main(int argc, char **argv)
{
    for (size_t which = 0; which < shapes().size(); ++which) {
        benchratio::expect(caseName(which), digestOf(madeFor(which).expected));
        // Both sides of a case share its name, so that they pair.
        benchmark::RegisterBenchmark(("engine:" + caseName(which)).c_str(), engineMask)
            ->Arg(int64_t(which))
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(benchratio::repetitions());
        benchmark::RegisterBenchmark(("plain:" + caseName(which)).c_str(), plainMask)
            ->Arg(int64_t(which))
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(benchratio::repetitions());
    }
    return benchratio::main(argc, argv);
}
