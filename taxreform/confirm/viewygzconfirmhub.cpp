#include "viewygzconfirmhub.h"
#include "confirm/confirmspecs.h"
#include "core/ygzproject.h"
#include <QComboBox>

ViewYGZConfirmHUB::ViewYGZConfirmHUB(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::hubeiSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setCustomStep([this] { writeCalculationMethod(); });
}

ViewYGZConfirmHUB::~ViewYGZConfirmHUB() = default;

void ViewYGZConfirmHUB::setProject(YGZProject *project)
{
    m_frame->setProject(project);
}

void ViewYGZConfirmHUB::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmHUB::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmHUB::writeCalculationMethod()
{
    const KTBModel regional = m_frame->regionalModel();
    const KTBTable method = regional.isNull() ? KTBTable() : regional.findTable(QStringLiteral("DB"), QStringLiteral("ZHDJJSFS"));
    if (method.isNull() || method.recordCount() < 1)
        return;
    const QComboBox *place = m_frame->combo(QStringLiteral("comboBox_gcdd"));
    method.records(0).setAsInteger(QStringLiteral("JSFS"), ygzconfirm::hubeiJsfs(place->currentText()));
}

void ViewYGZConfirmHUB::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmHUB::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
