#include "viewygzconfirmcommon.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"

ViewYGZConfirmCommon::ViewYGZConfirmCommon(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::commonSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
}

ViewYGZConfirmCommon::~ViewYGZConfirmCommon() = default;

void ViewYGZConfirmCommon::setProject(YGZProject *project)
{
    m_frame->setProject(project);
}

void ViewYGZConfirmCommon::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmCommon::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmCommon::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmCommon::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
