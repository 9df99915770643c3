#include "kmxsavecomfirmdlg.h"

#include "webframe.h"
#include "webpage.h"

#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPalette>
#include <QWebFrame>
#include <QVBoxLayout>

KMXSaveComfirmDlg::KMXSaveComfirmDlg(QWidget *parent) : QDialog(parent)
{
    // No window type: with a parent the veil is a child widget over part of it.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    QPalette veil = palette();
    veil.setBrush(QPalette::All, QPalette::Window, QColor(100, 100, 100, 50));
    setPalette(veil);
    setAutoFillBackground(true);
    setFixedSize(984, 700);

    m_webFrame = new WebFrame(QString());
    // A page taller than the frame scrolls, so its buttons stay within reach of the mouse.
    m_webFrame->page()->mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    m_webFrame->page()->mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAsNeeded);
    m_innerFrame = new QFrame(this);
    m_innerFrame->setFixedSize(542, 475);
    auto *inner = new QHBoxLayout(m_innerFrame);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(m_webFrame);

    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_innerFrame);
    row->addStretch();
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addLayout(row);
    column->addStretch();

    if (g_pNoticeBoard)
        connect(g_pNoticeBoard, &NoticeBoard::sig_KCE5QuitComfirmDlg, this, &KMXSaveComfirmDlg::slot_KCE5QuitComfirmDlg);
}

KMXSaveComfirmDlg::~KMXSaveComfirmDlg() = default;

void KMXSaveComfirmDlg::slot_KCE5QuitComfirmDlg(const QString &)
{
    close();
}
