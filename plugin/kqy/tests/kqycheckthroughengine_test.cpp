// A script file of expression statements, as a user writes it: read, cut, recognised, checked
// through the engine that the plug-in's loader loads, written back with the library's layout,
// and renamed.
#include "kqy/kqyexprstatement.h"
#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"
#include "text/kgbkcodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace kqycheckthroughengine_test {

std::unique_ptr<TKQYStatements> parseFile(const QString &path, TKQYMapInfos *map)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return std::unique_ptr<TKQYStatements>(TKQYParser::Parse(DecodeScriptBytes(file.readAll()), map));
}

TEST(KqyCheckThroughEngine, AScriptIsCheckedWrittenBackAndRenamed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = QStringLiteral(
        "identity(1, 2);\r\n"
        "  [单价] * Qty + Rand()   ;\r\n"
        "BEGIN\r\n"
        "  Abs(A) + B.A /* A */ + 'A';\r\n"
        "  break;\r\n"
        "END;\r\n"
        "continue");
    // One file in UTF-8 with its mark, one in GBK: both read the same.
    const QString utf8Path = dir.filePath(QStringLiteral("utf8.kqy"));
    const QString gbkPath = dir.filePath(QStringLiteral("gbk.kqy"));
    for (const auto &f : {std::make_pair(utf8Path, QByteArray("\xEF\xBB\xBF") + script.toUtf8()),
                          std::make_pair(gbkPath, kgbk::encode(script))}) {
        QFile out(f.first);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(f.second);
    }

    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements = parseFile(utf8Path, &map);
    ASSERT_EQ(statements->Count(), 5);
    const int kinds[] = {0, 0, 0, 13, 14};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(statements->Statement(i)->Kind(), kinds[i]) << i;
    // Flattened out of its block, the third statement still knows where it stands.
    EXPECT_EQ(GetPosition(statements->Item(2), &map), script.indexOf(QStringLiteral("Abs")) + 1);

    statements->Check(dir.path(), nullptr, &map);
    const QString written = statements->GetText(0);
    EXPECT_EQ(written, QStringLiteral("identity(1, 2);\r\n"
                                      "[单价] * Qty + Rand();\r\n"
                                      "Abs(A) + B.A  + 'A';\r\n"
                                      "BREAK;\r\n"
                                      "CONTINUE;"));
    EXPECT_EQ(GetObjectText(parseFile(gbkPath, nullptr).get()), written);

    // A written script parses, checks and writes again to the same text.
    std::unique_ptr<TKQYStatements> again(TKQYParser::Parse(written));
    again->Check(dir.path(), nullptr, nullptr);
    EXPECT_EQ(again->GetText(0), written);

    TKQYRenameMap renames(10, false);
    std::unique_ptr<TKQYKeyValueItem> toX(TKQYObject::Create<TKQYKeyValueItem>(nullptr, nullptr, 0, QStringLiteral("a=Width")));
    renames.Add("A", reinterpret_cast<qintptr>(static_cast<TKQYObject *>(toX.get())));
    statements->RenameIdentifiers(&renames, nullptr);
    statements->Check(dir.path(), nullptr, &map);
    EXPECT_EQ(statements->GetText(2), QStringLiteral("  identity(1, 2);\r\n"
                                                     "  [单价] * Qty + Rand();\r\n"
                                                     "  Abs(Width) + B.A  + 'A';\r\n"
                                                     "  BREAK;\r\n"
                                                     "  CONTINUE;"));
}

TEST(KqyCheckThroughEngine, AFaultyStatementIsReportedAtItsPlaceInTheScript)
{
    const QString script = QStringLiteral("Rand();\r\n\r\n   Identity(1, 2) * * 3;\r\nAbs(1)");
    TKQYMapInfos map;
    std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script, &map));
    try {
        statements->Check(QString(), nullptr, &map);
        FAIL() << "the check passed";
    } catch (const EKQYException &e) {
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("表达式[Identity(1, 2) * * 3]错误\r\n\r\n详细信息：")))
            << qPrintable(e.Message());
        EXPECT_EQ(script.mid(e.Position - 1, 1), QStringLiteral("3"));
    }
    // An unknown function is the engine's error at the call.
    std::unique_ptr<TKQYStatements> unknown(TKQYParser::Parse(QStringLiteral("1;  Nope(1) + 2"), &map));
    try {
        unknown->Check(QString(), nullptr, &map);
        FAIL() << "the check passed";
    } catch (const EKQYException &e) {
        EXPECT_EQ(e.Position, 5);
    }
}

} // namespace kqycheckthroughengine_test
