#pragma once
// The four text operations behind the tree walks of the objects that hold raw expression text:
// renaming words, replacing variables, collecting called functions and collecting variables.
#include "kqy/kqyobject.h"

class TKQYVarCodeAnalyzer {
public:
    // Every word token that is a key of the map becomes the mapped item's Value.
    static QString RenameWords(const QString &text, const TKQYRenameMap *map);
    // Every "@" word that is a key of the values becomes the mapped text.
    static QString ReplaceVariableWords(const QString &text, const TKQYVariableValues &values);
    // Every function name the expression parser asks to resolve while it parses the text.
    static void CollectFunctionCalls(const QString &text, TKQYNameTable *names);
    // Every "@" word, in text order, duplicates included.
    static void CollectVariableWords(const QString &text, QStringList *names);
};
