// Writing a block memory stream in 60 KiB pieces, beside appending the same pieces to a
// QByteArray. The sizes run from 64 MiB to 512 MiB: with linear growth the throughput stays flat
// across them and the engine stays within a small factor of the byte array. After the last write
// of each size, outside the timing, the bytes each side holds are compared with the pieces written.
#include "benchratio.h"
#include "kmemorystream.h"
#include <QByteArray>
#include <benchmark/benchmark.h>
#include <cstring>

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

// The bytes a side holds after its last write, read back in pieces.
template <typename Read>
std::string digestOf(qint64 size, Read read)
{
    benchratio::Digest digest;
    QByteArray buffer(int(kPiece), Qt::Uninitialized);
    for (qint64 done = 0; done < size;) {
        const qint64 n = read(buffer.data(), std::min(kPiece, size - done));
        if (n <= 0)
            break;
        digest.bytes(buffer.constData(), size_t(n));
        done += n;
    }
    return digest.hex();
}

void engineWrite(benchmark::State &state)
{
    const qint64 total = state.range(0) * 1024 * 1024;
    const QByteArray &data = piece();
    qint64 runs = 0;
    for (auto _ : state) {
        KBlockMemoryStream stream(QIODevice::ReadWrite);
        for (qint64 done = 0; done < total; done += kPiece)
            stream.write(data.constData(), std::min(kPiece, total - done));
        benchmark::DoNotOptimize(stream.size());
        if (++runs == state.max_iterations) {
            state.PauseTiming();
            stream.seek(0);
            benchratio::agree("engine", "write/" + std::to_string(state.range(0)),
                              digestOf(stream.size(), [&](char *to, qint64 n) { return stream.read(to, n); }));
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * total);
}

void byteArrayWrite(benchmark::State &state)
{
    const qint64 total = state.range(0) * 1024 * 1024;
    const QByteArray &data = piece();
    qint64 runs = 0;
    for (auto _ : state) {
        QByteArray array;
        for (qint64 done = 0; done < total; done += kPiece)
            array.append(data.constData(), int(std::min(kPiece, total - done)));
        benchmark::DoNotOptimize(array.size());
        if (++runs == state.max_iterations) {
            state.PauseTiming();
            qint64 at = 0;
            benchratio::agree("qbytearray", "write/" + std::to_string(state.range(0)),
                              digestOf(array.size(), [&](char *to, qint64 n) {
                                  std::memcpy(to, array.constData() + at, size_t(n));
                                  at += n;
                                  return n;
                              }));
            state.ResumeTiming();
        }
    }
    state.SetBytesProcessed(state.iterations() * total);
}

} // namespace

// The bytes of a size as written: the piece again and again, the last one cut.
std::string expectedBytes(qint64 size)
{
    benchratio::Digest digest;
    for (qint64 done = 0; done < size; done += kPiece)
        digest.bytes(piece().constData(), size_t(std::min(kPiece, size - done)));
    return digest.hex();
}

// QByteArray holds at most 2 GiB, so 512 MiB is the largest common size.
BENCHMARK(engineWrite)->Name("engine:write")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(byteArrayWrite)->Name("qbytearray:write")->Arg(64)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv)
{
    for (int size : {64, 128, 256, 512})
        benchratio::expect("write/" + std::to_string(size), expectedBytes(qint64(size) * 1024 * 1024));
    return benchratio::main(argc, argv);
}
