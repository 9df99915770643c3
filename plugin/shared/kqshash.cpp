/*
 * Computes MD5 and SHA-1 by feeding input through a small state object: an Add step buffers bytes
 * until a 64-byte block is full and compresses it, and a Finish step pads, appends the bit count
 * and writes out the digest. The two algorithms share this shape but differ in byte order, MD5
 * being little-endian and SHA-1 big-endian. SHA-1 blocks go through one dispatcher that picks the
 * processor's instructions or the portable rounds, and both leave the same five words in h. A
 * state serves one message: Add any number of times, then Finish once.
 */
#include "shared/kqshash.h"

#include <QIODevice>
#include <atomic>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace {

// n must be 1 to 31, since 0 would shift by 32, which is undefined for a 32-bit value. Callers
// pass 1, 5, 30 or an entry of kMd5S.
inline quint32 Rol(quint32 x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Between calls used stays in 0..63 and only the first used bytes of block mean anything, so block
// needs no initial value. bits counts everything added, modulo 2^64.
struct TMd5State {
    quint64 bits = 0;
    quint32 h[4] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u};
    quint8 block[64];
    int used = 0;
};

const quint32 kMd5T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kMd5S[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9,  14, 20, 5, 9,
                       14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                       4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

// p needs 64 readable bytes but no alignment, because the words are assembled byte by byte. That
// also makes the result independent of the host's byte order.
void Md5Block(TMd5State &s, const quint8 *p)
{
    quint32 x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = quint32(p[4 * i]) | quint32(p[4 * i + 1]) << 8 | quint32(p[4 * i + 2]) << 16 | quint32(p[4 * i + 3]) << 24;
    quint32 a = s.h[0], b = s.h[1], c = s.h[2], d = s.h[3];
    for (int i = 0; i < 64; ++i) {
        quint32 f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // The masks walk the 16 words in another order in each group of rounds. Here i = 16
            // gives 81 & 15 = 1 and i = 17 gives 86 & 15 = 6, so each word is still used once per
            // group.
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const quint32 t = d;
        d = c;
        c = b;
        // f was computed before the variables moved, and a still holds its old value here.
        // Assigning a = t any earlier would feed the wrong word into the sum.
        b = b + Rol(a + f + kMd5T[i] + x[g], kMd5S[i]);
        a = t;
    }
    // The block's result is added to the earlier state, not stored over it, which chains each
    // block to those before it.
    s.h[0] += a;
    s.h[1] += b;
    s.h[2] += c;
    s.h[3] += d;
}

void Md5Add(TMd5State &s, const quint8 *data, qint64 length)
{
    s.bits += quint64(length) * 8;
    while (length > 0) {
        // Whole blocks are hashed straight from the caller's memory, but only while nothing is
        // buffered, or bytes would be hashed out of order. With used = 60 and 70 bytes to add, 4
        // fill the buffer, 64 go directly and 2 are kept.
        if (s.used == 0 && length >= 64) {
            Md5Block(s, data);
            data += 64;
            length -= 64;
            continue;
        }
        const int take = int(qMin<qint64>(64 - s.used, length));
        std::memcpy(s.block + s.used, data, size_t(take));
        s.used += take;
        data += take;
        length -= take;
        if (s.used == 64) {
            Md5Block(s, s.block);
            s.used = 0;
        }
    }
}

void Md5Finish(TMd5State &s, quint8 digest[16])
{
    // Taken before padding, because Md5Add counts the padding bytes into s.bits as well.
    const quint64 bits = s.bits;
    quint8 pad[72] = {0x80};
    // Pads to 56 bytes modulo 64, leaving room for the 8-byte length. With used = 3 it adds 53
    // bytes; with used = 56 the length no longer fits, so it adds 64 and spills into another
    // block. At least one byte, the 0x80 mark, is added in every case.
    const int padLength = s.used < 56 ? 56 - s.used : 120 - s.used;
    Md5Add(s, pad, padLength);
    quint8 len[8];
    for (int i = 0; i < 8; ++i)
        len[i] = quint8(bits >> (8 * i));
    Md5Add(s, len, 8);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = quint8(s.h[i] >> (8 * j));
}

struct TSha1State {
    quint64 bits = 0;
    quint32 h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    quint8 block[64];
    int used = 0;
};

// Changes only e and b. The caller passes the variables shifted by one place for the next round,
// which replaces four moves. w must appear just once here, as KQS_W writes to the schedule when
// expanded.
#define KQS_SHA1_ROUND(f, k, a, b, c, d, e, w)                                                             \
    do {                                                                                               \
        e += Rol(a, 5) + (f) + (k) + (w);                                                              \
        b = Rol(b, 30);                                                                                \
    } while (0)

// The 80 rounds over a rolling 16-word schedule, the five variables renamed instead of moved.
void Sha1BlockScalar(quint32 h[5], const quint8 *p)
{
    quint32 w[16];
    for (int i = 0; i < 16; ++i)
        w[i] = quint32(p[4 * i]) << 24 | quint32(p[4 * i + 1]) << 16 | quint32(p[4 * i + 2]) << 8 | quint32(p[4 * i + 3]);
    quint32 a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
// From round 16 on, each word overwrites the one 16 rounds older. For i = 16 it mixes w[13], w[8],
// w[2] and w[0] and stores into w[0], so the rounds must run strictly in order.
#define KQS_W(i) ((i) < 16 ? w[(i)] : (w[(i) & 15] = Rol(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1)))
// After five rounds the renamed variables are back in their first places, so each use can start
// from the same names.
#define KQS_FIVE(i, F, K)                                                                                \
    KQS_SHA1_ROUND(F(b, c, d), K, a, b, c, d, e, KQS_W(i));                                             \
    KQS_SHA1_ROUND(F(a, b, c), K, e, a, b, c, d, KQS_W(i + 1));                                         \
    KQS_SHA1_ROUND(F(e, a, b), K, d, e, a, b, c, KQS_W(i + 2));                                         \
    KQS_SHA1_ROUND(F(d, e, a), K, c, d, e, a, b, KQS_W(i + 3));                                         \
    KQS_SHA1_ROUND(F(c, d, e), K, b, c, d, e, a, KQS_W(i + 4))
#define KQS_CH(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define KQS_PARITY(x, y, z) ((x) ^ (y) ^ (z))
#define KQS_MAJ(x, y, z) (((x) & (y)) | ((z) & ((x) | (y))))
    KQS_FIVE(0, KQS_CH, 0x5A827999u); KQS_FIVE(5, KQS_CH, 0x5A827999u);
    KQS_FIVE(10, KQS_CH, 0x5A827999u); KQS_FIVE(15, KQS_CH, 0x5A827999u);
    KQS_FIVE(20, KQS_PARITY, 0x6ED9EBA1u); KQS_FIVE(25, KQS_PARITY, 0x6ED9EBA1u);
    KQS_FIVE(30, KQS_PARITY, 0x6ED9EBA1u); KQS_FIVE(35, KQS_PARITY, 0x6ED9EBA1u);
    KQS_FIVE(40, KQS_MAJ, 0x8F1BBCDCu); KQS_FIVE(45, KQS_MAJ, 0x8F1BBCDCu);
    KQS_FIVE(50, KQS_MAJ, 0x8F1BBCDCu); KQS_FIVE(55, KQS_MAJ, 0x8F1BBCDCu);
    KQS_FIVE(60, KQS_PARITY, 0xCA62C1D6u); KQS_FIVE(65, KQS_PARITY, 0xCA62C1D6u);
    KQS_FIVE(70, KQS_PARITY, 0xCA62C1D6u); KQS_FIVE(75, KQS_PARITY, 0xCA62C1D6u);
#undef KQS_W
#undef KQS_FIVE
#undef KQS_CH
#undef KQS_PARITY
#undef KQS_MAJ
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    // The schedule holds message words: leave none behind.
    std::memset(w, 0, sizeof w);
    // Tells the compiler that the memory behind w may be read, so it can't drop the memset as a
    // dead store.
    asm volatile("" : : "r"(w) : "memory");
}
#undef KQS_SHA1_ROUND

#if defined(__x86_64__)
// The same rounds through the processor's SHA instructions, four at a time.
template <int G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void Sha1NiGroup(__m128i &abcd, __m128i (&e)[2], __m128i (&msg)[4],
                                                                             const quint8 *p, __m128i mask)
{
    // G is the group number, 0 to 19. k is the message slot holding its four words, and f, from 0
    // to 3, selects the round function and constant, changing every five groups, that is, every 20
    // rounds.
    constexpr int k = G % 4;
    constexpr int f = G / 5;
    if constexpr (G < 4)
        msg[k] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * G)), mask);
    // In the first group e[0] already holds the real e. Later groups derive it from the abcd saved
    // one group earlier, which sha1nexte rotates by 30 before adding the message words.
    if constexpr (G == 0)
        e[0] = _mm_add_epi32(e[0], msg[0]);
    else
        e[G % 2] = _mm_sha1nexte_epu32(e[G % 2], msg[k]);
    // Must come before the rounds below, as the next group needs abcd as it was before them.
    e[(G + 1) % 2] = abcd;
    // The schedule for later groups is built in three steps spread over successive groups: msg1,
    // then the xor, then msg2. msg2 needs the finished words of the current group, so its place
    // before the slot is reused matters.
    if constexpr (G >= 3)
        msg[(k + 1) % 4] = _mm_sha1msg2_epu32(msg[(k + 1) % 4], msg[k]);
    abcd = _mm_sha1rnds4_epu32(abcd, e[G % 2], f);
    if constexpr (G >= 1)
        msg[(k + 3) % 4] = _mm_sha1msg1_epu32(msg[(k + 3) % 4], msg[k]);
    if constexpr (G >= 2)
        msg[(k + 2) % 4] = _mm_xor_si128(msg[(k + 2) % 4], msg[k]);
}

// The comma fold expands the groups in rising order, which the rolling message slots depend on.
template <int... G>
__attribute__((target("sha,sse4.1"), always_inline)) inline void Sha1NiGroups(std::integer_sequence<int, G...>, __m128i &abcd,
                                                                              __m128i (&e)[2], __m128i (&msg)[4], const quint8 *p,
                                                                              __m128i mask)
{
    (Sha1NiGroup<G>(abcd, e, msg, p, mask), ...);
}

// Call only after HasSha1Instructions has returned true; on other processors these instructions
// fault.
__attribute__((target("sha,sse4.1"))) void Sha1BlocksNi(quint32 h[5], const quint8 *p, qint64 blocks)
{
    // Reverses all 16 bytes of a load, which turns the big-endian words into native ones and puts
    // the first word in the top lane, where the SHA instructions expect it.
    const __m128i mask = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(h)), 0x1B);
    __m128i e[2] = {_mm_set_epi32(int(h[4]), 0, 0, 0), _mm_setzero_si128()};
    for (; blocks > 0; --blocks, p += 64) {
        const __m128i abcdSave = abcd;
        const __m128i eSave = e[0];
        __m128i msg[4];
        Sha1NiGroups(std::make_integer_sequence<int, 20>(), abcd, e, msg, p, mask);
        // Group 19 left the abcd from before its rounds in e[0], so this yields the final e and
        // adds the block's starting e in one step. e[0] is then ready for the next block.
        e[0] = _mm_sha1nexte_epu32(e[0], eSave);
        abcd = _mm_add_epi32(abcd, abcdSave);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i *>(h), _mm_shuffle_epi32(abcd, 0x1B));
    h[4] = quint32(_mm_extract_epi32(e[0], 3));
}

// The processor is queried once, on the first call; the static's initialisation is thread-safe.
bool HasSha1Instructions()
{
    static const bool has = [] {
        unsigned a = 0, b = 0, c = 0, d = 0;
        if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 19)) || !(c & (1u << 9)))
            return false; // SSE4.1 and SSSE3
        if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
            return false;
        return (b & (1u << 29)) != 0; // SHA
    }();
    return has;
}
#endif

// Process-wide. Relaxed loads are enough because both paths work on the same h, so a switch in the
// middle of a message doesn't change the digest.
std::atomic<bool> g_sha1Hardware{true};

void Sha1Blocks(quint32 h[5], const quint8 *p, qint64 blocks)
{
#if defined(__x86_64__)
    if (g_sha1Hardware.load(std::memory_order_relaxed) && HasSha1Instructions()) {
        Sha1BlocksNi(h, p, blocks);
        return;
    }
#endif
    for (; blocks > 0; --blocks, p += 64)
        Sha1BlockScalar(h, p);
}

void Sha1Add(TSha1State &s, const quint8 *data, qint64 length)
{
    s.bits += quint64(length) * 8;
    while (length > 0) {
        if (s.used == 0 && length >= 64) {
            // The whole run goes down in one call, so the instruction path loads and stores its
            // registers once. 200 bytes on an empty buffer make 3 blocks, with 8 bytes buffered.
            const qint64 blocks = length / 64;
            Sha1Blocks(s.h, data, blocks);
            data += 64 * blocks;
            length -= 64 * blocks;
            continue;
        }
        const int take = int(qMin<qint64>(64 - s.used, length));
        std::memcpy(s.block + s.used, data, size_t(take));
        s.used += take;
        data += take;
        length -= take;
        if (s.used == 64) {
            Sha1Blocks(s.h, s.block, 1);
            std::memset(s.block, 0, sizeof s.block);
            s.used = 0;
        }
    }
}

void Sha1Finish(TSha1State &s, quint8 digest[20])
{
    const quint64 bits = s.bits;
    quint8 pad[72] = {0x80};
    const int padLength = s.used < 56 ? 56 - s.used : 120 - s.used;
    Sha1Add(s, pad, padLength);
    quint8 len[8];
    // Most significant byte first, the reverse of the MD5 length.
    for (int i = 0; i < 8; ++i)
        len[i] = quint8(bits >> (56 - 8 * i));
    Sha1Add(s, len, 8);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = quint8(s.h[i] >> (24 - 8 * j));
    // A zeroed state is not a fresh one, as h lacks its starting values. A further message needs a
    // new TSha1State.
    std::memset(static_cast<void *>(&s), 0, sizeof s);
}

// A multiple of 64, so full reads from an empty buffer are hashed in place without going through
// block.
constexpr int kStreamPiece = 1024;

} // namespace

void KQSHashDetail::SetSha1Instructions(bool allowed)
{
    g_sha1Hardware = allowed;
}

// A length of 0 gives the digest of the empty message, and data is then not read.
void Md5OfBuffer(quint8 digest[16], const void *data, qint64 length)
{
    TMd5State s;
    Md5Add(s, static_cast<const quint8 *>(data), length);
    Md5Finish(s, digest);
}

void Md5OfStream(quint8 digest[16], QIODevice *stream)
{
    TMd5State s;
    char piece[kStreamPiece];
    for (;;) {
        const qint64 got = stream->read(piece, kStreamPiece);
        // Short reads are fine, since Md5Add buffers any length. End of data (0) and a read error
        // (-1) both stop here, and the digest covers the bytes read until then.
        if (got <= 0)
            break;
        Md5Add(s, reinterpret_cast<const quint8 *>(piece), got);
    }
    Md5Finish(s, digest);
}

void Sha1OfStream(quint8 digest[20], QIODevice *stream)
{
    TSha1State s;
    char piece[kStreamPiece];
    for (;;) {
        const qint64 got = stream->read(piece, kStreamPiece);
        if (got <= 0)
            break;
        Sha1Add(s, reinterpret_cast<const quint8 *>(piece), got);
    }
    Sha1Finish(s, digest);
}
