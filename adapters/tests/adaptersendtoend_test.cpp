// The three adapter libraries as the extraction library uses them: loaded from the adapter
// folders of the program folder, civil parts from a project folder and from streams, a rebar
// store joined with an engine floor table and the data-service stand-in's diameters.
#include "kadapterlibs.h"
#include "kfloortable.h"
#include "kqtyfixtures.h"
#include "ktestsupport.h"
#include "text/kgbkcodec.h"
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace adaptersendtoend_test {

using namespace kfixture;
using kadaptertest::errorOf;
using kadaptertest::FloorTable;
using kadaptertest::Library;

namespace {

QByteArray folderDigest(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QFileInfo &info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        QFile file(info.filePath());
        file.open(QIODevice::ReadOnly);
        hash.addData(info.fileName().toUtf8());
        hash.addData(&file);
    }
    return hash.result();
}

} // namespace

TEST(AdaptersEndToEnd, CivilPartsComeInPartAndKeyOrderThroughBothExportsOfBothBuilds)
{
    const QString folder = ktest::tempDir() + "/civil";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Parts 0, 1 and 3; each holds keys the others sort between.
    std::map<int, std::vector<CivilQty>> parts;
    for (int part : {0, 1, 3}) {
        for (int i = 0; i < 300; ++i) { // more than a leaf
            CivilQty q;
            q.elementId = (i * 37) % 300 - 150 + part;
            q.keyCode = i;
            q.code = "P" + QByteArray::number(part) + "-" + QByteArray::number(i);
            q.value = part * 1000 + i;
            q.isBillQty = uint8_t(i % 2);
            q.hostElementId = i % 5 ? -1 : 4;
            q.isHostElement = uint8_t(i % 5 == 0);
            parts[part].push_back(q);
        }
    }
    // What the rows must be: part after part, each in (element, key code) order.
    std::vector<std::string> expected;
    for (auto &part : parts) {
        std::vector<CivilQty> sorted = part.second;
        std::stable_sort(sorted.begin(), sorted.end(), [](const CivilQty &a, const CivilQty &b) {
            return a.elementId != b.elementId ? a.elementId < b.elementId : a.keyCode < b.keyCode;
        });
        for (const CivilQty &q : sorted)
            expected.push_back(q.code.toStdString() + "|" + std::to_string(q.elementId) + "|" +
                               std::to_string(q.hostElementId) + "|" + std::to_string(int(q.value)) + "|" +
                               std::to_string(q.isBillQty) + std::to_string(q.isHostElement));
    }
    for (const char *version : {"66468", "53030"}) {
        SCOPED_TRACE(version);
        const bool newForm = std::string(version) == "66468";
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        std::vector<std::unique_ptr<QBuffer>> streams;
        TKVQStreamList list; // as the extraction library passes them: present parts, gaps closed
        for (auto &part : parts) {
            const QByteArray bytes = civilPart(part.second, newForm);
            QFile out(folder + QString("/ProjData_ %1.Qty").arg(part.first));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(bytes);
            streams.emplace_back(new QBuffer);
            streams.back()->setData(bytes);
            streams.back()->open(QIODevice::ReadOnly);
            list.push_back(streams.back().get());
        }
        const QByteArray before = folderDigest(folder);

        Library library(kadaptertest::civilPath(version));
        auto fromStreams = library.symbol<TGetQtyStreamRecords>("GetQtyStreamRecords");
        auto fromFiles = library.symbol<TGetAllQtyRecords>("GetAllQtyRecords");
        ASSERT_NE(fromStreams, nullptr);
        ASSERT_NE(fromFiles, nullptr);
        TKVQQtyRecordDynArray viaStreams, viaFiles;
        ASSERT_EQ(errorOf([&] { fromStreams(&list, &viaStreams); }), "");
        const QByteArray name = kgbk::encode(folder + "/ProjData.Qty");
        ASSERT_EQ(errorOf([&] { fromFiles(name.constData(), &viaFiles); }), "");
        for (const TKVQQtyRecordDynArray *rows : {&viaStreams, &viaFiles}) {
            std::vector<std::string> got;
            for (const TKVQQtyRecord &r : *rows)
                got.push_back(r.Code + "|" + std::to_string(r.ElementID) + "|" + std::to_string(r.HostElementID) + "|" +
                              std::to_string(int(r.Value)) + "|" + std::to_string(r.IsBillQty) +
                              std::to_string(r.IsHostElement));
            EXPECT_EQ(got, expected);
        }
        EXPECT_EQ(folderDigest(folder), before);
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 3);
    }
}

TEST(AdaptersEndToEnd, ARebarStoreOfTwoFloorsGivesBarAndAnchorRowsWithFloorsAndDiameters)
{
    FloorTable floors({{10, QString::fromUtf8("基础层"), 0}, {11, QString::fromUtf8("首层"), 1}});
    ASSERT_NE(floors.table(), nullptr);
    std::vector<RebarBar> bars;
    std::vector<RebarEntity> entities;
    std::vector<RebarAnchor> anchors;
    const double diameters[] = {12, 25, 7.5};
    for (int f = 0; f < 2; ++f) {
        const int32_t floor = 10 + f;
        for (int e = 0; e < 3; ++e) {
            RebarEntity entity;
            entity.floorId = floor;
            entity.entityId = floor * 100 + e;
            entity.name = kgbk::encode(QString::fromUtf8("构件%1").arg(entity.entityId));
            entity.floorIndex = f + 1;
            entities.push_back(entity);
        }
        for (int i = 0; i < 260; ++i) { // more than a leaf on one floor
            RebarBar b;
            b.floorId = b.reportFloorId = floor;
            b.keyCode = i;
            b.ownerId = floor * 100 + i / 100;
            b.barNum = QByteArray::number(floor) + "/" + QByteArray::number(i);
            b.count = 1;
            b.barLB = i;
            bars.push_back(b);
        }
        for (int i = 0; i < 3; ++i) {
            RebarAnchor a;
            a.floorId = floor;
            a.keyCode = i;
            a.entityId = floor * 100 + i;
            a.diameter = diameters[i];
            a.floorRecordId = floors.ids()[size_t(f)];
            anchors.push_back(a);
        }
    }
    QByteArray store = rebarStore(bars, entities, anchors);
    const QByteArray copy = store;
    QBuffer collect(&store);
    collect.open(QIODevice::ReadOnly);

    Library library(kadaptertest::rebarPath());
    auto get = library.symbol<TGetKRBQtyRecords>("GetKRBQtyRecords");
    ASSERT_NE(get, nullptr) << dlerror();
    TKRBTotalDetailRecord result;
    ASSERT_EQ(errorOf([&] { get(&result, &collect, nullptr, floors.table(), 0); }), "");
    EXPECT_EQ(store, copy);

    ASSERT_EQ(result.Bars.size(), 520u);
    for (size_t i = 0; i < result.Bars.size(); ++i) {
        const TKRBBarQtyDetailRecord &r = result.Bars[i];
        const int32_t floor = 10 + int32_t(i / 260);
        ASSERT_EQ(r.BarNum, std::to_string(floor) + "/" + std::to_string(i % 260));
        ASSERT_EQ(r.FloorName, kgbk::encode(floor == 10 ? QString::fromUtf8("基础层") : QString::fromUtf8("首层")).toStdString());
        ASSERT_EQ(r.StartFloorNo, floor - 10);
        ASSERT_EQ(r.EntName, kgbk::encode(QString::fromUtf8("构件%1").arg(r.OwnerID)).toStdString());
        ASSERT_EQ(r.ReportBarLB, r.BarLB);
    }
    ASSERT_EQ(result.Anchors.size(), 6u);
    const int32_t ids[] = {4, 10, -1};
    const char *names[] = {"Φ12", "Φ25", ""};
    for (size_t i = 0; i < result.Anchors.size(); ++i) {
        const TKRBMachineAnchorCollectRecord &a = result.Anchors[i];
        EXPECT_EQ(a.DiameterID, ids[i % 3]) << i;
        EXPECT_EQ(a.DiameterName, kgbk::encode(QString::fromUtf8(names[i % 3])).toStdString()) << i;
        EXPECT_EQ(a.FloorName, kgbk::encode(i < 3 ? QString::fromUtf8("基础层") : QString::fromUtf8("首层")).toStdString());
        EXPECT_EQ(a.FloorIndex, int32_t(i / 3) + 1);
    }
}

} // namespace adaptersendtoend_test
