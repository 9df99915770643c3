#pragma once

namespace kcompare {
// Registers the comparison pages' images; safe to call many times.
void initResources();
} // namespace kcompare
