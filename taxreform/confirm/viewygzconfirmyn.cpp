/*
 * Joins a confirm frame with the Yunnan specification to a ratio getter that takes one input, the
 * catalogue number of cmb_Gcdd. The getter is made anew in each run of the ratio step and gets the
 * project the frame holds at that moment, so a later setProject needs no new step.
 */
#include "viewygzconfirmyn.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include <QComboBox>

ViewYGZConfirmYN::ViewYGZConfirmYN(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::yunnanSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setRatioStep([this] {
        YGZYNRatioGetter getter;
        getter.setProject(m_frame->project());
        getter.getRatios(ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gcdd"))));
    });
}

ViewYGZConfirmYN::~ViewYGZConfirmYN() = default;

void ViewYGZConfirmYN::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    m_frame->loadCatalogues();
    m_frame->updateLook();
}

void ViewYGZConfirmYN::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmYN::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmYN::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmYN::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
