/*
 * Wraps a confirm frame with the Shanxi specification and sets no custom or ratio step on it.
 * setProject only hands the project on; the look is refreshed when a text changes, and
 * sig_finished follows a start() that returned true.
 */
#include "viewygzconfirmsx.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"

ViewYGZConfirmSX::ViewYGZConfirmSX(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::shanxiSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
}

ViewYGZConfirmSX::~ViewYGZConfirmSX() = default;

void ViewYGZConfirmSX::setProject(YGZProject *project)
{
    m_frame->setProject(project);
}

void ViewYGZConfirmSX::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmSX::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmSX::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmSX::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
