// A report file cut part-way (a copy broken off, a disk that filled) is refused with the reason,
// and the refusal costs no more than ten times the cut file. Each file is made and read in a
// fresh process (the probe) whose address space leaves room for ten times the file and no more:
// a reader that needed more would fail for want of memory instead of saying why.
#include "ktestsupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace krtcutfiles_test {

ktest::KProbeRun probe(const QStringList &args) { return ktest::runProbe(QStringLiteral(KRT_READER_PROBE), args); }

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each shape of each reader, cut in the line at 60 % of the file, before its middle and before
// any character beyond ASCII: the reason names the line the text ends on (its breaks, counted,
// and one) and, for a template, the column (the bytes after the last break, one a character).
TEST(CutFileMemoryBound, AReportFileCutPartWayIsRefusedWithinTenTimesItsSizeWithTheLine)
{
    QTemporaryDir dir;
    const QString whole = dir.filePath(QStringLiteral("whole.xml"));
    const QString warm = dir.filePath(QStringLiteral("warm.xml"));
    const QString cut = dir.filePath(QStringLiteral("cut.xml"));
    struct Case {
        const char *shape;
        const char *lead; // the reader's words before the reason
        bool column;      // the reason gives the column too
    };
    const Case cases[] = {
        {"template", "模板文件已损坏（第 %1 行第 %2 列）：文件不完整", true},
        {"template_formats", "模板文件已损坏（第 %1 行第 %2 列）：文件不完整", true},
        {"container", "文件格式非法：文件不完整，在第 %1 行被截断", false},
        {"container_formats", "文件格式非法：文件不完整，在第 %1 行被截断", false},
        {"container_list", "XML 格式非法：文件不完整，在第 %1 行被截断", false},
        {"bundle", "报表文件格式不正确或者被损坏！文件不完整，在第 %1 行被截断", false},
        {"bundle_formats", "报表文件格式不正确或者被损坏！文件不完整，在第 %1 行被截断", false},
        {"bundle_records", "报表文件格式不正确或者被损坏！文件不完整，在第 %1 行被截断", false},
    };
    for (const Case &c : cases) {
        const QString shape = QString::fromLatin1(c.shape);
        ASSERT_TRUE(probe({QStringLiteral("make"), shape, QString::number(6 << 20), whole}).ran) << c.shape;
        ASSERT_TRUE(probe({QStringLiteral("make"), shape, QStringLiteral("2000"), warm}).ran) << c.shape;
        const QByteArray text = readAll(whole);
        ASSERT_GT(text.size(), 6 << 20) << c.shape;
        // Into the middle of the line at 60 %, past its first non-blank character.
        const int lineStart = text.lastIndexOf('\n', int(text.size() * 0.6)) + 1;
        const int lineEnd = text.indexOf('\n', lineStart);
        int at = lineStart;
        while (text.at(at) == ' ')
            ++at;
        int end = at + 1;
        while (end < at + (lineEnd - at) / 2 && uchar(text.at(end)) < 0x80)
            ++end;
        const QByteArray part = text.left(end);
        {
            QFile f(cut);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            ASSERT_EQ(f.write(part), part.size());
        }
        const qint64 room = 10 * qint64(part.size());
        const ktest::KProbeRun run = probe({QStringLiteral("read"), shape, warm, cut, QString::number(room)});
        ASSERT_TRUE(run.ran) << c.shape << ": " << run.errors.constData();
        QString expected = QString::fromUtf8(c.lead).arg(part.count('\n') + 1);
        if (c.column)
            expected = expected.arg(end - lineStart);
        EXPECT_EQ(run.outcome.toStdString(), "refused: " + expected.toStdString()) << c.shape;
        // The sanitizers' allocator and quarantine hold far more than the reader does.
        if (!ktest::underSanitizer())
            EXPECT_LE(run.peak, room) << c.shape << ": peak " << (run.peak >> 20) << " MB for a file of "
                                  << (part.size() >> 20) << " MB";
    }
}

} // namespace krtcutfiles_test
