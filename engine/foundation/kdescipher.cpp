/*
 * Enciphers and deciphers data with DES and two-key triple DES, from a single 8-byte block up to
 * streams and byte arrays. The functions that take a key first expand it into a schedule and then
 * run a block function over the data. Direction lies in the order of the round keys, so the same
 * block code serves both ways. The schedule travels as an untyped pointer beside a BlockFn that
 * casts it back, and the two must match. The stream and data forms share the framing in
 * cryptStream, while the buffer forms keep the length. The lookup tables are shared by all calls
 * and built on first use.
 */
#include "kdescipher.h"

#include "ki18n.h"
#include "kvnexception.h"

#include <QBuffer>
#include <QIODevice>

#include <cstring>
#include <memory>

namespace {

// Tables of the standard; bit 1 is the most significant bit.
const quint8 kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                        62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                        57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                        61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

const quint8 kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                       2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

const quint8 kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                         10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                         63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                         14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Entries up to 28 pick from the first key half and fill the groups of the first four S-boxes; the
// later ones pick from the second half for the other four.
const quint8 kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                         23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                         41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                         44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// The shifts add up to 28, the width of a key half, so after the last round both halves are back
// where they began.
const quint8 kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 outputs stored flat, so an output sits at row * 16 + column.
const quint8 kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,
     0,  15, 7,  4, 14, 2,  13, 1,  10, 6,  12, 11, 9,  5,  3, 8,
     4,  1,  14, 8, 13, 6,  2,  11, 15, 12, 9,  7,  3,  10, 5, 0,
     15, 12, 8,  2, 4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6, 13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10,
     3,  13, 4,  7,  15, 2,  8,  14, 12, 0, 1,  10, 6,  9, 11, 5,
     0,  14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,  9,  3, 2,  15,
     13, 8,  10, 1,  3,  15, 4,  2,  11, 6, 7,  12, 0,  5, 14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,
     13, 7,  0,  9,  3, 4,  6,  10, 2,  8,  5,  14, 12, 11, 15, 1,
     13, 6,  4,  9,  8, 15, 3,  0,  11, 1,  2,  12, 5,  10, 14, 7,
     1,  10, 13, 0,  6, 9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3, 0,  6,  9,  10, 1,  2, 8, 5,  11, 12, 4,  15,
     13, 8,  11, 5, 6,  15, 0,  3,  4,  7, 2, 12, 1,  10, 14, 9,
     10, 6,  9,  0, 12, 11, 7,  13, 15, 1, 3, 14, 5,  2,  8,  4,
     3,  15, 0,  6, 10, 1,  13, 8,  9,  4, 5, 11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8,  5,  3,  15, 13, 0, 14, 9,
     14, 11, 2,  12, 4,  7,  13, 1,  5,  0,  15, 10, 3,  9, 8,  6,
     4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,  6,  3, 0,  14,
     11, 8,  12, 7,  1,  14, 2,  13, 6,  15, 0,  9,  10, 4, 5,  3},
    {12, 1,  10, 15, 9, 2,  6,  8,  0,  13, 3,  4,  14, 7,  5,  11,
     10, 15, 4,  2,  7, 12, 9,  5,  6,  1,  13, 14, 0,  11, 3,  8,
     9,  14, 15, 5,  2, 8,  12, 3,  7,  0,  4,  10, 1,  13, 11, 6,
     4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0, 8,  13, 3,  12, 9, 7,  5,  10, 6, 1,
     13, 0,  11, 7,  4,  9, 1,  10, 14, 3,  5, 12, 2,  15, 8, 6,
     1,  4,  11, 13, 12, 3, 7,  14, 10, 15, 6, 8,  0,  5,  9, 2,
     6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0, 15, 14, 2,  3, 12},
    {13, 2,  8,  4, 6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,
     1,  15, 13, 8, 10, 3,  7,  4,  12, 5,  6,  11, 0,  14, 9,  2,
     7,  11, 4,  1, 9,  12, 14, 2,  0,  6,  10, 13, 15, 3,  5,  8,
     2,  1,  14, 7, 4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Bit `position` (1-based from the most significant of `width` bits) of value.
inline quint64 bitAt(quint64 value, int position, int width)
{
    // Position must lie between 1 and width: with width 64, position 1 shifts by 63 and position
    // 64 by 0.
    return (value >> (width - position)) & 1;
}

// Entry i of the table names the input bit that becomes output bit i + 1, so the output may be
// narrower than the input. It goes bit by bit and serves only the key setup; the data path uses
// the prebuilt tables.
quint64 permute(quint64 value, const quint8 *table, int outWidth, int inWidth)
{
    quint64 out = 0;
    for (int i = 0; i < outWidth; ++i)
        out = (out << 1) | bitAt(value, table[i], inWidth);
    return out;
}

// Lookup tables built once from the standard's tables: the initial and final permutations one
// byte at a time, and each S-box combined with P.
struct Tables {
    // Entry [byte][v] is what value v in that byte, 0 being the most significant, adds to the
    // permuted 64-bit result.
    quint64 ip[8][256];
    quint64 fp[8][256];
    // Indexed by box and by the six bits left after the round key is mixed in.
    quint32 sp[8][64];

    Tables()
    {
        // Turns the table round: kIP[0] is 58, so inverse[57] becomes 1, and the final permutation
        // takes its output bit 58 from input bit 1.
        quint8 inverse[64];
        for (int i = 0; i < 64; ++i)
            inverse[kIP[i] - 1] = quint8(i + 1);
        // The permutations move bits alone: each entry is the union of the images of its bits,
        // and the image of every single bit comes from one pass over the table (the first load
        // of a process builds these).
        quint64 ipBit[64] = {}, fpBit[64] = {};
        for (int i = 0; i < 64; ++i) {
            // The index counts from the least significant bit, the table from the most
            // significant. For i = 0 the input bit 58 has index 6, and its image is the top bit, 1
            // << 63.
            ipBit[64 - kIP[i]] |= quint64(1) << (63 - i);
            fpBit[64 - inverse[i]] |= quint64(1) << (63 - i);
        }
        for (int byte = 0; byte < 8; ++byte) {
            ip[byte][0] = 0;
            fp[byte][0] = 0;
            for (int v = 1; v < 256; ++v) {
                // Isolates the lowest set bit. For v = 6 low is 2, and the entry is the union of
                // entries 4 and 2, both smaller than v and so already filled.
                const int low = v & -v;
                if (low == v) {
                    // Byte 0 covers bits 56 to 63 and byte 7 covers bits 0 to 7, matching the
                    // shift in applyByteTable.
                    const int bit = 56 - 8 * byte + __builtin_ctz(unsigned(v));
                    ip[byte][v] = ipBit[bit];
                    fp[byte][v] = fpBit[bit];
                    continue;
                }
                ip[byte][v] = ip[byte][v ^ low] | ip[byte][low];
                fp[byte][v] = fp[byte][v ^ low] | fp[byte][low];
            }
        }
        quint32 pBit[32] = {};
        for (int i = 0; i < 32; ++i)
            pBit[32 - kP[i]] |= quint32(1) << (31 - i);
        for (int box = 0; box < 8; ++box) {
            for (int v = 0; v < 64; ++v) {
                // The outer two of the six bits choose the row and the inner four the column. For
                // v = 33, binary 100001, that is row 3, column 0, which in box 0 holds 15.
                const int row = ((v >> 4) & 2) | (v & 1);
                const int column = (v >> 1) & 15;
                // Box 0 fills the top four bits of the word and box 7 the lowest four, which is
                // the order P expects.
                quint32 s = quint32(kS[box][row * 16 + column]) << (28 - 4 * box);
                quint32 out = 0;
                // Each pass clears the lowest set bit, so at most four passes move the box's
                // output through P.
                for (; s; s &= s - 1)
                    out |= pBit[__builtin_ctz(s)];
                sp[box][v] = out;
            }
        }
    }
};

const Tables &tables()
{
    // A function-local static is initialised once on the first call, even when several threads
    // arrive together, and is only read afterwards.
    static const Tables t;
    return t;
}

// Since a permutation moves each bit by itself, the images of the eight bytes can be looked up
// separately and merged with OR.
inline quint64 applyByteTable(const quint64 (*table)[256], quint64 value)
{
    quint64 out = 0;
    for (int byte = 0; byte < 8; ++byte)
        out |= table[byte][(value >> (56 - 8 * byte)) & 0xFF];
    return out;
}

inline quint32 rotl(quint32 v, int n)
{
    // Brings a negative count into range, so that -1 becomes 31, a rotation right by one. A count
    // of 0 is handled apart because shifting a 32-bit value by 32 is undefined.
    n &= 31;
    return n ? (v << n) | (v >> (32 - n)) : v;
}

inline quint32 feistel(quint32 right, quint64 subKey, const Tables &t)
{
    quint32 out = 0;
    for (int box = 0; box < 8; ++box) {
        // The expansion gives box j the bits 4j .. 4j+5 of R (1-based, wrapping around).
        const quint32 chunk = (rotl(right, 4 * box - 1) >> 26) & 63;
        // The 48-bit round key is used in groups of six from the top: box 0 shifts by 42, box 7 by
        // 0.
        const quint32 key = quint32(subKey >> (42 - 6 * box)) & 63;
        // P sends the outputs of different boxes to different bits, so OR joins them without loss.
        out |= t.sp[box][chunk ^ key];
    }
    return out;
}

const char *const kInvalidCipherData = "Invalid enciphered data";
const char *const kWriteFailed = "Write to device failed: %s";

// A short write counts as a failure just like an error return. Length 0 skips the device, which
// happens when the last deciphered block carries no data.
void writeOrRaise(QIODevice *destination, const char *data, qint64 length)
{
    if (length > 0 && destination->write(data, length) != length)
        kvnErrorFmt(getKVNi18nStr(kWriteFailed), destination->errorString(), -1);
}

// Reads up to length bytes, looping over short reads.
qint64 readFully(QIODevice *source, char *data, qint64 length)
{
    qint64 total = 0;
    while (total < length) {
        const qint64 got = source->read(data + total, length - total);
        // End of data and a read error both stop the loop, so callers recognise either by a total
        // below the requested length.
        if (got <= 0)
            break;
        total += got;
    }
    return total;
}

using BlockFn = void (*)(const void *schedule, quint8 *block);

// Must be paired with a KDesKeySchedule, as runTriple must be with a KTripleDesKeySchedule; the
// compiler cannot check the cast.
void runSingle(const void *schedule, quint8 *block)
{
    desCryptBlock(*static_cast<const KDesKeySchedule *>(schedule), block);
}

void runTriple(const void *schedule, quint8 *block)
{
    tripleDesCryptBlock(*static_cast<const KTripleDesKeySchedule *>(schedule), block);
}

qint64 cryptStream(QIODevice *source, QIODevice *destination, const void *schedule, BlockFn fn,
                   bool encipher)
{
    if (!source || !destination)
        kvnError(QString(), -1);
    // The amount of data is fixed here, before the first read, and decides which block is the last
    // one.
    const qint64 n = qMax<qint64>(0, source->size() - source->pos());
    const qint64 blocks = n / 8;
    // A multiple of 8, so a full chunk ends on a block boundary.
    constexpr qint64 chunk = 65536;
    std::unique_ptr<char[]> buffer(new char[chunk]);

    // Whole blocks of the body, read and written a chunk at a time.
    auto body = [&](qint64 count) {
        qint64 remaining = count * 8;
        while (remaining > 0) {
            const qint64 want = qMin(chunk, remaining);
            const qint64 got = readFully(source, buffer.get(), want);
            const qint64 whole = got - got % 8;
            for (qint64 off = 0; off < whole; off += 8)
                fn(schedule, reinterpret_cast<quint8 *>(buffer.get() + off));
            // On a short read the whole blocks that did arrive are still processed and written
            // before the error is raised.
            writeOrRaise(destination, buffer.get(), whole);
            if (got < want)
                kvnError(QString(), -1); // a block could not be read whole
            remaining -= got;
        }
    };

    quint8 last[8];
    if (encipher) {
        body(blocks);
        // With 20 bytes the body takes 16 and r is 4, giving 24 bytes of output. With 16 bytes r
        // is 0 and a block without data follows, because the reader needs a count in every case.
        const int r = int(n % 8);
        // Fills the gap between the data and the count with zeros, so equal input gives equal
        // output.
        memset(last, 0, sizeof last);
        if (readFully(source, reinterpret_cast<char *>(last), r) < r)
            kvnError(QString(), -1);
        last[7] = quint8(r);
        fn(schedule, last);
        writeOrRaise(destination, reinterpret_cast<const char *>(last), 8);
        return 8;
    }

    // Even empty input was framed as one block, so fewer than 8 bytes cannot be enciphered data.
    if (blocks == 0)
        kvnError(QString(), -1);
    // The last block is held back because only part of it is data. The body is already written
    // when the count is checked, so the destination may hold output although an error is raised.
    body(blocks - 1);
    if (readFully(source, reinterpret_cast<char *>(last), 8) < 8)
        kvnError(QString(), -1);
    fn(schedule, last);
    // A count above 7 cannot come from the framing: wrong key or damaged data.
    if (last[7] > 7)
        kvnError(getKVNi18nStr(kInvalidCipherData), -1);
    const qint64 count = last[7];
    writeOrRaise(destination, reinterpret_cast<const char *>(last), count);
    return count;
}

// Wraps the memory in two QBuffers so that cryptStream does the framing. Null data counts as
// empty: enciphering it yields one 8-byte block, deciphering it raises an error.
QByteArray cryptData(const char *data, qint64 length, const void *schedule, BlockFn fn,
                     bool encipher)
{
    if (!data || length < 0)
        length = 0;
    // fromRawData does not copy, so the caller's memory must stay valid for the length of this
    // call.
    QByteArray input = QByteArray::fromRawData(data ? data : "", int(length));
    QBuffer source(&input);
    source.open(QIODevice::ReadOnly);
    QByteArray output;
    // Enciphering 20 bytes needs (20 / 8 + 1) * 8 = 24; when deciphering, the output is shorter
    // than the input.
    output.reserve(int(encipher ? (length / 8 + 1) * 8 : length));
    QBuffer destination(&output);
    destination.open(QIODevice::WriteOnly);
    cryptStream(&source, &destination, schedule, fn, encipher);
    destination.close();
    return output;
}

QByteArray cryptBuffer(const char *data, qint64 length, const void *schedule, BlockFn fn)
{
    if (!data || length <= 0)
        return QByteArray();
    // Copying everything first is what carries the tail over: of 20 bytes, those at 0 to 15 are
    // then processed and the last four stay as they were.
    QByteArray out(data, int(length));
    quint8 *bytes = reinterpret_cast<quint8 *>(out.data());
    for (qint64 off = 0; off + 8 <= length; off += 8)
        fn(schedule, bytes + off);
    return out;
}

} // namespace

void desLoadBlock(const quint8 *bytes, quint32 &left, quint32 &right)
{
    // Big-endian, first byte highest. The casts come before the shifts because a byte of 0x80 or
    // more shifted by 24 would overflow a signed int.
    left = quint32(bytes[0]) << 24 | quint32(bytes[1]) << 16 | quint32(bytes[2]) << 8 | bytes[3];
    right = quint32(bytes[4]) << 24 | quint32(bytes[5]) << 16 | quint32(bytes[6]) << 8 | bytes[7];
}

void desStoreBlock(quint32 left, quint32 right, quint8 *bytes)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = quint8(left >> (24 - 8 * i));
        bytes[4 + i] = quint8(right >> (24 - 8 * i));
    }
}

void desInitialPermutation(quint32 &left, quint32 &right)
{
    const quint64 v = applyByteTable(tables().ip, quint64(left) << 32 | right);
    left = quint32(v >> 32);
    right = quint32(v);
}

void desFinalPermutation(quint32 &left, quint32 &right)
{
    const quint64 v = applyByteTable(tables().fp, quint64(left) << 32 | right);
    left = quint32(v >> 32);
    right = quint32(v);
}

// Reads exactly 8 bytes of key. The round keys are first derived in enciphering order and then
// stored in the order desCryptBlock will use them.
void desSetKey(const quint8 *key, KDesKeySchedule &schedule, bool encipher)
{
    quint64 k = 0;
    for (int i = 0; i < 8; ++i)
        k = (k << 8) | key[i];
    const quint64 cd = permute(k, kPC1, 56, 64); // parity bits dropped
    quint32 c = quint32(cd >> 28) & 0x0FFFFFFF;
    quint32 d = quint32(cd) & 0x0FFFFFFF;
    quint64 forward[16];
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // Rotates within 28 bits: the top bit comes back at the bottom and the mask drops its
            // copy in bit 28. The rotations build on those of the earlier rounds.
            c = ((c << 1) | (c >> 27)) & 0x0FFFFFFF;
            d = ((d << 1) | (d >> 27)) & 0x0FFFFFFF;
        }
        forward[round] = permute(quint64(c) << 28 | d, kPC2, 48, 56);
    }
    // Running the same rounds with the keys reversed undoes them, so for deciphering subKeys[0] is
    // forward[15].
    for (int round = 0; round < 16; ++round)
        schedule.subKeys[round] = forward[encipher ? round : 15 - round];
    schedule.encipher = encipher;
}

// Reads 16 bytes of key. The middle step runs the opposite way, so if both key halves are equal
// two steps cancel and the result is that of single DES.
void tripleDesSetKey(const quint8 *key, KTripleDesKeySchedule &schedule, bool encipher)
{
    desSetKey(key, schedule.schedule1, encipher);
    desSetKey(key + 8, schedule.schedule2, !encipher);
}

void desCryptBlock(const KDesKeySchedule &schedule, quint8 *block)
{
    // Fetched once per block and passed down, so the rounds do not go through tables() each time.
    const Tables &t = tables();
    quint32 left, right;
    desLoadBlock(block, left, right);
    desInitialPermutation(left, right);
    for (int round = 0; round < 16; ++round) {
        const quint32 next = left ^ feistel(right, schedule.subKeys[round], t);
        left = right;
        right = next;
    }
    // The halves are swapped before the final permutation.
    desFinalPermutation(right, left);
    // After the swapped call right holds the first half of the result, so it must be stored first
    // here too.
    desStoreBlock(right, left, block);
}

// The outer steps share one schedule, which makes the sequence a mirror image: with each schedule
// reversed, the same three calls decipher.
void tripleDesCryptBlock(const KTripleDesKeySchedule &schedule, quint8 *block)
{
    desCryptBlock(schedule.schedule1, block);
    desCryptBlock(schedule.schedule2, block);
    desCryptBlock(schedule.schedule1, block);
}

qint64 tripleDesCryptStream(QIODevice *source, QIODevice *destination, const quint8 *key,
                            bool encipher)
{
    KTripleDesKeySchedule schedule;
    tripleDesSetKey(key, schedule, encipher);
    return cryptStream(source, destination, &schedule, runTriple, encipher);
}

qint64 desCryptStream(QIODevice *source, QIODevice *destination, const quint8 *key, bool encipher)
{
    KDesKeySchedule schedule;
    desSetKey(key, schedule, encipher);
    return cryptStream(source, destination, &schedule, runSingle, encipher);
}

QByteArray tripleDesCryptData(const char *data, qint64 length, const quint8 *key, bool encipher)
{
    KTripleDesKeySchedule schedule;
    tripleDesSetKey(key, schedule, encipher);
    return cryptData(data, length, &schedule, runTriple, encipher);
}

QByteArray desCryptData(const char *data, qint64 length, const quint8 *key, bool encipher)
{
    KDesKeySchedule schedule;
    desSetKey(key, schedule, encipher);
    return cryptData(data, length, &schedule, runSingle, encipher);
}

// The direction goes only into the schedule, as there is no framing to add or remove. The key is
// expanded before the data is looked at, so it must be valid even for null data.
QByteArray tripleDesCryptBuffer(const char *data, qint64 length, const quint8 *key, bool encipher)
{
    KTripleDesKeySchedule schedule;
    tripleDesSetKey(key, schedule, encipher);
    return cryptBuffer(data, length, &schedule, runTriple);
}

QByteArray desCryptBuffer(const char *data, qint64 length, const quint8 *key, bool encipher)
{
    KDesKeySchedule schedule;
    desSetKey(key, schedule, encipher);
    return cryptBuffer(data, length, &schedule, runSingle);
}

// With 20 bytes, enciphering runs blocks at 0 and 8 and then the one at 12, so bytes 12 to 15 are
// processed twice; deciphering starts at 12. Fewer than 8 bytes leave no full block to overlap
// with and stay unchanged.
void desCryptBufferInPlace(char *buffer, qint64 length, const quint8 *key, bool encipher)
{
    if (!buffer || length < 8)
        return;
    KDesKeySchedule schedule;
    desSetKey(key, schedule, encipher);
    quint8 *bytes = reinterpret_cast<quint8 *>(buffer);
    const bool ragged = length % 8 != 0;
    // The overlapping last 8 bytes are done last when enciphering and first when deciphering,
    // so that each direction undoes the other.
    if (ragged && !encipher)
        desCryptBlock(schedule, bytes + length - 8);
    for (qint64 off = 0; off + 8 <= length; off += 8)
        desCryptBlock(schedule, bytes + off);
    if (ragged && encipher)
        desCryptBlock(schedule, bytes + length - 8);
}
