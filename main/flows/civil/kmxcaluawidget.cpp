/*
 * Sets up the shared job window for civil works and registers it as the window of that flow kind.
 * The flavour supplies the titles, event names and a factory for the confirmation page. The
 * category confirmed on that page later goes into the address of the result page, so the page must
 * exist before the address is asked for.
 */
#include "kmxcaluawidget.h"

#include "flows/civil/kmxcalconfirmframe.h"
#include "flows/kextractorbridge.h"
#include "flows/kflowurl.h"
#include "pages/kflowwindows.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

namespace {
KMXIndexJobWidget::Flavour civilWindowFlavour()
{
    KMXIndexJobWidget::Flavour f;
    f.windowTitle = kflows::civilFlowTitle();
    f.title = QStringLiteral("科尔万造价罗盘—算量指标计算");
    f.flowKind = 2;
    f.cancelProduct = 1;
    // confirmFrame() casts to the type created here without a check, so the two must change
    // together. The parent passed in owns the page.
    f.makeConfirmFrame = [](const QString &uuid, QWidget *parent) -> KMXIndexConfirmFrame * {
        return new KMXCalConfirmFrame(uuid, parent);
    };
    f.confirmOnFileData = true;
    f.nextStepEvent = QStringLiteral("kvqnextstep");
    f.zoomEvent = QStringLiteral("kvqresult_max");
    f.saveButtonEvent = QStringLiteral("savekvqproj");
    f.savedContinueEvent = QStringLiteral("kvqsavecontinue");
    f.cancelEvent = QStringLiteral("cancelkvqcalc");
    f.cancelCloseEvent = QStringLiteral("kvqcalcancelclose");
    f.cancelContinueEvent = QStringLiteral("kvqcalccontinue");
    f.cancelConfirmEvent = QStringLiteral("kvqcalcancelok");
    f.closeEvent = QStringLiteral("closekvqcalc");
    f.closePromptCloseEvent = QStringLiteral("kvqclosepromtclose");
    f.closePromptSaveEvent = QStringLiteral("kvqclosepromtsave");
    f.closePromptNoSaveEvent = QStringLiteral("kvqclosepromtnosave");
    return f;
}
} // namespace

KMXCaluaWidget::KMXCaluaWidget(const QString &uuid, QWidget *parent) : KMXIndexJobWidget(uuid, civilWindowFlavour(), parent) {}

// The static cast holds because the flavour's factory makes a KMXCalConfirmFrame; a null member
// stays null.
KMXCalConfirmFrame *KMXCaluaWidget::confirmFrame() const { return static_cast<KMXCalConfirmFrame *>(m_confirmFrame); }

QUrl KMXCaluaWidget::resultAddress(const QString &uuid) const
{
    // The examination page needs the category the user confirmed.
    const QString code = confirmFrame()->categoryCode();
    // The code stays empty until keepCategory() has stored one; until then the caller gets an
    // empty QUrl instead of an address lacking its category.
    if (code.isEmpty())
        return QUrl();
    return kflows::serverUrl(QStringLiteral("qty/proj-examine!toProjExamineForClient2.do"),
                             {{QStringLiteral("qtyprojid"), uuid},
                              {QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
                              {QStringLiteral("commonprojcategoryid"), code},
                              {QStringLiteral("clientVersion"), g_strVersion},
                              {QStringLiteral("showPromt"), QStringLiteral("true")}});
}

bool KMXCaluaWidget::startedForThisFlow() const
{
    // Both conditions are needed: a launch without arguments from another program leaves nothing
    // to compare, and the match on "KVQ" is case-sensitive.
    return g_pFromOtherAppArg && g_pFromOtherAppArg->m_strAppType == QLatin1String("KVQ");
}

kflows::ExtractorErrorLook KMXCaluaWidget::errorLook(int code) const { return kflows::civilErrorLook(code); }

namespace kflows {
void registerCivilWorksWindow()
{
    kshell::registerFlowWindow(kshell::FlowKind::CivilWorks, [](const QStringList &arguments) -> QWidget * {
        // The first argument is taken as the job's uuid; value(0) yields an empty string for an
        // empty list, where at(0) would be out of range. The window is made without a parent, so
        // its lifetime is up to whoever receives it.
        return new KMXCaluaWidget(arguments.value(0));
    });
}
} // namespace kflows
