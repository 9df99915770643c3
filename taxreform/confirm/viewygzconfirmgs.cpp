#include "viewygzconfirmgs.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"

ViewYGZConfirmGS::ViewYGZConfirmGS(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::gansuSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
}

ViewYGZConfirmGS::~ViewYGZConfirmGS() = default;

void ViewYGZConfirmGS::setProject(YGZProject *project)
{
    m_frame->setProject(project);
}

void ViewYGZConfirmGS::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmGS::checkInput() { return m_frame->checkInput(); }

QStringList ViewYGZConfirmGS::projectCategories() const
{
    return ygzconfirm::gansuCategories(ygzconfirm::tradeSummaryIds(m_frame->project() ? m_frame->project()->ygzModel() : KTBModel()));
}

void ViewYGZConfirmGS::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmGS::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
