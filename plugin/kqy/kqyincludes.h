#pragma once
// Script files that a script pulls in: INCLUDE (its statements pasted in), USES (files whose
// declarations it relies on), the loader that reads, parses and caches each file once and
// records which file uses which, and the DECLARE SUBMODEL block.
#include "kqy/kqyobject.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TKQYStatements;
class TKQYMapInfos;

// Script files are outside input: larger ones are refused before they are read.
constexpr qint64 kKQYMaxScriptFileSize = 16 * 1024 * 1024;

// The whole text of a script file (UTF-8 with a byte-order mark, else GBK). Only regular files
// up to the size limit are read; a missing, unreadable or oversized file raises at position 1,
// so a file that cannot be read is never taken for an empty script.
QString ReadScriptFile(const QString &path);

class TKQYIncludeStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYIncludeStatement)
public:
    static constexpr uint8_t kKind = 1;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    // Searches the named file's declarations in place; a file that is missing, unreadable or
    // already being searched further up gives nothing.
    void FindFunction(const QString &baseDir, const QString &name, TKQYObject *requester,
                      TIntf<IKXPFunction> &function) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override { FileName.clear(); }

    void SetFileName(const QString &text);
    QString FileName;
};

class TKQYUsesFiles : public TKQYStrings {
    KQY_CONCRETE_CLASS(TKQYUsesFiles)
public:
    bool ItemsOnOwnLines() const override { return true; }
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
};

class TKQYUsesStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYUsesStatement)
public:
    static constexpr uint8_t kKind = 2;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYUsesStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYUsesFiles *Files = nullptr;
};

// Which file includes or uses which, over the loader's files by their load order.
class TKQYIncludeGraph {
public:
    int AddNode() { m_edges.emplace_back(); return int(m_edges.size()) - 1; }
    // A repeated edge is kept once.
    void AddEdge(int from, int to);
    int NodeCount() const { return int(m_edges.size()); }
    const std::vector<int> &EdgesFrom(int node) const { return m_edges.at(size_t(node)); }

private:
    std::vector<std::vector<int>> m_edges;
};

// Full file path -> the statements parsed from it, each file read once. The caller of
// CollectIncludes and ExpandIncludes creates it; it owns the lists it holds.
class TKQYIncludeLoader {
public:
    TKQYIncludeLoader();
    ~TKQYIncludeLoader();
    TKQYIncludeLoader(const TKQYIncludeLoader &) = delete;
    TKQYIncludeLoader &operator=(const TKQYIncludeLoader &) = delete;

    // False for an empty name, true for an existing file; a missing one raises.
    bool FileMustExist(const QString &fileName);
    // Takes the statements over.
    void AddFile(const QString &fileName, TKQYStatements *statements);
    void AddDependency(const QString &parentFile, const QString &fileName);
    // Reads, parses and holds the file, then loads the files it includes or uses; a file already
    // held is not read again, which also ends cycles.
    void LoadFile(const QString &fileName);
    TKQYStatements *StatementsOf(const QString &fileName) const;

    bool IsLoaded(const QString &fileName) const { return m_index.contains(fileName); }
    // The held files in load order.
    QStringList Files() const;
    // The files that the file includes or uses directly, in the order first recorded.
    QStringList Dependencies(const QString &fileName) const;
    const TKQYIncludeGraph &Graph() const { return m_graph; }
    // How many files were read from the disk.
    int ReadCount() const { return m_readCount; }
    // Where an object of a file the loader read starts in that file; 0 when unknown.
    int PositionIn(const QString &fileName, const TKQYObject *object) const;

private:
    QHash<QString, TKQYMapInfos *> m_maps;
    std::vector<std::unique_ptr<TKQYMapInfos>> m_ownedMaps;
    std::vector<std::pair<QString, std::unique_ptr<TKQYStatements>>> m_files;
    QHash<QString, int> m_index;
    TKQYIncludeGraph m_graph;
    int m_readCount = 0;
};

class TKQYDeclareSubModelStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDeclareSubModelStatement)
public:
    static constexpr uint8_t kKind = 24;
    static constexpr bool kKeepsComments = true;
    uint8_t Kind() const override { return kKind; }
    bool KeepsComments() const override { return kKeepsComments; }
    ~TKQYDeclareSubModelStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir) override;
    void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString SubModelName;
    TKQYStrings *ParamNames = nullptr;
    TKQYStatements *Body = nullptr;
};
