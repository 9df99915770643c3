#pragma once
// The page store's failures: its fixed messages, our own clear messages for damaged stores, and
// assertion failures, all raised as EQtyAdapterError.
#include "kqtyadapterintf.h"
#include <exception>
#include <string>

namespace kqty {

// Texts of the page store.
extern const char *const sVersionError;       // "数据库文件版本错误"
extern const char *const sGlobalSizeError;    // "全局数据大小错误"
extern const char *const sGlobalOutOfRange;   // "访问全局数据时发生越界"
extern const char *const sPageNotExists;      // "页不存在"
extern const char *const sStreamReadError;
extern const char *const sStreamWriteError;

// Damaged stores.
extern const char *const sChainRepeats;       // a block chain visits a page twice
extern const char *const sChainTooLong;       // a block chain is longer than the store
extern const char *const sSmallBlockPastPage; // a small block runs past its page
extern const char *const sLeafChainRepeats;   // the next-leaf links visit a leaf twice
extern const char *const sTreeTooDeep;        // a descent is longer than the store
extern const char *const sRecordPastBlock;    // a record is longer than its block

[[noreturn]] void raise(const std::string &utf8);
[[noreturn]] void assertionFailed(const char *condition);

// Runs an export's work so that whatever fails leaves it as an EQtyAdapterError: the engine's
// and the run-time library's exceptions are carried over by their text.
template <class Work>
void guardExport(Work work)
{
    try {
        work();
    } catch (const EQtyAdapterError &) {
        throw;
    } catch (const std::exception &e) {
        throw EQtyAdapterError(e.what());
    } catch (...) {
        throw EQtyAdapterError("unknown error");
    }
}

} // namespace kqty

#define KQTY_ASSERT(condition)                                                                                        \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::kqty::assertionFailed(#condition);                                                                       \
    } while (0)
