/*
 * Gives the shared confirmation page its civil-works texts, images and event names, and overrides
 * the steps that differ for this flow. The project's uuid ties a start to the global tables, and
 * the chosen category code goes to the page, the user settings and the user record together.
 */
#include "kmxcalconfirmframe.h"

#include "flows/widgets/kmxfacteditors.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <QDebug>

namespace {
KMXIndexConfirmFrame::Flavour civilPageFlavour()
{
    KMXIndexConfirmFrame::Flavour f;
    f.smallFloorArea = QStringLiteral("0.00");
    f.nextImage = QStringLiteral(":/images/Resources/cal-1step.png");
    f.nextHoverImage = QStringLiteral(":/images/Resources/cal-1hoverstep.png");
    f.categoryClickEvent = QStringLiteral("kvqcategoryclick");
    return f;
}
} // namespace

KMXCalConfirmFrame::KMXCalConfirmFrame(const QString &uuid, QWidget *parent)
    : KMXIndexConfirmFrame(uuid, civilPageFlavour(), parent)
{
}

QString KMXCalConfirmFrame::rememberedCategory() const
{
    // With no user record the result is a null string, so no category is remembered.
    return g_pUserInfo ? g_pUserInfo->m_strKVQCategory : QString();
}

void KMXCalConfirmFrame::watchParts()
{
    // Only a missing total, typed in with the floor table hidden, is watched.
    if (m_dFloorTotal < 1e-6 && m_bFloorAreaMissing)
        m_floorAreaFrame->installEventFilter(this);
}

void KMXCalConfirmFrame::recordChanges(const QString &name, const QString &floorText, const QString &underText)
{
    if (name != m_strProjName)
        doUserBehavior(QStringLiteral("kvqprojnamechanged"), QString());
    // The stored areas carry their unit and the arguments do not, so "m2" is appended first. This
    // compares text, not numbers: "3000.0" against "3000.000m2" counts as a change.
    if (floorText + QStringLiteral("m2") != m_strFloorArea)
        doUserBehavior(QStringLiteral("kvqfloorchanged"), QString());
    if (underText + QStringLiteral("m2") != m_strUnderArea)
        doUserBehavior(QStringLiteral("kvqunderfloorchanged"), QString());
}

void KMXCalConfirmFrame::keepCategory(const QString &code)
{
    m_strCategoryCode = code;
    saveUserSetting(QStringLiteral("kvqcategory"), code);
    // This copy is what rememberedCategory() returns, so a page built later sees the new choice
    // without rereading the settings.
    if (g_pUserInfo)
        g_pUserInfo->m_strKVQCategory = code;
}

void KMXCalConfirmFrame::addAutoSave(QJsonObject &task)
{
    // Only the first start of the job carries the choice.
    if (!g_hashSteelExtractorWidget.contains(m_strUUID)) {
        const bool autoSave = g_pUserInfo && g_pUserInfo->m_bAutoSave;
        task.insert(QStringLiteral("autosave"), autoSave);
        // The entry doubles as the mark that this uuid has started: a second start finds it and
        // leaves "autosave" out of the task. Without a user record the choice is false.
        g_hashSteelExtractorWidget.insert(m_strUUID, autoSave ? QStringLiteral("true") : QStringLiteral("false"));
    }
}

void KMXCalConfirmFrame::recordStart(const QString &name, const QString &json)
{
    qDebug().noquote() << "KMXCalConfirmFrame start" << json;
    g_hashSteelCalProject.insertIfAbsent(m_strUUID, name);
}
