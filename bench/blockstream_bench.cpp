// Writing a block memory stream in 60 KiB pieces, beside appending the same pieces to a
// QByteArray. The sizes run from 64 MiB to 512 MiB: with linear growth the throughput stays flat
// across them and the engine stays within a small factor of the byte array. After the last write
// of each size, outside the timing, the bytes each side holds are compared with the bytes written,
// taken apart from the stream's reader: the engine's as the stream saves itself to a device of the
// benchmark's own, the byte array's from its memory, each byte set against the pieces' pattern
// (byte n of a piece is 31 n + 7).
#include "benchratio.h"
#include "kmemorystream.h"
#include <QByteArray>
#include <QIODevice>
#include <benchmark/benchmark.h>
#include <string>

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

// The bytes a side holds, handed over in turn, each set against the one written: their count,
// and the first offset where a byte is not the one written.
struct ByteCheck {
    qint64 size = 0, wrong = -1;
    void add(const char *data, qint64 n)
    {
        for (qint64 i = 0; i < n && wrong < 0; ++i)
            if (data[i] != writtenByte(size + i))
                wrong = size + i;
        size += n;
    }
    std::string result() const
    {
        return std::to_string(size) + " bytes" +
               (wrong < 0 ? ", each as written" : ", from byte " + std::to_string(wrong) + " not as written");
    }
};

// Where the engine's stream is saved: a device of this program's own that checks each byte it is
// handed and keeps none.
class CheckedSink : public QIODevice {
public:
    CheckedSink() { open(QIODevice::WriteOnly); }
    ByteCheck check;

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 n) override
    {
        check.add(data, n);
        return n;
    }
};

// The engine's stream as it saves itself, never through its reader.
std::string savedBytesResult(KBlockMemoryStream &stream)
{
    CheckedSink sink;
    stream.saveToStream(&sink);
    return sink.check.result();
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
            ByteCheck check;
            check.add(array.constData(), array.size());
            benchratio::agree("qbytearray", "write/" + std::to_string(state.range(0)), check.result());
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
