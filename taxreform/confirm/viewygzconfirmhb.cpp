#include "viewygzconfirmhb.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include <QComboBox>

ViewYGZConfirmHB::ViewYGZConfirmHB(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::hebeiSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setRatioStep([this] {
        YGZHBRatioGetter getter;
        getter.setProject(m_frame->project());
        getter.getRatios(ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gcdd"))));
    });
}

ViewYGZConfirmHB::~ViewYGZConfirmHB() = default;

void ViewYGZConfirmHB::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    m_frame->loadCatalogues();
    m_frame->updateLook();
}

void ViewYGZConfirmHB::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmHB::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmHB::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmHB::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
