#pragma once
// Refusals of the data engine and of the script engine said in Chinese for the user: the reason
// itself, with the names, values and positions the refusal carries. A caller puts the sentence
// into its own message ("费用文件 X 未能读取：" + reason).
#include "kglobalexport.h"

#include <QString>

class KVNException;

namespace kreason {

// The engine's message (a KVNException's, raised in English) as a Chinese reason. A message that
// is Chinese already stays as it is; one the table does not know says that the data engine
// refused, with the names it carries. position (1-based character, as the expression engine
// raises it) is added when positive.
KGLOBAL_EXPORT QString engineReason(const QString &message, int position = 0);
// The same for a caught exception: an expression-engine exception's code is its position.
KGLOBAL_EXPORT QString engineReason(const KVNException &error);

// The script engine's refusal: the thrown value as text ("SyntaxError: Parse error",
// "ReferenceError: Can't find variable: B"; the sandbox's "line:2 error:..." form too) as a
// Chinese reason. line > 0 (or the line the text names) starts it: "第 2 行：".
KGLOBAL_EXPORT QString scriptReason(const QString &error, int line = 0);

// True when the text holds a Chinese character (such a reason is shown as it is).
KGLOBAL_EXPORT bool isChinese(const QString &text);

} // namespace kreason
