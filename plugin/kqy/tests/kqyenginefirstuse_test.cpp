// The query library's engine on first use, in a process of its own: an engine library that
// cannot be loaded is the loader's error, and the next call tries again.
#include "kqy/kqyparser.h"
#include "ktbengineutils.h"
#include "kxpengineinterfaces.h"

#include <QDir>
#include <gtest/gtest.h>

namespace kqyenginefirstuse_test {

TEST(KqyCore, AnEngineThatCannotLoadIsTriedAgainOnTheNextCall)
{
    const QByteArray saved = qgetenv("KTBEngine");
    qunsetenv("KTBEngine");
    const QString missing = QDir::temp().filePath(QStringLiteral("kqy-no-engine/libKTBEngine.so"));
    SetKTBEnginePresetPath(missing);
    try {
        TKQYParser::ExpressionEngine();
        ADD_FAILURE() << "an engine came from a missing library";
    } catch (const EKTBEngine &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("平台引擎文件 "))) << qPrintable(e.message());
    }
    SetKTBEnginePresetPath(QString());
    if (!saved.isNull())
        qputenv("KTBEngine", saved);
    IKXPEngine *engine = TKQYParser::ExpressionEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(TKQYParser::ExpressionEngine(), engine);
    EXPECT_TRUE(engine->ansiNulls());
}

} // namespace kqyenginefirstuse_test
