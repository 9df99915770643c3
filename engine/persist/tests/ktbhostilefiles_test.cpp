// Hostile model files through the model's public load operations: each must fail fast with a
// clear error and within the memory a desktop has.
#include "kdescipher.h"
#include "ktbbombimages.h"
#include "ktbcontainer.h"
#include "ktbfileforms.h"
#include "ktbpersisttestmodel.h"
#include "ktbrecord.h"
#include "kvnexception.h"
#include "kzlibdevice.h"
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <zlib.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbhostilefiles_test {

namespace {

using ktbbombs::container;
using ktbbombs::zerosBomb;

// Bombs are kept in KTB_BOMB_DIR when it is set, so that a second run measures the loads alone.
QString bombFolder()
{
    static QTemporaryDir temporary;
    const QString given = QString::fromLocal8Bit(qgetenv("KTB_BOMB_DIR"));
    if (!given.isEmpty()) {
        QDir().mkpath(given);
        return given;
    }
    return temporary.path();
}

QString bombFile(const char *name, const std::function<QByteArray()> &make)
{
    const QString path = bombFolder() + QLatin1Char('/') + QLatin1String(name);
    if (!QFile::exists(path)) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(make());
    }
    return path;
}

QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const KVNException &e) {
        return e.message();
    }
    return QStringLiteral("no exception");
}

// A JSON model whose one table keeps its records in a compressed block; the block is then
// replaced by the given zlib image.
QByteArray jsonWithRecordBlock(const QByteArray &zlibImage)
{
    ktest::PersistModel source;
    CKTBTable *table = source.addTable("Bill");
    ktest::PersistModel::addField(table, "ID", fkPrimaryKey, dtLongInt);
    source.model->setMode(mLoading);
    CKTBRecord *record = table->createRecord();
    table->attachRecord(-1, record);
    record->Release();
    source.model->setMode(mOperating);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.json"));
    source.model->saveJsonToFile(path, true, true);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QByteArray text = file.readAll();
    const QByteArray key("\"o:Records\": \"");
    const int from = text.indexOf(key) + key.size();
    const int to = text.indexOf('"', from);
    EXPECT_GT(from, key.size());
    return text.replace(from, to - from, zlibImage.toBase64());
}

} // namespace

struct Bomb {
    const char *name;
    std::function<QByteArray()> make;
    bool json;
};

class ExpansionBomb : public ::testing::TestWithParam<Bomb> {};

TEST_P(ExpansionBomb, FailsWithTheExpansionError)
{
    const Bomb &bomb = GetParam();
    const QString path = bombFile(bomb.name, bomb.make);
    EXPECT_LT(QFileInfo(path).size(), 2 << 20);
    ktest::PersistModel target;
    target.model->setMode(mOperating);
    const QString failure = failureOf([&] {
        if (bomb.json)
            target.model->loadJsonFromFile(path, false, 0);
        else
            target.model->loadFromFile(path);
    });
    // The limit named is what data of that size may honestly expand to, never beyond the cap.
    const QString prefix = QStringLiteral("Internal Error: uncompress failed! The data expand beyond ");
    // The refusal says where the data stood when they went beyond it.
    const QRegularExpression form(QStringLiteral("^Internal Error: uncompress failed! The data expand beyond \\d+ bytes \\(byte \\d+(, line \\d+)?\\)$"));
    ASSERT_TRUE(form.match(failure).hasMatch()) << failure.toStdString();
    const qint64 limit = failure.mid(prefix.size()).section(QLatin1Char(' '), 0, 0).toLongLong();
    EXPECT_GT(limit, 0);
    EXPECT_LE(limit, kZlibDefaultExpansionCap);
    EXPECT_EQ(target.model->databaseCount(), 1) << "the model is left as it was";
}

// 1 GiB of zeros in about 1 MB: in the enciphered container as the text form, the same behind the
// binary form's marker, and as the record block of a JSON model.
INSTANTIATE_TEST_SUITE_P(
    HostileFiles, ExpansionBomb,
    ::testing::Values(Bomb{"xml_container", [] { return container(zerosBomb(1024, "<KTBModel>")); }, false},
                      Bomb{"binary_container",
                           [] {
                               const QByteArray marker = QByteArray(1, '\x0D') + QByteArray("KTBModel File") +
                                                         QByteArray("\x02\0\0\0", 4);
                               return container(zerosBomb(1024, marker));
                           },
                           false},
                      Bomb{"json_record_block", [] { return jsonWithRecordBlock(zerosBomb(1024)); }, true}),
    [](const ::testing::TestParamInfo<Bomb> &info) { return std::string(info.param.name); });

// Documents that are not whole go to the streaming reader through the load (plain and in the
// container) and are refused there, never taken for an empty model.
TEST(HostileFiles, DocumentsThatAreNotWholeAreRefusedByTheLoad)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<KTBModel KTBModelNode=\"True\" "
                            "DataFormatVersion=\"2.5.12\" BizVersion=\"\" SimpleDataIntf=\"False\" xmlns:a=\"attribute\" "
                            "xmlns:c=\"collection\" xmlns:o=\"object\"><c:Databases>";
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"unclosed", head},
        {"nested", head + QByteArray("<x>").repeated(1000000) + QByteArray("</x>").repeated(1000000) + "</c:Databases></KTBModel>"},
    };
    QTemporaryDir dir;
    for (const auto &c : cases) {
        for (bool enciphered : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (enciphered ? " enciphered" : ""));
            const QString path = dir.filePath(QStringLiteral("doc.ktb"));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            if (enciphered) {
                QByteArray plain = c.text;
                QBuffer source(&plain);
                source.open(QIODevice::ReadOnly);
                packEncipheredStream(&source, &file);
            } else {
                file.write(c.text);
            }
            file.close();
            ktest::PersistModel target;
            target.model->setMode(mOperating);
            const QString error = failureOf([&] { target.model->loadFromFile(path); });
            EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid XML model document: "))) << qPrintable(error);
        }
    }
}

} // namespace ktbhostilefiles_test
