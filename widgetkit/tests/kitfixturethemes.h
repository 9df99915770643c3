#pragma once
// The kit's fixture themes lie apart from the shipped one. A test program that includes this
// header takes their folder for its program folder from the start (the theme engine opens
// "Default" there when it is first made), and goes back to it after a test that used a folder
// of its own.
#include "kvncommon/kvncommonfuncs.h"

#include <QString>

namespace kitfixturethemes {

inline QString folder()
{
    return QStringLiteral(KVN_FIXTURE_THEMES);
}

inline void use()
{
    setExePathOverride(folder());
}

inline const bool kInUse = (use(), true);

} // namespace kitfixturethemes
