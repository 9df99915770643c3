/*
 * Builds on the shell's save veil by resizing it and swapping its web frame inside the same inner
 * layout.
 */
#include "kmxkce5savecomfirmdlg.h"

#include "web/kce5webframe.h"

#include <QFrame>
#include <QLayout>

KMXKCE5SaveComfirmDlg::KMXKCE5SaveComfirmDlg(QWidget *parent) : KMXSaveComfirmDlg(parent)
{
    setFixedSize(992, 706);
    if (QLayout *column = layout())
        column->setSpacing(44);
    // The shell's frame gives way to the pricing program's.
    QLayout *inner = m_innerFrame->layout();
    inner->removeWidget(m_webFrame);
    delete m_webFrame;
    auto *frame = new KCE5WebFrame(QString());
    frame->showScrollBars(false);
    inner->addWidget(frame);
    m_webFrame = frame;
}

KMXKCE5SaveComfirmDlg::~KMXKCE5SaveComfirmDlg() = default;

KCE5WebFrame *KMXKCE5SaveComfirmDlg::webFrame() const
{
    // The cast holds because the constructor replaced the base's frame with a KCE5WebFrame;
    // anything else put into m_webFrame would break it.
    return static_cast<KCE5WebFrame *>(m_webFrame);
}
