#include "krtdesignerdialog.h"
#include "krtreportwidget.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

KRTDesignerDialog::KRTDesignerDialog(KRTReportWidget *widget, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_reportWidget(widget)
{
    setWindowFlags(Qt::Dialog | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    // The pages fill the dialog up to its edges.
    layout->setContentsMargins(0, 0, 0, 0);
    initReportArea();
    layout->addWidget(m_reportArea);
    initButtonArea();
}

void KRTDesignerDialog::initReportArea()
{
    m_reportArea = new QWidget(this);
    auto *layout = new QHBoxLayout(m_reportArea);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_reportWidget)
        layout->addWidget(m_reportWidget);
}

// The dialog carries no buttons: its host decides when to confirm.
void KRTDesignerDialog::initButtonArea() {}

void KRTDesignerDialog::doConfirm()
{
    Q_EMIT confirm(m_reportWidget);
    close();
}

void KRTDesignerDialog::doCancel() { close(); }
