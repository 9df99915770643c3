/*
 * Keeps one program-wide answer hook that exec calls first, falling back to the dialog's own modal
 * loop.
 */
#include "kdiffdialoganswer.h"

namespace kdiff {

namespace {
AnswerHook &hook()
{
    static AnswerHook h;
    return h;
}
} // namespace

void setAnswerHook(AnswerHook h) { hook() = std::move(h); }

int exec(QDialog *dialog)
{
    if (hook())
        return hook()(dialog);
    return dialog->exec();
}

} // namespace kdiff
