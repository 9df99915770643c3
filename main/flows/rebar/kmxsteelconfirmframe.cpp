/*
 * Adapts the shared confirmation page to the rebar flow by overriding its hooks: where the
 * category is remembered, which edits are recorded as usage events, and what is added to a start
 * request. The page itself and the order in which the hooks are called belong to the base class.
 * State that must outlast the page lives in globals, partly keyed by the project's uuid.
 */
#include "kmxsteelconfirmframe.h"

#include "flows/widgets/kareatext.h"
#include "flows/quantity/kquantityflow.h"
#include "flows/widgets/kmxfacteditors.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <cmath>

namespace {
// A free function because its result goes to the base constructor, before this object's own part
// exists.
KMXIndexConfirmFrame::Flavour rebarPageFlavour()
{
    KMXIndexConfirmFrame::Flavour f;
    f.nextImage = QStringLiteral(":/images/Resources/steel-next.png");
    f.nextHoverImage = QStringLiteral(":/images/Resources/stell-next2.png");
    f.categoryClickEvent = QStringLiteral("krbcategoryclick");
    f.tableTakesAreasOnClick = true;
    return f;
}

double rebarAreaValue(const QString &text)
{
    // Empty, unreadable, "nan" and "inf" texts all count as 0, so that clearing an area of 0 is no
    // change.
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}
} // namespace

KMXSteelConfirmFrame::KMXSteelConfirmFrame(const QString &uuid, QWidget *parent)
    : KMXIndexConfirmFrame(uuid, rebarPageFlavour(), parent)
{
}

QString KMXSteelConfirmFrame::rememberedCategory() const
{
    return g_pUserInfo ? g_pUserInfo->m_strKRBCategory : QString();
}

void KMXSteelConfirmFrame::watchParts()
{
    // Both widgets must exist by now. This class has no eventFilter of its own, so their events go
    // to the inherited one.
    m_buildingWidget->installEventFilter(this);
    m_floorAreaFrame->installEventFilter(this);
}

void KMXSteelConfirmFrame::recordChanges(const QString &name, const QString &floorText, const QString &)
{
    if (name != m_strProjName)
        doUserBehavior(QStringLiteral("krbProjnameChange"), QString());
    // Compared as numbers with the unit removed, so "12.50" against "12.5" records nothing. The
    // members must still hold the old values here.
    if (rebarAreaValue(kflows::withoutUnit(m_strFloorArea)) != rebarAreaValue(floorText))
        doUserBehavior(QStringLiteral("krbFloorAreaChange"), QString());
}

void KMXSteelConfirmFrame::keepCategory(const QString &code)
{
    // Written to the stored settings and to the user record in memory, because
    // rememberedCategory() reads only the latter.
    saveUserSetting(QStringLiteral("krbcategory"), code);
    if (g_pUserInfo)
        g_pUserInfo->m_strKRBCategory = code;
}

void KMXSteelConfirmFrame::addAutoSave(QJsonObject &task)
{
    // The library reads a boolean and takes a missing key as false: the choice of the first
    // confirmation goes with every start request.
    g_hashSteelExtractorWidget.insertIfAbsent(
        m_strUUID, g_pUserInfo && g_pUserInfo->m_bAutoSave ? QStringLiteral("true") : QStringLiteral("false"));
    // The hash keeps text, so it is turned into a real boolean here. Without a user record the
    // entry made above is "false".
    task.insert(QStringLiteral("autosave"), g_hashSteelExtractorWidget.value(m_strUUID) == QLatin1String("true"));
}

void KMXSteelConfirmFrame::recordStart(const QString &name, const QString &)
{
    // A second start of the same project replaces the name kept for its uuid.
    g_hashSteelCalProject.insert(m_strUUID, name);
}
