// The query library's parser over any script: a parse either succeeds or raises the library's
// error with a position, and a script that parses writes back to a text that parses again and
// writes the same text. A copy of each statement writes what the statement writes, and the
// statement cuts its own written text into clause tokens (or refuses it with the library's error).
// A case may carry script files after the script, each after a line "#FILE": they are written to
// a folder as f1.kqy, f2.kqy, ... beside the script (main.kqy), which is loaded with everything it
// includes or uses, expanded and searched for a function.
#include "kqy/kqyincludes.h"
#include "kqy/kqyparser.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytokens.h"
#include "vasto/vastoerror.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kMaxFiles = 4;

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// Loading, expanding and searching a folder of script files never fails but with the library's
// errors.
void fuzzFiles(const QList<QByteArray> &entries)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return;
    QDir folder(dir.path());
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
    writeBytes(folder.filePath(QStringLiteral("main.kqy")), entries.front());
    for (int i = 1; i < entries.size(); ++i)
        writeBytes(folder.filePath(QStringLiteral("f%1.kqy").arg(i)), entries.at(i));
    const QString main = folder.filePath(QStringLiteral("main.kqy"));
    TKQYIncludeLoader loader;
    try {
        loader.LoadFile(main);
    } catch (const EKQYException &) {
        return;
    }
    const QStringList files = loader.Files();
    try {
        for (int i = files.size() - 1; i >= 0; --i)
            loader.StatementsOf(files.at(i))->ExpandIncludes(&loader, dir.path());
        TKQYStatements *statements = loader.StatementsOf(main);
        // Written, not read again: a top-level statement that the parser took whole (an
        // expression with a bare END word) cannot stand inside the BEGIN ... END of a block it
        // was pasted into.
        statements->GetText(0);
        if (statements->Count() > 0) {
            TIntf<IKXPFunction> function;
            TKQYStatement *last = statements->Statement(statements->Count() - 1);
            last->FindFunction(dir.path(), QStringLiteral("F"), last, function);
        }
    } catch (const EKQYException &) {
        // A name that only the expansion resolves.
        return;
    } catch (const EVastoError &) {
        // An include the load passes over (an empty name) is not loaded, and the expansion
        // refuses it as a file not loaded.
        return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    // Entries are cut at lines "#FILE".
    QList<QByteArray> entries;
    const QByteArray marker("\n#FILE\n");
    for (int from = 0;;) {
        const int at = input.indexOf(marker, from);
        if (at < 0 || entries.size() == kMaxFiles) {
            entries.append(input.mid(from));
            break;
        }
        entries.append(input.mid(from, at - from));
        from = at + marker.size();
    }
    if (entries.size() > 1)
        fuzzFiles(entries);
    const QString script = DecodeScriptBytes(entries.size() > 1 ? entries.front() : input);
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
