/*
 * Compares texts in the user's locale, fetches operands from parameter lists and rates pairs of
 * operand types for the operator families.
 */
#include "kxpbuiltinbase.h"

int kxpCollateStr(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b);
}

int kxpCollateText(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a.toUpper(), b.toUpper());
}

IKXPNode *kxpParam(IKXPNodeList *params, int32_t index)
{
    if (!params || index < 0 || index >= params->count())
        return nullptr;
    IKXPNode *node = params->items(index);
    // items() hands out a counted reference; dropping it leaves the list's own, so the node is
    // valid only while the list holds it.
    if (node)
        node->Release();
    return node;
}

int32_t kxpMatchPairs(uint8_t left, uint8_t right, KXPTypePair exact, const KXPTypePair *convertible,
                      int convertibleCount)
{
    if (left == exact.left && right == exact.right)
        return dmtExact;
    for (int i = 0; i < convertibleCount; ++i)
        if (left == convertible[i].left && right == convertible[i].right)
            return dmtConvertible;
    return dmtNone;
}
