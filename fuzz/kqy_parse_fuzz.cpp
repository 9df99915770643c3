// The query library's parser over any script: a parse either succeeds or raises the library's
// error with a position, and a script that parses writes back to a text that parses again and
// writes the same text. A copy of each statement writes what the statement writes, and the
// statement cuts its own written text into clause tokens (or refuses it with the library's error).
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytokens.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString script = DecodeScriptBytes(QByteArray(reinterpret_cast<const char *>(data), int(size)));
    QString written;
    try {
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(script));
        written = statements->GetText(0);
        for (int i = 0; i < statements->Count(); ++i) {
            TKQYStatement *statement = statements->Statement(i);
            std::unique_ptr<TKQYObject> copy(Clone(statement));
            const QString text = statement->GetText(0);
            if (copy->GetText(0) != text) {
                std::fprintf(stderr, "a copy writes differently:\n%s\n", text.toUtf8().constData());
                std::abort();
            }
            try {
                std::unique_ptr<TKQYTokens> tokens(statement->Tokenize(text, 1));
            } catch (const EKQYException &) {
            }
        }
    } catch (const EKQYException &e) {
        if (e.Position < 0 || e.Position > script.size() + 1)
            std::abort();
        return 0;
    }
    QString again;
    try {
        std::unique_ptr<TKQYStatements> statements(TKQYParser::Parse(written));
        again = statements->GetText(0);
    } catch (const EKQYException &e) {
        std::fprintf(stderr, "written text no longer parses: %s\n", e.what());
        std::abort();
    }
    if (again != written) {
        std::fprintf(stderr, "second write differs:\n%s\n---\n%s\n", written.toUtf8().constData(), again.toUtf8().constData());
        std::abort();
    }
    return 0;
}
