/*
 * Binds a confirm frame built from the Liaoning specification to two steps of its own: one writes
 * a rate into the bid nodes, the other hands three catalogue numbers to the ratio getter. Both
 * read the project and the combos when they run, so they follow the project that setProject last
 * gave the frame. The finished signal goes out only after the frame's start() returns true.
 */
#include "viewygzconfirmln.h"
#include "confirm/confirmspecs.h"
#include "confirm/ygzratiogetter.h"
#include "core/ygzproject.h"
#include "kvncommon/kvnfiguretext.h"
#include <QComboBox>

ViewYGZConfirmLN::ViewYGZConfirmLN(QWidget *parent) : QWidget(parent), m_frame(new ygzconfirm::ConfirmFrame(this, ygzconfirm::liaoningSpec()))
{
    m_frame->connectTo(this, SLOT(onTextChanged(QString)), SLOT(onStart()));
    m_frame->setCustomStep([this] {
        // Every bid node but the items takes the location's catalogue number itself.
        const QComboBox *location = m_frame->combo(QStringLiteral("cmb_Gcdd"));
        // A frame without this combo gives 0, and so does item data that is no number; the nodes
        // below are then written with 0, not skipped.
        const double value = location ? figureOf(location->currentData(Qt::UserRole).toFloat()) : 0.0;
        const KTBModel model = m_frame->project() ? m_frame->project()->ygzModel() : KTBModel();
        const KTBTable nodes = model.isNull() ? KTBTable() : model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        for (int i = 0; !nodes.isNull() && i < nodes.recordCount(); ++i) {
            const KTBRecord node = nodes.records(i);
            const KTBField type = node.findField(QStringLiteral("NodeType"));
            // A node that has no NodeType field is not skipped: it takes the value too.
            if (!type.isNull() && type.asInteger() == 1)
                continue;
            node.setAsFloat(QStringLiteral("GLFRate"), value);
        }
    });
    m_frame->setRatioStep([this] {
        YGZLNRatioGetter getter;
        getter.setProject(m_frame->project());
        getter.getRatios(ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gcdd"))),
                         ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Xmhf"))),
                         ygzconfirm::catalogueNumber(m_frame->combo(QStringLiteral("cmb_Gclb"))));
    });
}

ViewYGZConfirmLN::~ViewYGZConfirmLN() = default;

void ViewYGZConfirmLN::setProject(YGZProject *project)
{
    m_frame->setProject(project);
    m_frame->loadCatalogues();
    m_frame->updateLook();
}

void ViewYGZConfirmLN::loadProjectInfo() { m_frame->loadProjectInfo(); }

bool ViewYGZConfirmLN::checkInput() { return m_frame->checkInput(); }

void ViewYGZConfirmLN::onTextChanged(QString text)
{
    Q_UNUSED(text);
    m_frame->updateLook();
}

void ViewYGZConfirmLN::onStart()
{
    if (m_frame->start())
        Q_EMIT sig_finished();
}
