// Writing a block memory stream in 60 KiB pieces, beside appending the same pieces to a
// QByteArray. The sizes run from 64 MiB to 512 MiB: with linear growth the throughput stays flat
// across them and the engine stays within a small factor of the byte array.
#include "benchratio.h"
#include "kmemorystream.h"
#include <QByteArray>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 kPiece = 60 * 1024;

const QByteArray &piece()
{
    static const QByteArray bytes = [] {
        QByteArray b(int(kPiece), Qt::Uninitialized);
        for (int i = 0; i < b.size(); ++i)
            b[i] = char(i * 31 + 7);
        return b;
    }();
    return bytes;
}

void engineWrite(benchmark::State &state)
{
    const qint64 total = state.range(0) * 1024 * 1024;
    const QByteArray &data = piece();
    for (auto _ : state) {
        KBlockMemoryStream stream(QIODevice::ReadWrite);
        for (qint64 done = 0; done < total; done += kPiece)
            stream.write(data.constData(), std::min(kPiece, total - done));
        benchmark::DoNotOptimize(stream.size());
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void byteArrayWrite(benchmark::State &state)
{
    const qint64 total = state.range(0) * 1024 * 1024;
    const QByteArray &data = piece();
    for (auto _ : state) {
        QByteArray array;
        for (qint64 done = 0; done < total; done += kPiece)
            array.append(data.constData(), int(std::min(kPiece, total - done)));
        benchmark::DoNotOptimize(array.size());
    }
    state.SetBytesProcessed(state.iterations() * total);
}

} // namespace

// QByteArray holds at most 2 GiB, so 512 MiB is the largest common size.
BENCHMARK(engineWrite)->Name("engine:write")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(byteArrayWrite)->Name("qbytearray:write")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return benchratio::main(argc, argv); }
