// A model file cut part-way (a copy broken off, a disk that filled) is refused on every road with
// the reason, and the refusal costs no more than ten times the cut file. Each read runs in a
// fresh process (the probe) whose address space leaves room for ten times the file and no more:
// a reader that needed more would fail for want of memory instead of saying why.
#include "ktbfileforms.h"
#include "ktbmodelfixture.h"
#include "ktestsupport.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ktbcutfiles_test {

namespace {

bool writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

ktest::KProbeRun probe(const QString &road, const QString &warm, const QString &file, qint64 room)
{
    return ktest::runProbe(QStringLiteral(KTB_READER_PROBE), {road, warm, file, QString::number(room)});
}

struct CutFileMemoryBound : ktbtest::ModelFixture {
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QByteArray modelText(qint64 size, const QByteArray &version = QByteArray())
    {
        return ktbtest::repeatedBillRecords(model, path("one.xml"), size, version);
    }
};

} // namespace

// Cut three bytes into the text of the record that stands at 60 % of the file. Every road of a
// model file says what the stream reader says: the line and column where the text ends (its
// breaks, counted, and one; the characters after the last break). The engine's document model,
// which reads other XML files, names the place of the innermost element the text leaves open:
// the cut record's "<", and its line.
TEST_F(CutFileMemoryBound, AModelFileCutPartWayIsRefusedWithinTenTimesItsSizeOnEveryRoad)
{
    struct Case {
        const char *road;
        QByteArray version; // empty: the current one
    };
    const Case cases[] = {
        {"stream", QByteArray()},
        {"xmlfile", QByteArray()},
        {"document", QByteArray()},
        {"simple", QByteArray()},
        // An older version goes to the document reader on the plain road too.
        {"stream", "2.0.0"},
        {"tree", QByteArray()},
    };
    for (const Case &c : cases) {
        const QByteArray whole = modelText(qint64(6) << 20, c.version);
        const int open = whole.indexOf("<o:Record>", int(whole.size() * 0.6));
        ASSERT_GT(open, 0);
        const QByteArray cut = whole.left(open + 13);
        ASSERT_TRUE(writeAll(path("cut.xml"), cut));
        ASSERT_TRUE(writeAll(path("warm.xml"), modelText(4096, c.version)));
        const qint64 room = 10 * qint64(cut.size());
        const ktest::KProbeRun run = probe(QString::fromLatin1(c.road), path("warm.xml"), path("cut.xml"), room);
        const std::string label = std::string(c.road) + " " + c.version.constData();
        ASSERT_TRUE(run.ran && run.peak >= 0) << label << ": " << run.errors.constData();
        const QString expected =
            qstrcmp(c.road, "tree") == 0
                ? QString::fromUtf8("XML标识符不匹配，错误位置 %1（第 %2 行）").arg(open).arg(cut.count('\n') + 1)
                : QStringLiteral("Invalid XML model document: Premature end of document. (line %1, column %2)")
                      .arg(cut.count('\n') + 1)
                      .arg(cut.size() - cut.lastIndexOf('\n') - 1);
        EXPECT_EQ(run.outcome.toStdString(), "refused: " + expected.toStdString()) << label;
        // The sanitizers' allocator and quarantine hold far more than the reader does.
        if (!ktest::underSanitizer())
            EXPECT_LE(run.peak, room) << label << ": peak " << (run.peak >> 20) << " MB for a file of "
                                  << (cut.size() >> 20) << " MB";
    }
}

} // namespace ktbcutfiles_test
