#pragma once
// The analyst tools' entries: each creates its window without a parent and shows it; the text
// is not read. The windows live until the process ends (closing only hides them).
#include <QString>

namespace YGZ {
void showFormula(const QString &text);
void showRate(const QString &text);
} // namespace YGZ
