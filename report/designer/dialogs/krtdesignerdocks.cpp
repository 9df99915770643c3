/*
 * Announces a dock's closing through its visibility signal and builds a menu row that owns its
 * label and spin box as Qt children.
 */
#include "krtdesignerdocks.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

KRTDockWidget::KRTDockWidget(QWidget *parent, Qt::WindowFlags flags)
    : QDockWidget(parent, flags)
{
}

KRTDockWidget::KRTDockWidget(const QString &title, QWidget *parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
}

void KRTDockWidget::closeEvent(QCloseEvent *event)
{
    // QDockWidget emits this signal itself when hidden, so slots may receive false twice for one
    // close.
    Q_EMIT visibilityChanged(false);
    QDockWidget::closeEvent(event);
}

FixedRanksMenuItem::FixedRanksMenuItem(const QString &title, QWidget *parent)
    : QWidget(parent)
{
    m_title = new QLabel(title, this);
    m_spin = new QSpinBox(this);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_spin);
}
