/*
 * Joins a confirm frame with the Shandong specification to its rate lookup. The ratio step reads
 * both combos when it runs and uses a getter made for that one run. checkInput goes through the
 * isValid slot, so both give the same answer.
 */
#include "viewygzconfirmsd.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include <QComboBox>

ViewYGZConfirmSD::ViewYGZConfirmSD(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::shandongSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setRatioStep([this] {
        const int place = ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gcdd")));
        const int category = ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gclb")));
        YGZSDRatioGetter getter;
        getter.setProject(m_frame->project());
        // The category goes first, the reverse of the order read above; both are ints, so the
        // compiler would not notice a swap.
        getter.getRatios(category, place);
    });
}

ViewYGZConfirmSD::~ViewYGZConfirmSD() = default;

void ViewYGZConfirmSD::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    m_frame->loadCatalogues();
    m_frame->updateLook();
}

void ViewYGZConfirmSD::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmSD::checkInput() { return isValid(); }

bool ViewYGZConfirmSD::isValid() { return m_frame->checkInput(); }

void ViewYGZConfirmSD::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmSD::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
