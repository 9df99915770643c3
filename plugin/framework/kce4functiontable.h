#pragma once
// The table of the plug-in's functions: one row per registration, in the order of the
// multi-region build, each naming the builds that register it. The rows the other builds add
// stand at their places in the same list.
#include <QString>
#include <cstdint>
#include <vector>

struct IKXPFunctionCenter;
class TKXPFunctionBase;

enum class KCE4Build : uint8_t { MultiRegion = 0, Early = 1, GansuVAT = 2 };

enum KCE4BuildMask : uint8_t {
    kInMultiRegion = 1u << 0,
    kInEarly = 1u << 1,
    kInGansuVAT = 1u << 2,
    kInAll = kInMultiRegion | kInEarly | kInGansuVAT,
};

struct TKCE4FunctionRow {
    // The entry of the multi-region table, or the entry a row of the other builds follows.
    int Entry;
    const char *Name;
    const char *ClassName;
    uint8_t Builds;
    // A new object with count 0; the centre is the host's, for the few classes that keep it.
    TKXPFunctionBase *(*Create)(IKXPFunctionCenter *center);
    // Registered only when the host's centre has no function of this name yet.
    bool OnlyWhenAbsent;
};

// Every row, in registration order.
const std::vector<TKCE4FunctionRow> &KCE4FunctionTable();
// The rows one build registers, in order.
std::vector<const TKCE4FunctionRow *> KCE4FunctionRows(KCE4Build build);
