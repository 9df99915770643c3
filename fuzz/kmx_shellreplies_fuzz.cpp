// Feeds the fuzzer's bytes to what the shell reads from outside in its own windows: the reply of
// the feedback form's table-writing action and of the settings upload, under the statuses that
// matter, and an installation text. A success needs a 200 without a network error; an
// installation text never has more characters than bytes.
#include "about/kmxcontactinfo.h"
#include "about/kmxiderawidget.h"
#include "settings/kmxsettingwidget.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (const int status : {200, 201, 500}) {
        for (const bool networkError : {false, true}) {
            const bool fed = kshell::feedbackOutcome(status, networkError, bytes) == kshell::FeedbackOutcome::Success;
            const bool taken = kshell::settingsUploadTaken(status, networkError, bytes);
            if ((fed || taken) && (status != 200 || networkError))
                abort();
        }
    }
    const QString text = kshell::decodeInstallText(bytes);
    if (text.size() > bytes.size())
        abort();
    return 0;
}
