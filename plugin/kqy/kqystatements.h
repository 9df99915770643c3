#pragma once
// The ordered statement list: the result of parsing a script and the body of every statement
// that holds statements. It writes a script back with its layout of line breaks, blank lines
// and semicolons.
#include "kqy/kqyobject.h"

class TKQYStatements : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYStatements)
public:
    QChar Separator() const override { return QChar(); }
    bool ItemsOnOwnLines() const override { return true; }
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    // A function registry handed down as the context learns each function declaration as the
    // check reaches it.
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;

    // Declarations before the asking statement, included files in place of their INCLUDE, then
    // the owner.
    void FindFunction(const QString &baseDir, const QString &name, TKQYObject *requester,
                      TIntf<IKXPFunction> &function) override;

    // Each INCLUDE is replaced by copies of the statements the loader holds for its file; the
    // copies belong to this list, so scope walks from them reach the list and its owners.
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;

    void Add(TKQYStatement *statement) { Insert(Count(), statement); }
    TKQYStatement *Statement(int index) const { return static_cast<TKQYStatement *>(Item(index)); }

    // Whether the kind is set off by blank lines.
    static bool IsBlockKind(uint8_t kind);
    // The kind, or an INSERT that takes its rows from a SELECT.
    static bool IsBlockStatement(const TKQYStatement *statement);
};
