/*
 * Joins a confirm frame with the Xinjiang specification to rates read from the province's own rate
 * file. setProject fills rateModel, and the custom step set in the constructor reads it later, so
 * a project must be set before its rates can be written.
 */
#include "viewygzconfirmxj.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"
#include "lib/kfilecase.h"
#include <QComboBox>

ViewYGZConfirmXJ::ViewYGZConfirmXJ(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::xinjiangSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setCustomStep([this] { writeRates(); });
}

ViewYGZConfirmXJ::~ViewYGZConfirmXJ() = default;

void ViewYGZConfirmXJ::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    // Has to follow the frame's setProject: the folder is asked of the project the frame holds, so
    // the other order would read the file of the project before, or none.
    loadRateFile();
}

void ViewYGZConfirmXJ::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmXJ::checkInput() { return m_frame->checkInput(); }

QStringList ViewYGZConfirmXJ::projectCategories() const
{
    return ygzconfirm::xinjiangCategories(ygzconfirm::tradeSummaryIds(m_frame->project() ? m_frame->project()->ygzModel() : KTBModel()));
}

void ViewYGZConfirmXJ::loadRateFile()
{
    // A missing file leaves a model without "FLB": no trade then has rate items.
    rateModel = KTBModel();
    if (YGZProject *project = m_frame->project())
        loadModelFile(rateModel, klib::findFileIgnoringCase(project->provinceConfigFolder(), QStringLiteral("Rate.ktb")),
                      true);
}

void ViewYGZConfirmXJ::writeRates()
{
    // The category is left empty while the frame does not show it, so a text remaining in the
    // combo does not reach the rates.
    const QString category = m_frame->categoryShown() ? m_frame->combo(QStringLiteral("comboBox_gclb"))->currentText() : QString();
    // Without a regional special model there is nowhere to write the rates; the rest goes on.
    const KTBModel regional = m_frame->regionalModel();
    if (regional.isNull())
        return;
    ygzconfirm::xinjiangProjectRates(rateModel, m_frame->model(), regional.findTable(QStringLiteral("DB"), QStringLiteral("ProjectRate")), category);
    ygzconfirm::xinjiangTradeRates(regional, category);
}

void ViewYGZConfirmXJ::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmXJ::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
