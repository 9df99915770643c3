// Cost-item texts as their layout is described, written and read here apart from the plug-in:
// 12 bytes an item, its ID (4 bytes, little-endian) and then its value (a double, 8 bytes), so
// that a writer and a reader of the plug-in that agree on another layout fail the check.
#pragma once
#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace benchcostitems {

using Items = std::vector<std::pair<int, double>>;

inline QByteArray text(const Items &items)
{
    QByteArray out;
    for (const auto &item : items) {
        char record[12];
        const uint32_t id = uint32_t(item.first);
        for (int k = 0; k < 4; ++k)
            record[k] = char((id >> (8 * k)) & 0xFF);
        std::memcpy(record + 4, &item.second, 8);
        out.append(record, 12);
    }
    return out;
}

// The items of a text; a text whose length is no whole number of items reads as one item of ID
// -1, which no case holds.
inline Items items(const QByteArray &text)
{
    if (text.size() % 12 != 0)
        return {{-1, 0.0}};
    Items out;
    for (int at = 0; at < text.size(); at += 12) {
        const auto *p = reinterpret_cast<const unsigned char *>(text.constData() + at);
        const int32_t id = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
        double value;
        std::memcpy(&value, p + 4, 8);
        out.emplace_back(id, value);
    }
    return out;
}

} // namespace benchcostitems
