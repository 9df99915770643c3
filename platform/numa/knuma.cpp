// The calculator library: its callers load it first and use no symbol of it, so it holds none.
// A library needs at least one object; this file is it.
namespace {
[[maybe_unused]] const int kLoaded = 1;
} // namespace
