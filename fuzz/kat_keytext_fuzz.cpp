// Key texts from a client: every key name resolves or raises the key error, and a chord leaves no
// key or button down on the system input, whatever it holds.
#include "katexceptions.h"
#include "katinput.h"
#include "kinput.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

class Recorder : public kinput::SystemInput {
public:
    int keysDown = 0;
    int buttonsDown = 0;
    void key(int, bool down) override { keysDown += down ? 1 : -1; }
    void button(Qt::MouseButton, bool down) override { buttonsDown += down ? 1 : -1; }
    void movePointer(const QPoint &) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    try {
        const int code = kat::keyCodeOf(text);
        if (code < 0 || code > 0x7B)
            std::abort();
    } catch (const EKATException &) {
    }
    Recorder recorder;
    bool between = false;
    try {
        kat::playKeyChord(text, recorder, [&] {
            if (recorder.buttonsDown != 1)
                std::abort();
            between = true;
        });
    } catch (const EKATException &) {
    }
    if (recorder.keysDown != 0 || recorder.buttonsDown != 0)
        std::abort();
    kat::clearErrorMessages();
    (void)between;
    return 0;
}
