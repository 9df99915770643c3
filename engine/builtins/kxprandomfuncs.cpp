/*
 * Draws all random values from one small generator per thread and shapes them into floats, bounded
 * integers and ranges. The function classes only read operands and store results; kxpRandom15 does
 * every draw and seeds the thread's state on first use. The seed source is the one piece of state
 * shared between threads, and it is atomic.
 */
#include "kxprandomfuncs.h"
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {
uint32_t clockSeed()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Threads started within one millisecond still get sequences of their own.
    const auto id = std::hash<std::thread::id>()(std::this_thread::get_id());
    // The multiplication spreads the identity's bits and the shift keeps the upper half of the
    // 64-bit product.
    return uint32_t(ms) ^ uint32_t(id * 0x9E3779B97F4A7C15ull >> 32);
}

std::atomic<KXPRandomSeedSource> gSeedSource{nullptr};

// Seeded once, on the thread's first draw, so later draws continue one sequence instead of
// repeating a clock-seeded first value.
struct Generator {
    bool seeded = false;
    uint32_t state = 0;
};
thread_local Generator tGenerator;
} // namespace

void kxpSetRandomSeedSource(KXPRandomSeedSource source)
{
    // Affects threads that have not drawn yet; a seeded thread keeps its sequence.
    gSeedSource.store(source);
}

int32_t kxpRandom15()
{
    Generator &g = tGenerator;
    if (!g.seeded) {
        // Loaded once into a local, so the null test and the call use the same pointer even if
        // another thread replaces it.
        const KXPRandomSeedSource source = gSeedSource.load();
        g.state = source ? source() : clockSeed();
        g.seeded = true;
    }
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 0 the new
    // state is 2531011, and the draw is 2531011 >> 16 = 38.
    g.state = g.state * 214013u + 2531011u;
    return int32_t((g.state >> 16) & 0x7FFFu);
}

double kxpRandomFloat()
{
    return kxpRandom15() / 32767.0;
}

int32_t kxpRandomInt(int32_t n)
{
    // The test also keeps zero away from the modulo.
    return n <= 0 ? 0 : kxpRandom15() % n;
}

int32_t kxpRandomRange(int32_t a, int32_t b)
{
    if (a == b)
        return a;
    const int32_t lo = a < b ? a : b;
    const int32_t hi = a < b ? b : a;
    // Subtracting as unsigned avoids signed overflow. For -5 and 5 the span is 10, so results run
    // from -5 to 4.
    const int32_t span = int32_t(uint32_t(hi) - uint32_t(lo));
    if (span <= 0)
        return lo;
    return lo + kxpRandom15() % span;
}

void CKXPRandomIFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsInteger(kxpRandomInt(kxpParam(params, 0)->asInteger()));
}

void CKXPRandomInt64Func::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // The bound is the low 32 bits taken as signed.
    const int32_t bound = int32_t(uint32_t(uint64_t(kxpParam(params, 0)->asInt64())));
    result->setAsInt64(kxpRandomInt(bound));
}

void CKXPRandomUInt64Func::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    // Only the low 32 bits count: 4294967301 gives the bound 5.
    const int32_t bound = int32_t(uint32_t(kxpParam(params, 0)->asUInt64()));
    result->setAsUInt64(uint64_t(kxpRandomInt(bound)));
}

int32_t CKXPRandomFFunc::matchParamObj(int32_t count, IKXPNodeList *)
{
    // Only a call without arguments matches, which separates it from the integer function of the
    // same name.
    return count == 0 ? dmtExact : dmtNone;
}

void CKXPRandomFFunc::doExecute(int32_t, IKXPNodeList *, CKXPCustomData *result)
{
    result->setAsFloat(kxpRandomFloat());
}

int32_t CKXPRandomRangeFunc::matchParamObj(int32_t count, IKXPNodeList *params)
{
    static const uint8_t wanted[] = {edtInteger, edtInteger};
    return doMatchParams(wanted, 2, count, params);
}

void CKXPRandomRangeFunc::doExecute(int32_t, IKXPNodeList *params, CKXPCustomData *result)
{
    result->setAsInteger(kxpRandomRange(kxpParam(params, 0)->asInteger(), kxpParam(params, 1)->asInteger()));
}

K_REGISTER_BUILTIN(CKXPRandomIFunc)
K_REGISTER_BUILTIN(CKXPRandomInt64Func)
K_REGISTER_BUILTIN(CKXPRandomUInt64Func)
K_REGISTER_BUILTIN(CKXPRandomFFunc)
K_REGISTER_BUILTIN(CKXPRandomRangeFunc)
