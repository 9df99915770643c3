#pragma once
// Stands for the process-wide message centre until the real one is linked: the signals the web
// actions relay to, registered with Global as the centre.
#include "global/kglobalfuncs.h"

#include <QObject>
#include <QString>

namespace kst {

class FakeCentre : public QObject {
    Q_OBJECT
public:
    FakeCentre() { kglobal::attachNoticeBoard(this); }
    ~FakeCentre() override { kglobal::attachNoticeBoard(nullptr); }

Q_SIGNALS:
    void sig_popOpenActionError(int code);
    void sig_GetProjSpecialBQItemOK();
};

} // namespace kst
