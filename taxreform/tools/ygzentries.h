#pragma once
// The analyst tools' entries: each creates its window without a parent and shows it; the text
// is not read. The windows live until the process ends (closing only hides them).
#include "view/ygzdelegate.h"
#include <QString>

namespace YGZ {
YGZ_EXPORT void showFormula(const QString &text);
YGZ_EXPORT void showRate(const QString &text);
} // namespace YGZ
