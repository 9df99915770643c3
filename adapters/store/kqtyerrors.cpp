#include "kqtyerrors.h"

namespace kqty {

const char *const sVersionError = "数据库文件版本错误";
const char *const sGlobalSizeError = "全局数据大小错误";
const char *const sGlobalOutOfRange = "访问全局数据时发生越界";
const char *const sPageNotExists = "页不存在";
const char *const sStreamReadError = "Stream read error";
const char *const sStreamWriteError = "Stream write error";

const char *const sChainRepeats = "数据块的页链重复经过同一页";
const char *const sChainTooLong = "数据块的页链超过文件所含的页数";
const char *const sSmallBlockPastPage = "数据块超出其所在页";
const char *const sLeafChainRepeats = "B+树的叶节点链重复经过同一页";
const char *const sTreeTooDeep = "B+树的层数超过文件所含的页数";
const char *const sRecordPastBlock = "记录超出数据块的长度";

void raise(const std::string &utf8)
{
    throw EQtyAdapterError(utf8);
}

void assertionFailed(const char *condition)
{
    throw EQtyAdapterError(std::string("Assertion failed: ") + condition);
}

} // namespace kqty
