#pragma once
// What the comparison window's tests share: the window on the screen with the pricing sample and
// sample-single opened in it, up to its edit page.
#include "comparetestsupport.h"
#include "kdiffviewtest.h"
#include "kmxhxdbmainwidget.h"
#include "kpricingfixtures.h"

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

} // namespace kcomparetest
