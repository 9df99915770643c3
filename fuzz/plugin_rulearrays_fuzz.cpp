// Feeds the fuzzer's bytes to the readers of the per-rule arrays stored in norm-item fields:
// the 16-byte amount elements (shared by the Zhejiang, Henan and HeBei stores and the Gansu
// quantities) and the 24-byte man-day and machine elements. Any length must be read without
// reading past the text, give length div size elements, and write back the same bytes apart
// from the padding.
#include "functions/kce4fujiangansufunctions.h"
#include "functions/kce4zhejiangfunctions.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool SameApartFromPadding(const QByteArray &back, const QByteArray &text, int elementSize)
{
    if (back.size() != text.size() / elementSize * elementSize)
        return false;
    for (int i = 0; i < back.size(); ++i) {
        const int at = i % elementSize;
        if (at >= 4 && at < 8)
            continue;
        if (back[i] != text[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));

    TKCE4RuleAmountArray amounts;
    StrToRuleAmounts(text, amounts);
    if (amounts.size() != size / kRuleAmountSize || !SameApartFromPadding(RuleAmountsToStr(amounts), text, 16))
        abort();
    // The lookup finds the first element of each rule it holds.
    for (const TKCE4RuleAmount &a : amounts) {
        const double found = RuleAmountOf(text, a.RuleID);
        for (const TKCE4RuleAmount &b : amounts)
            if (b.RuleID == a.RuleID) {
                if (!(found == b.Value) && !(found != found && b.Value != b.Value))
                    abort();
                break;
            }
    }

    TKCE4AddiCostQuantityMatchArray quantities;
    StrToQuantityMatches(text, quantities);
    if (quantities.size() != amounts.size() || !SameApartFromPadding(QuantityMatchesToStr(quantities), text, 16))
        abort();

    TKCE4AddiCostMandayMachineAmountMatchArray mandays;
    StrToMandayMachineMatches(text, mandays);
    if (mandays.size() != size / kMandayMachineMatchSize ||
        !SameApartFromPadding(MandayMachineMatchesToStr(mandays), text, 24))
        abort();
    return 0;
}
