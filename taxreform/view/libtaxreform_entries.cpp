/*
 * Opens the conversion window or the workbench without a parent and returns without waiting for it
 * to close.
 */
#include "tools/ygzentries.h"
#include "view/viewygzmain.h"
#include "view/ygzworkbench.h"

namespace YGZ {

LibTaxReform::LibTaxReform() = default;
LibTaxReform &LibTaxReform::operator=(const LibTaxReform &) = default;

void showYGZ(const char16_t *files)
{
    // A null pointer counts as an empty file list.
    const QString text = files ? QString::fromUtf16(files) : QString();
    auto *view = new ViewYGZMain(nullptr, text, false);
    view->show();
}

void showYGZ(const char16_t *, const char16_t *)
{
}

void showWorkbench(const char16_t *)
{
    auto *workbench = new YGZWorkbench(nullptr);
    workbench->show();
}

} // namespace YGZ
