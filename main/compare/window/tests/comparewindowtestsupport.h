#pragma once
// What the comparison window's tests share: the window on the screen with the pricing sample and
// sample-single opened in it, up to its edit page, and the window closed at the test's end.
#include "comparetestsupport.h"
#include "kdiffdialoganswer.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kpricingfixtures.h"

#include "compare/kcomparemodelmanager.h"
#include "global/kglobalvars.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QStackedLayout>

#include <gtest/gtest.h>

namespace kcomparetest {

// `view` is the window's comparison once it shows its edit page.
inline void openTheSamples(QPointer<KMXHXDBMainWidget> &host, KDiffViewTest *&view)
{
    host = new KMXHXDBMainWidget(nullptr);
    host->show();
    host->openFiles({pricing(kpricing::kSample), pricing(kpricing::kSampleSingle)});
    view = host->diffView();
    ASSERT_TRUE(waitFor([&] { return view->pageStack()->currentWidget() == view->editPage(); }));
}

// The window closed by the user, gone with its close; the comparison model and the service's
// address let go, and dialogs no longer answered.
inline void closeTheWindow(QPointer<KMXHXDBMainWidget> &host)
{
    kdiff::setAnswerHook({});
    host->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.isNull());
    KCompareModelManager::freeInstance();
    g_strServerUrl = QStringLiteral("http://127.0.0.1:9/");
}

} // namespace kcomparetest
