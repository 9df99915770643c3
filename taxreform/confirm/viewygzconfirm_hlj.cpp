#include "viewygzconfirm_hlj.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"

ViewYGZConfirm_HLJ::ViewYGZConfirm_HLJ(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::heilongjiangSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
}

ViewYGZConfirm_HLJ::~ViewYGZConfirm_HLJ() = default;

void ViewYGZConfirm_HLJ::setProject(YGZProject *project)
{
    m_frame->setProject(project);
}

void ViewYGZConfirm_HLJ::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirm_HLJ::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirm_HLJ::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirm_HLJ::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
