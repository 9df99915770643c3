#pragma once
// The library's public surface: the result callback, the entry points and the empty library
// class. Only what is declared with YGZ_EXPORT is visible outside the shared library.
#include <QString>

#define YGZ_EXPORT __attribute__((visibility("default")))

// Gets the conversion result (JSON text) from a main view; the implementer owns it and keeps it
// alive longer than every view that points to it.
class YGZ_EXPORT IYGZDelegate {
public:
    virtual ~IYGZDelegate();
    virtual void onResultReady(const QString &json) = 0;
    IYGZDelegate(const IYGZDelegate &) {}
    IYGZDelegate &operator=(const IYGZDelegate &) { return *this; }

protected:
    IYGZDelegate() {}
};

namespace YGZ {
class YGZ_EXPORT LibTaxReform {
public:
    LibTaxReform();
    LibTaxReform &operator=(const LibTaxReform &);
};
// Opens a main view on the pricing files joined by "|" (a zero-terminated UTF-16 text).
YGZ_EXPORT void showYGZ(const char16_t *files);
// Opens nothing.
YGZ_EXPORT void showYGZ(const char16_t *first, const char16_t *second);
// The text is not read; the main program passes a null pointer.
YGZ_EXPORT void showWorkbench(const char16_t *text);
} // namespace YGZ
