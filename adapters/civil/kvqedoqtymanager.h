#pragma once
// The civil-works quantity reader: the eight part files of a project, 15 tables each, of which
// the entity report quantities (entry 80) are read. Part files are only ever read.
#include "kolmqtybasemanager.h"
#include "kqtyadapterintf.h"
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QIODevice;

// One block of the entity report quantity table, every value in stored order.
struct TKVQEntReportQtyRecord {
    int32_t ElementID = 0;
    std::string Code;
    double Value = 0;
    int32_t Values4To7[4] = {};
    uint8_t Value8 = 0;
    uint8_t IsBillQty = 0;
    int32_t Values10To15[6] = {};
    uint8_t Value16 = 0;
    std::string Values17To19[3];
    uint8_t Value20 = 0;
    int32_t Value21 = 0;
    int32_t HostElementID = 0;
    uint8_t IsHostElement = 0;
    int32_t Values24To28[5] = {};
    std::string Value29; // the newer files only
};

class TKVQEDOQtyManager {
public:
    static constexpr int kParts = 8;
    static constexpr int kTables = 15;
    static constexpr int32_t kGlobalDataSize = 120;
    static constexpr int kEntReportQtyTable = 10; // entry 80

    TKVQEDOQtyManager();
    ~TKVQEDOQtyManager();
    TKVQEDOQtyManager(const TKVQEDOQtyManager &) = delete;
    TKVQEDOQtyManager &operator=(const TKVQEDOQtyManager &) = delete;

    // The i-th stream is part i; missing parts are empty, a stream without bytes or a part that
    // cannot be opened raises naming the part. The streams stay the caller's.
    void OpenStreams(const TKVQStreamList &streams);
    // The parts beside a project file, opened for reading; a missing part is empty, a part file
    // without bytes or one that cannot be opened raises naming the file.
    void OpenFiles(const QString &projectFileName);
    // Parts 0 to 7 in order, each in key order.
    void CollectEntReportQty(std::vector<TKVQEntReportQtyRecord> &records);
    void Clear();

    // "%s%s_%2d%s" of folder, base name, part and extension: ProjData.Qty -> ProjData_ 0.Qty.
    static QString PartFileName(const QString &projectFileName, int part);
    static void DecodeEntReportQty(TKOLMQtyDataTransfer &in, TKVQEntReportQtyRecord &record);

private:
    void OpenPart(std::unique_ptr<QIODevice> stream);

    std::vector<std::unique_ptr<QIODevice>> m_streams;
    std::vector<std::unique_ptr<TPageManager>> m_pageManagers;
    std::array<std::vector<std::unique_ptr<TKVQFileBaseTable>>, kTables> m_tables;
    TReadWriteLocker m_locker;
};
