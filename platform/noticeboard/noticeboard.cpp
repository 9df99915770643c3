#include "noticeboard.h"

#include "global/kglobalfuncs.h"
#include "global/kglobalvars.h"

#include <QMetaType>

#include <mutex>

NoticeBoard::NoticeBoard(QObject *parent) : QObject(parent)
{
    // The one argument type of the centre that is not Qt's own, for queued relays.
    static std::once_flag registered;
    std::call_once(registered, [] { qRegisterMetaType<QList<QString>>("QList<QString>"); });
    kglobal::attachNoticeBoard(this);
}

NoticeBoard::~NoticeBoard()
{
    if (kglobal::noticeBoardObject() == this)
        kglobal::attachNoticeBoard(nullptr);
    if (g_pNoticeBoard == this)
        g_pNoticeBoard = nullptr;
}

void NoticeBoard::slot_openValmainwidget(int page)
{
    Q_EMIT sig_openValmainwidget(page);
}

void NoticeBoard::slot_sendCalStepNum(const QString &uuid, int step, int percent)
{
    Q_EMIT sig_sendCalStepNum(uuid, step, percent);
}

void NoticeBoard::slot_clickedNextBtn(const QString &uuid, int step)
{
    Q_EMIT sig_clickedNextBtn(uuid, step);
}

void NoticeBoard::slot_loginSucess(bool ok)
{
    Q_EMIT sig_loginSuccess(ok);
}

void NoticeBoard::slot_popOpenKCE5FileError(const QString uuid, const QString fileName, int type)
{
    Q_EMIT sig_popOpenKCE5FileError(uuid, fileName, type);
}

void NoticeBoard::slot_selectProName(const QString &uuid, const QString &name, const QString &parentName)
{
    Q_EMIT sig_selectProName(uuid, name, parentName);
}

void NoticeBoard::slot_OpenKCE5File()
{
    Q_EMIT sig_OpenKCE5File(0);
}

void NoticeBoard::slot_OpenKCE5File(int kind)
{
    Q_EMIT sig_OpenKCE5File(kind);
}

void NoticeBoard::slot_OpenKVQFile(int kind)
{
    Q_EMIT sig_OpenKVQFile(kind);
}

void NoticeBoard::slot_OpenKRBFile(int kind)
{
    Q_EMIT sig_OpenKRBFile(kind);
}

void NoticeBoard::slot_openKCE5FileOk(const QString uuid)
{
    Q_EMIT sig_openKCE5FileOk(uuid);
}

void NoticeBoard::slot_loginToken(const QString &token, int type)
{
    kglobal::setLoginToken(token, type);
}

void NoticeBoard::slot_getProjConstructMsg() {}

void NoticeBoard::slot_getProgressMsg() {}
