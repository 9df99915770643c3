#pragma once
// What the window tests of the pricing flow share: ticking the job's tree as a user does, and the
// stand-in's reference data with the sample's region, loaded as the program loads it.
#include "kpricingfixtures.h"
#include "kwebservicestandin.h"
#include "service/kactionservice.h"

#include "global/kglobalvars.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace kvalweb {

inline QTreeWidgetItem *item(QTreeWidget *tree, const char *name)
{
    const auto found = tree->findItems(QString::fromUtf8(name), Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

inline void clickCheck(QTreeWidget *tree, QTreeWidgetItem *it)
{
    ASSERT_TRUE(it);
    tree->scrollToItem(it);
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(it);
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// The reference data the job needs, with the sample's region in the area list.
inline void serveSampleRegion(KWebServiceStandin &standin)
{
    QFile file(QStringLiteral(KWS_FIXTURE_DIR "/product/ndb-init.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QJsonObject fixture = QJsonDocument::fromJson(file.readAll()).object();
    QJsonObject body = fixture.value(QLatin1String("body")).toObject();
    QJsonArray areas = body.value(QLatin1String("kmxarealist")).toArray();
    areas.append(QJsonObject{{"areakey", QString::fromUtf8(kpricing::kRegion)}, {"areaname", QString::fromUtf8(kpricing::kProvince)}});
    body.insert(QStringLiteral("kmxarealist"), areas);
    fixture.insert(QStringLiteral("body"), body);
    QString error;
    ASSERT_TRUE(standin.addReply(fixture, &error)) << qPrintable(error);
    g_mapProjCity.clear();
    KActionService::getInstance()->loadMergeData();
    ASSERT_TRUE(QTest::qWaitFor([] { return g_mapProjCity.contains(QString::fromUtf8(kpricing::kRegion)); }, 30000));
}

} // namespace kvalweb
