#include "viewygzconfirmgd.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include <QComboBox>

ViewYGZConfirmGD::ViewYGZConfirmGD(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::guangdongSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setRatioStep([this] {
        YGZGDRatioGetter getter;
        getter.setProject(m_frame->project());
        getter.getRatios(ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gclb"))));
    });
}

ViewYGZConfirmGD::~ViewYGZConfirmGD() = default;

void ViewYGZConfirmGD::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    m_frame->loadCatalogues();
    m_frame->updateLook();
}

void ViewYGZConfirmGD::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmGD::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmGD::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmGD::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
    else
        m_frame->updateLook(); // a refused press shows the disabled look
}
