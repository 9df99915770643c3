/*
 * Orders keys held in lists with a merge sort, and plain integers with an in-place quicksort. Add
 * creates a key through the list's NewKey and then sets its value; Sort compares through
 * CompareKeys, which by default calls the key's own Compare. Sorting moves the owning pointers,
 * not the keys, so a pointer returned by Add stays valid until the list is cleared or destroyed.
 */
#include "shared/vastosortutils.h"

#include "vasto/vastoclasses.h"
#include "text/kgbkcodec.h"

#include <utility>

int TIntegerKey::Compare(const TKeyValue &other) const
{
    const auto *o = dynamic_cast<const TIntegerKey *>(&other);
    if (!o)
        VastoAssertionFailure("VastoSortUtils", 636);
    // Comparing rather than subtracting avoids overflow with values far apart.
    return Value < o->Value ? -1 : (Value > o->Value ? 1 : 0);
}

int TStringKey::Compare(const TKeyValue &other) const
{
    const auto *o = dynamic_cast<const TStringKey *>(&other);
    if (!o)
        VastoAssertionFailure("VastoSortUtils", 664);
    const int c = QString::localeAwareCompare(kgbk::decode(Value), kgbk::decode(o->Value));
    // Sort tests for exactly 1, and localeAwareCompare promises only a sign, so the result is
    // reduced to -1, 0 or 1.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

TKeyValue *TCustomSortList::At(int index, int assertLine) const
{
    if (index < 0 || index >= Count())
        VastoAssertionFailure("VastoSortUtils", assertLine);
    return m_items[size_t(index)].get();
}

void TCustomSortList::Sort()
{
    using Items = std::vector<std::unique_ptr<TKeyValue>>;
    const int count = Count();
    Items scratch;
    scratch.resize(size_t(count));
    // One pass merges runs of width w from source into target; a tail without partner is copied.
    auto pass = [this, count](Items &source, Items &target, int w) {
        int i = 0;
        auto merge = [&](int lo, int mid, int hi) { // [lo, mid) with [mid, hi)
            int a = lo, b = mid, t = lo;
            while (a < mid && b < hi) {
                // The right element goes first only when the left one is greater: stable.
                if (CompareKeys(*source[size_t(a)], *source[size_t(b)]) == 1)
                    target[size_t(t++)] = std::move(source[size_t(b++)]);
                else
                    target[size_t(t++)] = std::move(source[size_t(a++)]);
            }
            while (a < mid)
                target[size_t(t++)] = std::move(source[size_t(a++)]);
            while (b < hi)
                target[size_t(t++)] = std::move(source[size_t(b++)]);
        };
        for (; i <= count - 2 * w; i += 2 * w)
            merge(i, i + w, i + 2 * w);
        // A full left run with a shorter right one is still merged: 5 keys with w = 4 give
        // merge(0, 4, 5).
        if (i + w < count)
            merge(i, i + w, count);
        else
            for (; i < count; ++i)
                target[size_t(i)] = std::move(source[size_t(i)]);
    };
    // Two passes a round, out to scratch and back, leave the result in m_items whatever the count.
    // With 5 keys, w = 1 makes runs of 2 and then 4; w = 4 merges the last key in, and its second
    // pass only moves the keys back.
    for (int w = 1; w < count; w *= 4) {
        pass(m_items, scratch, w);
        pass(scratch, m_items, 2 * w);
    }
}

TIntegerKey *TIntegerSortList::Add(int value)
{
    auto *key = static_cast<TIntegerKey *>(Append());
    key->Value = value;
    return key;
}

TStringKey *TStringSortList::Add(const QByteArray &value)
{
    auto *key = static_cast<TStringKey *>(Append());
    key->Value = value;
    return key;
}

namespace {
void QuickSortInts(std::vector<int> &v, int left, int right)
{
    // Recursion only into the smaller part keeps the stack shallow on any input.
    while (left < right) {
        // A copy of the value, since the swaps may move the pivot element.
        const int pivot = v[size_t(left + (right - left) / 2)];
        int i = left, j = right;
        while (i <= j) {
            while (v[size_t(i)] < pivot)
                ++i;
            while (v[size_t(j)] > pivot)
                --j;
            // Elements equal to the pivot are swapped too, which moves both indexes on so that the
            // loop ends. Afterwards left..j holds nothing above the pivot and i..right nothing
            // below it.
            if (i <= j)
                std::swap(v[size_t(i++)], v[size_t(j--)]);
        }
        if (j - left < right - i) {
            if (left < j)
                QuickSortInts(v, left, j);
            left = i;
        } else {
            if (i < right)
                QuickSortInts(v, i, right);
            right = j;
        }
    }
}
} // namespace

void SortIntegers(std::vector<int> &values, int high, int left, int right)
{
    if (right == -1 || values.empty())
        return;
    if (left == INT_MAX)
        left = 0;
    if (right == INT_MAX)
        right = high;
    // Bounds outside the array are clipped rather than read past its end.
    left = qMax(left, 0);
    // With three values and high 9, right becomes 2. Bounds that cross after clipping sort
    // nothing.
    right = qMin(right, int(values.size()) - 1);
    QuickSortInts(values, left, right);
}
