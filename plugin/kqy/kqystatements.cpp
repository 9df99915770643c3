#include "kqy/kqystatements.h"

#include "kqy/kqycontrolstatements.h"
#include "kqy/kqycursorstatements.h"
#include "kqy/kqyfunctions.h"
#include "kqy/kqyincludes.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyselect.h"
#include "kqy/kqytablestatements.h"

#include <memory>

namespace {
bool isCommentStatementKind(uint8_t kind)
{
    return kind == 3 || kind == 4;
}
} // namespace

bool TKQYStatements::IsBlockKind(uint8_t kind)
{
    switch (kind) {
    case 2: case 6: case 8: case 9: case 10: case 11: case 12: case 19: case 23: case 24: case 29: case 31:
    case 34: case 35: case 36: case 37: case 38: case 39: case 40: case 52: case 54: case 56:
        return true;
    default:
        return false;
    }
}

bool TKQYStatements::IsBlockStatement(const TKQYStatement *statement)
{
    if (const auto *insert = dynamic_cast<const TKQYInsertStatement *>(statement))
        return insert->Select->BlockCount() > 0;
    return IsBlockKind(statement->Kind());
}

void TKQYStatements::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    auto *registry = dynamic_cast<TKQYFunctionRegistry *>(context);
    for (int i = 0; i < Count(); ++i) {
        TKQYStatement *statement = Statement(i);
        // Known before its own body is checked, so that the body may call the function.
        if (auto *declaration = dynamic_cast<TKQYDeclareFunctionStatement *>(statement); declaration && registry)
            registry->Add(declaration);
        if (statement->SourceFile.isEmpty()) {
            statement->Check(baseDir, context, map);
            continue;
        }
        // Pasted in from another file: the map holds none of its parts, so its errors point at
        // the statement in its own file.
        try {
            statement->Check(statement->FolderFor(baseDir), context, map);
        } catch (EKQYException &e) {
            if (e.FileName.isEmpty()) {
                e.FileName = statement->SourceFile;
                e.Position = statement->SourcePos;
            }
            throw;
        }
    }
}

void TKQYStatements::FindFunction(const QString &baseDir, const QString &name, TKQYObject *requester,
                                  TIntf<IKXPFunction> &function)
{
    function = nullptr;
    for (int i = 0; i < Count() && !function; ++i) {
        TKQYStatement *statement = Statement(i);
        if (statement == requester)
            break;
        if (statement->Kind() == 1)
            statement->FindFunction(statement->FolderFor(baseDir), name, nullptr, function);
        else
            function = statement->DeclaredFunction(name);
    }
    if (!function)
        TKQYObjectList::FindFunction(baseDir, name, requester, function);
}

void TKQYStatements::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    for (int i = Count() - 1; i >= 0; --i) {
        TKQYStatement *statement = Statement(i);
        const auto *include = dynamic_cast<const TKQYIncludeStatement *>(statement);
        const QString folder = statement->FolderFor(baseDir);
        if (!include) {
            statement->ExpandIncludes(loader, folder);
            continue;
        }
        const QString path = ExpandIncludePath(folder, include->FileName);
        const TKQYStatements *list = loader->StatementsOf(path);
        std::vector<std::unique_ptr<TKQYObject>> copies;
        for (int k = 0; k < list->Count(); ++k) {
            const TKQYStatement *original = list->Statement(k);
            std::unique_ptr<TKQYStatement> copy(static_cast<TKQYStatement *>(Clone(original)));
            // A copy of a copy keeps the file the statement was written in.
            copy->SourceFile = original->SourceFile.isEmpty() ? path : original->SourceFile;
            copy->SourcePos = original->SourceFile.isEmpty() ? loader->PositionIn(path, original) : original->SourcePos;
            copies.emplace_back(std::move(copy));
        }
        Delete(i);
        for (size_t k = 0; k < copies.size(); ++k)
            Insert(i + int(k), copies[k].release());
    }
}

void TKQYStatements::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    for (int i = 0; i < Count(); ++i) {
        TKQYStatement *statement = Statement(i);
        statement->CollectIncludes(loader, statement->FolderFor(baseDir),
                                   statement->SourceFile.isEmpty() ? parentFile : statement->SourceFile);
    }
}

void TKQYStatements::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    TKQYParser::ParseInto(text, this, map, pos);
}

QString TKQYStatements::GetText(int indent) const
{
    const int n = Count();
    if (n == 0)
        return QString();
    auto kindAt = [&](int i) { return Statement(i)->Kind(); };
    auto isBlock = [&](int i) { return i >= 0 && IsBlockStatement(Statement(i)); };
    // A comment that trailed code is written on the line of what it followed, except after a
    // line comment, which would take it in.
    auto onSameLine = [&](int i) {
        TKQYStatement *s = Statement(i);
        return i > 0 && isCommentStatementKind(s->Kind()) && s->TrailsCode() && Statement(i - 1)->Kind() != 3;
    };
    auto textOf = [&](int i) { return Statement(i)->GetText(onSameLine(i) ? Statement(i)->GapWidth() : indent); };
    // The first statement starts the text at the list's indent, even a comment that trailed code
    // (a statement the parser dropped, an empty BEGIN ... END): it is then written on a line of
    // its own, and what follows it is laid out as after such a comment, as the text it gives
    // reads back.
    QString text = Statement(0)->GetText(indent);
    for (int i = 1; i < n; ++i) {
        TKQYStatement *prevStatement = Statement(i - 1);
        TKQYStatement *statement = Statement(i);
        const uint8_t kind = statement->Kind();
        uint8_t prev = prevStatement->Kind();
        if (isCommentStatementKind(prev) && onSameLine(i - 1))
            prev = kindAt(i - 2);
        QString separator;
        // A comment that trailed code stays on the line of what it followed, a comment too.
        if (onSameLine(i)) {
            separator = QString();
        } else if (isCommentStatementKind(prevStatement->Kind())) {
            if (!onSameLine(i - 1))
                separator = QStringLiteral("\r\n");
            else
                separator = isBlock(i - 2) || isBlock(i) ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
        } else if (isCommentStatementKind(kind)) {
            separator = statement->TrailsCode() ? QString() : QStringLiteral("\r\n\r\n");
        } else {
            bool decided = false;
            for (uint8_t runKind : {uint8_t(1), uint8_t(2), uint8_t(18)}) {
                if (kind == runKind || prev == runKind) {
                    separator = kind == prev ? QStringLiteral("\r\n") : QStringLiteral("\r\n\r\n");
                    decided = true;
                    break;
                }
            }
            if (!decided)
                separator = isBlock(i - 1) || isBlock(i) ? QStringLiteral("\r\n\r\n") : QStringLiteral("\r\n");
        }
        if (!isCommentStatementKind(prevStatement->Kind()))
            text += QLatin1Char(';');
        text += separator + textOf(i);
    }
    // A branch of one statement and a macro body are closed by the list around their statement.
    const bool lastClosed =
        !(dynamic_cast<const TKQYIfThenBlock *>(Owner()) && n == 1) && !dynamic_cast<const TKQYDeclareMacroStatement *>(Owner());
    if (!isCommentStatementKind(kindAt(n - 1)) && lastClosed)
        text += QLatin1Char(';');
    return text;
}
