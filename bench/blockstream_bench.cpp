// Writing a block memory stream in 60 KiB pieces, beside appending the same pieces to a
// QByteArray. The sizes run from 64 MiB to 512 MiB: with linear growth the throughput stays flat
// across them and the engine stays within a small factor of the byte array. After the last write
// of each size, outside the timing, the bytes each side holds are compared with the bytes written,
// read apart from the stream: the engine's saved to a file and read back with plain reads, the
// byte array's from its memory, each byte set against the pieces' pattern (byte n of a piece is
// 31 n + 7), none read through the stream's own reader.
#include "benchratio.h"
#include "kmemorystream.h"
#include <QByteArray>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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

// The byte at an offset of what was written: the pieces one after another, the last one cut.
char writtenByte(qint64 offset) { return char((offset % kPiece) * 31 + 7); }

// What a side holds, by the bytes a reader gives in turn: its size, and the first offset where a
// byte is not the one written.
template <typename Read>
std::string bytesResult(Read read)
{
    std::vector<char> buffer(static_cast<size_t>(kPiece));
    qint64 size = 0, wrong = -1;
    for (qint64 n; (n = read(buffer.data(), kPiece)) > 0; size += n)
        for (qint64 i = 0; i < n && wrong < 0; ++i)
            if (buffer[size_t(i)] != writtenByte(size + i))
                wrong = size + i;
    return std::to_string(size) + " bytes" + (wrong < 0 ? ", each as written" : ", from byte " + std::to_string(wrong) + " not as written");
}

// The engine's stream saved to a file, read back by the C library.
std::string savedBytesResult(KBlockMemoryStream &stream)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("stream.bin"));
    stream.saveToFile(path);
    std::FILE *file = std::fopen(path.toLocal8Bit().constData(), "rb");
    if (!file)
        return "the saved stream does not open";
    const std::string result = bytesResult([file](char *to, qint64 n) { return qint64(std::fread(to, 1, size_t(n), file)); });
    std::fclose(file);
    return result;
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
            benchratio::agree("engine", "write/" + std::to_string(state.range(0)), savedBytesResult(stream));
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
            benchratio::agree("qbytearray", "write/" + std::to_string(state.range(0)), bytesResult([&](char *to, qint64 n) {
                                  n = std::min(n, qint64(array.size()) - at);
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

// Every byte of a size as written.
std::string expectedBytes(qint64 size)
{
    return std::to_string(size) + " bytes, each as written";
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
