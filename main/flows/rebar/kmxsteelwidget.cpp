/*
 * Fills in the rebar side of a shared job window whose running is left to the base class. A table
 * of captions, event names and prompt texts goes to the base constructor together with a factory
 * for the confirmation page, and the overrides supply the result address, the check on the
 * launching program and the look of an error code. The typed page accessor relies on what that
 * factory builds. The window is registered with the shell by flow kind, so it can be opened from
 * an argument list.
 */
#include "kmxsteelwidget.h"

#include "flows/kextractorbridge.h"
#include "flows/kflowurl.h"
#include "flows/rebar/kmxsteelconfirmframe.h"
#include "pages/kflowwindows.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

namespace {
KMXIndexJobWidget::Flavour rebarWindowFlavour()
{
    KMXIndexJobWidget::Flavour f;
    f.windowTitle = kflows::rebarFlowTitle();
    f.title = QStringLiteral("科尔万造价罗盘—钢筋指标计算");
    f.flowKind = 3;
    f.cancelProduct = 2;
    // confirmFrame() casts to this type without a check, so a factory returning another page type
    // must change that cast too.
    f.makeConfirmFrame = [](const QString &uuid, QWidget *parent) -> KMXIndexConfirmFrame * {
        return new KMXSteelConfirmFrame(uuid, parent);
    };
    f.nextStepEvent = QStringLiteral("krbnextstep");
    f.zoomEvent = QStringLiteral("krbresult_max");
    f.saveButtonEvent = QStringLiteral("krbsaveindex");
    f.saveEvent = QStringLiteral("krbsaveproj");
    f.savedContinueEvent = QStringLiteral("krbsavesuccess_continue");
    f.savedCloseEvent = QStringLiteral("krbsavesuccess_close");
    f.cancelEvent = QStringLiteral("krbcancelproj");
    f.cancelCloseEvent = QStringLiteral("krbcanceldlg_close");
    f.cancelContinueEvent = QStringLiteral("krbcanceldlg_continue");
    f.cancelConfirmEvent = QStringLiteral("krbcanceldlg_confirm");
    f.runningCloseRecordsCancel = true;
    f.closePromptSecondLine = QStringLiteral("取消后将无法保存之前填写的工程信息");
    f.closePromptCloseEvent = QStringLiteral("closepromtclose");
    f.closePromptSaveEvent = QStringLiteral("closepromtsave");
    f.closePromptNoSaveEvent = QStringLiteral("closepromtnosave");
    f.saveFailureAppModal = true;
    return f;
}
} // namespace

KMXSteelWidget::KMXSteelWidget(const QString &uuid, QWidget *parent) : KMXIndexJobWidget(uuid, rebarWindowFlavour(), parent) {}

KMXSteelConfirmFrame *KMXSteelWidget::confirmFrame() const { return static_cast<KMXSteelConfirmFrame *>(m_confirmFrame); }

QUrl KMXSteelWidget::resultAddress(const QString &uuid) const
{
    // A missing user record sends an empty tenant id; the project id and client version still go.
    return kflows::serverUrl(QStringLiteral("krb/krb-proj!rfmframe.do"),
                             {{QStringLiteral("krbprojid"), uuid},
                              {QStringLiteral("tenantid"), g_pUserInfo ? g_pUserInfo->m_strTenantId : QString()},
                              {QStringLiteral("clientVersion"), g_strVersion}});
}

bool KMXSteelWidget::startedForThisFlow() const
{
    // The null test comes first because the argument record may be absent. "krb" and "KRB" both
    // match, "Whole" does not.
    return g_pFromOtherAppArg && g_pFromOtherAppArg->m_strAppType.compare(QLatin1String("KRB"), Qt::CaseInsensitive) == 0;
}

kflows::ExtractorErrorLook KMXSteelWidget::errorLook(int code) const { return kflows::rebarErrorLook(code); }

namespace kflows {
void registerRebarWindow()
{
    // value(0) turns an empty argument list into an empty job id, where indexing would be out of
    // range. The window is made without a parent.
    kshell::registerFlowWindow(kshell::FlowKind::Rebar, [](const QStringList &arguments) -> QWidget * {
        return new KMXSteelWidget(arguments.value(0));
    });
}
} // namespace kflows
