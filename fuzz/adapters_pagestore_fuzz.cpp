// Opens the fuzzer's bytes as a page store with 120 bytes of global data, checks the key order of
// the table at entry 80, answers a full-range query on it and reads and decodes every block found;
// damaged stores may raise EQtyAdapterError but must never crash, hang or grow without bound.
#include "kolmqtybasemanager.h"
#include "kqtyadapterintf.h"
#include <QBuffer>
#include <climits>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);
    try {
        TPageManager store(&input, 8, 1024, false, 120);
        TReadWriteLocker locker;
        TKVQFileBaseTable table(&store, 80, &locker, false);
        table.Tree().KeysInOrder();
        const TIDCodeKey low(INT_MIN, INT_MIN), high(INT_MAX, INT_MAX);
        std::unique_ptr<TIndexInfoList> list = table.Tree().FindRange(low.Bytes, high.Bytes, true, true);
        TBlockBuffer block;
        TKOLMQtyDataTransfer transfer;
        for (int32_t i = 0; i < list->Count(); ++i) {
            try {
                table.Blocks().ReadBlock(list->Address(i), block);
                transfer.Reset(block);
                while (transfer.Remaining() > 0) {
                    transfer.ReadByte();
                    transfer.ReadText();
                    transfer.ReadDouble();
                }
            } catch (const EQtyAdapterError &) {
            }
        }
        const TIDCodeKey key(1, 0);
        table.Tree().FindEqual(key.Bytes);
    } catch (const EQtyAdapterError &) {
    }
    return 0;
}
