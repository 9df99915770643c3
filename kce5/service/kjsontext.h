#pragma once
// Compact JSON text written as it is made, byte for byte what QJsonDocument::toJson(Compact)
// gives for the same values: the large upload bodies never become QJsonObjects, and zipped they
// are compressed whole at the end (a whole-buffer compressor is several times quicker than a
// stream's). QJsonObject keeps its keys sorted, so callers give keys in that order.
#include "kdokce5file_global.h"

#include <QByteArray>
#include <QLatin1String>

#include <cstddef>
#include <memory>
#include <vector>

class QString;

namespace kce5 {

// The zlib stream of a whole text, as a zipped writer gives it: libdeflate at the level whose
// output stays within a few per cent of zlib's default size (the bytes differ from zlib's, the
// inflated text does not). Empty when compression failed.
KDOKCE5FILE_EXPORT QByteArray zipText(const QByteArray &text);
KDOKCE5FILE_EXPORT QByteArray zipText(const char *text, size_t size);

class KDOKCE5FILE_EXPORT KJsonText {
public:
    // Zipped, finish gives zipText of the whole text; otherwise the text.
    explicit KJsonText(bool zipped = false);
    ~KJsonText();
    KJsonText(const KJsonText &) = delete;
    KJsonText &operator=(const KJsonText &) = delete;

    void beginArray();
    void endArray();
    void beginObject();
    void endObject();
    // A plain ASCII key (no escaping).
    void key(QLatin1String name);
    void value(const QString &text);
    // Numbers go through double as in QJsonValue: above 2^53 integers lose their low digits.
    void value(double number);
    void value(int number) { value(double(number)); }

    template <typename T>
    void field(const char *name, const T &v)
    {
        key(QLatin1String(name));
        value(v);
    }

    // The text or the zlib stream; empty when compression failed. Ends the writer.
    QByteArray finish();

private:
    void separate();
    // Room for at least `extra` more bytes; returns where the text ends.
    char *room(size_t extra);
    void put(char c);
    void put(const char *bytes, size_t count);

    // The text, written in place (std::string's appends checked and copied too much for text
    // made a few bytes at a time). realloc grows it: large blocks move by remapping their pages,
    // so a body of hundreds of megabytes is never held twice.
    struct Free {
        void operator()(char *p) const;
    };
    std::unique_ptr<char, Free> m_text;
    size_t m_size = 0;
    size_t m_capacity = 0;
    // One entry per open container: whether it holds a value yet.
    std::vector<char> m_filled;
    bool m_afterKey = false;
    bool m_zipped = false;
};

} // namespace kce5
