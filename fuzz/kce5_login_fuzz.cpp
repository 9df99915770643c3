// The account-login and client-login reply readers on arbitrary bodies: the first byte picks the
// reader, the rest is the body.
#include "service/klogin.h"
#include "service/kuserinfoactions.h"

#include "global/kglobalrecords.h"
#include "global/kglobalvars.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const kwebreq::Reply reply =
        kwebreq::Reply::ok(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));
    switch (data[0] % 3) {
    case 0: KDoUserLogin(nullptr, nullptr).evaluate(reply); break;
    case 1: KGetUserInfoNet(nullptr, nullptr).evaluate(reply); break;
    default: KGetLoadUserInfo(nullptr, nullptr).evaluate(reply); break;
    }
    g_pUserInfo->clear();
    g_pCurCalProj->m_lstProjectLists.clear();
    return 0;
}
