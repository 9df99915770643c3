/*
 * Reads script files and resolves the statements that pull other files in, INCLUDE and USES, along
 * with DECLARE SUBMODEL, whose body can hold such statements itself. The loader parses each file
 * once, keeps its statements and position map, and then lets those statements call back into the
 * loader for the files they name, so loading runs depth first. A file is registered before its own
 * includes are followed, which ends circular includes and lets a dependency edge find both of its
 * files. A function lookup through INCLUDE does not use the loader: it parses the file anew and
 * guards against cycles with a set of its own.
 */
#include "kqy/kqyincludes.h"

#include "kqy/kqymapinfo.h"
#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqystatements.h"
#include "shared/vastotextparser.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

[[noreturn]] void incRaiseIllegalStatement(const QString &text, int at)
{
    RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at);
}

// The script position of a token, or the place just after the text when there are too few tokens:
// with pos 1 and the 7 characters of "INCLUDE", a missing second token is reported at 8.
int incTokenPos(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + text.size();
}

// Raises at the token when it is missing or is another word; case does not matter.
void incExpectWord(const std::vector<TKQYScanToken> &tokens, size_t index, const char *word, const QString &text, int pos)
{
    if (index >= tokens.size() || tokens[index].Text.compare(QLatin1String(word), Qt::CaseInsensitive) != 0)
        incRaiseIllegalStatement(text, incTokenPos(tokens, index, text, pos));
}

// A name with a control character (a NUL, a line break the statement ran across) names no
// file a script means.
bool incIsPlainPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QChar c : path)
        if (c.unicode() < 32)
            return false;
    return true;
}

// False for an empty path, a path with control characters, a missing file and a directory alike.
bool incIsRegularFile(const QString &path)
{
    if (!incIsPlainPath(path))
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

// A parse error inside a file names that file.
template <class Action> auto incInFile(const QString &fileName, Action action) -> decltype(action())
{
    try {
        return action();
    } catch (EKQYException &e) {
        // Nested files pass the same exception through several of these handlers. The innermost
        // one sets the name first and the outer ones leave it, so the error names the file it
        // arose in.
        if (e.FileName.isEmpty())
            e.FileName = fileName;
        throw;
    }
}

// The files whose declarations are being searched further up the current lookup: two files that
// include each other would otherwise search each other until the stack runs out.
QSet<QString> &incSearchedFiles()
{
    // One set per thread, so that lookups running in parallel do not take each other's marks for a
    // cycle.
    thread_local QSet<QString> files;
    return files;
}

} // namespace

// Gives the decoded text of a script file or raises; its errors stand at position 1, as they
// concern the file and not a place in a script.
QString ReadScriptFile(const QString &path)
{
    if (!incIsRegularFile(path))
        RaiseKQYErrorFmt(KQYText("文件[%s]不存在"), {path}, 1);
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        RaiseKQYErrorFmt(KQYText("文件[%s]不存在"), {path}, 1);
    if (info.size() > kKQYMaxScriptFileSize)
        RaiseKQYErrorFmt(KQYText("文件[%s]超过16MB，不能读取"), {path}, 1);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        RaiseKQYErrorFmt(KQYText("文件[%s]无法读取"), {path}, 1);
    // Bounded even when the file grows while it is read.
    const QByteArray bytes = file.read(kKQYMaxScriptFileSize + 1);
    // The read asks for one byte more than the limit, so a file of exactly the limit passes and a
    // longer one is seen to be too long instead of being cut.
    if (bytes.size() > kKQYMaxScriptFileSize)
        RaiseKQYErrorFmt(KQYText("文件[%s]超过16MB，不能读取"), {path}, 1);
    // read() returns what it got before a failure, so without this test a half-read script would
    // be parsed as if it were whole.
    if (file.error() != QFileDevice::NoError)
        RaiseKQYErrorFmt(KQYText("文件[%s]无法读取"), {path}, 1);
    return DecodeScriptBytes(bytes);
}

// ---- INCLUDE

void TKQYIncludeStatement::SetFileName(const QString &text)
{
    FileName = KQYTrim(text);
}

void TKQYIncludeStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    incExpectWord(t, 0, "INCLUDE", text, pos);
    // The name is the rest of the raw text, not the next token, so blanks inside it survive:
    // "INCLUDE my file.kqy" gives "my file.kqy".
    SetFileName(text.mid(t[0].After() - 1));
}

QString TKQYIncludeStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("INCLUDE ") + FileName;
}

// Looks for a function in the included file, which is read and parsed on each call. function is
// null on return when the file is missing, unreadable or already being searched, or when it does
// not declare the name.
void TKQYIncludeStatement::FindFunction(const QString &baseDir, const QString &name, TKQYObject *,
                                        TIntf<IKXPFunction> &function)
{
    function = nullptr;
    // Resolved as the check and the expansion resolve it.
    const QString path = ExpandIncludePath(baseDir, FileName);
    if (path.isEmpty() || !incIsRegularFile(path) || incSearchedFiles().contains(path))
        return;
    QString text;
    try {
        text = ReadScriptFile(path);
    } catch (const EKQYException &) {
        return; // unreadable or too large: found nothing, as for a missing file
    }
    // Errors of the included script itself pass on, at their places in that file.
    std::unique_ptr<TKQYStatements> statements(incInFile(path, [&] { return TKQYParser::Parse(text, nullptr, 1); }));
    incSearchedFiles().insert(path);
    // Takes the mark away when the method ends, also by an exception; a mark left behind would
    // hide the file from later lookups on this thread.
    struct Unmark {
        QString path;
        ~Unmark() { incSearchedFiles().remove(path); }
    } unmark{path};
    // Further includes inside that file are resolved from its own directory, not from the
    // directory of the including script.
    statements->FindFunction(QFileInfo(path).absolutePath(), name, nullptr, function);
}

void TKQYIncludeStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    const QString path = ExpandIncludePath(baseDir, FileName);
    // Must come before AddDependency, which takes a file the loader does not know as an internal
    // error. An empty path loads nothing and therefore gets no edge either, and an empty
    // parentFile means there is no including file to link from.
    loader->LoadFile(path);
    if (!parentFile.isEmpty() && !path.isEmpty())
        loader->AddDependency(parentFile, path);
}

void TKQYIncludeStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    FileName = static_cast<const TKQYIncludeStatement *>(source)->FileName;
}

// ---- USES

void TKQYUsesFiles::Check(const QString &baseDir, TKQYCheckContext *, TKQYMapInfos *map)
{
    if (Count() == 0)
        RaiseKQYError(KQYText("缺Uses文件"), GetPosition(this, map));
    for (int i = 0; i < Count(); ++i) {
        const QString name = Strings(i);
        const int at = GetPosition(Item(i), map);
        QString path;
        // An error from expanding the path is raised again at the position of the file name, so
        // that it points to the entry in the list.
        try {
            path = ExpandIncludePath(baseDir, name);
        } catch (const EKQYException &e) {
            RaiseKQYError(e.Message(), at);
        }
        // Also catches a path that expanded to nothing. The message shows the name as written in
        // the script, not the expanded path.
        if (!incIsRegularFile(path))
            RaiseKQYErrorFmt(KQYText("文件[%s]不存在"), {name}, at);
    }
}

TKQYUsesStatement::~TKQYUsesStatement()
{
    delete Files;
}

void TKQYUsesStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Files = TKQYObject::Create<TKQYUsesFiles>(this, map, 0, QString());
}

void TKQYUsesStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanTokens(text, VastoOption::SkipComments);
    incExpectWord(t, 0, "USES", text, pos);
    // The list starts right after the word: with pos 1, "USES" ends before column 5, and 1 + 5 - 1
    // gives 5.
    Files->Parse(text.mid(t[0].After() - 1), map, pos + t[0].After() - 1);
}

QString TKQYUsesStatement::GetText(int indent) const
{
    // Five is the length of "USES ", so further lines of the list align under the first name,
    // while the trim removes the indent of the first line.
    return SpaceStr(indent) + QLatin1String("USES ") + KQYTrim(Files->GetText(indent + 5));
}

void TKQYUsesStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    if (Files->Count() == 0)
        RaiseKQYError(KQYText("缺Uses文件"), GetPosition(this, map));
    Files->Check(baseDir, context, map);
}

void TKQYUsesStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    for (int i = 0; i < Files->Count(); ++i) {
        // Each name follows the same order as INCLUDE: load the file, then record the edge.
        const QString path = ExpandIncludePath(baseDir, Files->Strings(i));
        loader->LoadFile(path);
        if (!parentFile.isEmpty() && !path.isEmpty())
            loader->AddDependency(parentFile, path);
    }
}

void TKQYUsesStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Files->Assign(static_cast<const TKQYUsesStatement *>(source)->Files);
}

void TKQYUsesStatement::Clear()
{
    if (Files)
        Files->Clear();
}

// ---- the loader

void TKQYIncludeGraph::AddEdge(int from, int to)
{
    std::vector<int> &edges = m_edges.at(size_t(from));
    if (to < 0 || to >= NodeCount())
        KQYAssertionFailure(__LINE__);
    for (int e : edges)
        if (e == to)
            return;
    edges.push_back(to);
}

TKQYIncludeLoader::TKQYIncludeLoader() = default;
TKQYIncludeLoader::~TKQYIncludeLoader() = default;

// Has three outcomes: false for an empty name, true for an existing file, and an error for a name
// without a file.
bool TKQYIncludeLoader::FileMustExist(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    if (incIsRegularFile(fileName))
        return true;
    RaiseKQYErrorFmt(KQYText("文件[%s]不存在"), {fileName}, 1);
}

// Takes ownership of statements at once, so they are freed even when a later check fails. A file
// may be added only once.
void TKQYIncludeLoader::AddFile(const QString &fileName, TKQYStatements *statements)
{
    std::unique_ptr<TKQYStatements> held(statements);
    if (fileName.isEmpty())
        KQYAssertionFailure(__LINE__);
    if (!statements)
        KQYAssertionFailure(__LINE__);
    if (m_index.contains(fileName))
        KQYAssertionFailure(__LINE__);
    // A file's index is its place in m_files and also its node number in the graph. The three must
    // grow together, or edges would point to the wrong files.
    m_index.insert(fileName, int(m_files.size()));
    m_files.emplace_back(fileName, std::move(held));
    m_graph.AddNode();
}

// Both files must have been added before; the edge runs from the including file to the included
// one.
void TKQYIncludeLoader::AddDependency(const QString &parentFile, const QString &fileName)
{
    const auto parent = m_index.constFind(parentFile);
    const auto child = m_index.constFind(fileName);
    if (parent == m_index.constEnd())
        KQYAssertionFailure(__LINE__);
    if (child == m_index.constEnd())
        KQYAssertionFailure(__LINE__);
    m_graph.AddEdge(*parent, *child);
}

// Loads a file and, through its statements, whatever it includes. When A includes B and B includes
// A, A gets index 0 and B index 1; the second call for A returns at the first test, and the edges
// B to A and then A to B are recorded.
void TKQYIncludeLoader::LoadFile(const QString &fileName)
{
    if (!FileMustExist(fileName) || m_index.contains(fileName))
        return;
    const QString text = ReadScriptFile(fileName);
    ++m_readCount;
    auto map = std::make_unique<TKQYMapInfos>();
    AddFile(fileName, incInFile(fileName, [&] { return TKQYParser::Parse(text, map.get(), 1); }));
    // The plain pointer is stored before the map is moved from; the move hands over ownership but
    // leaves the object at its address, so the pointer stays valid.
    m_maps.insert(fileName, map.get());
    m_ownedMaps.push_back(std::move(map));
    // Has to follow AddFile, for the cycle test and for the edges. The statements live on the
    // heap, so m_files may grow during the call without moving them.
    incInFile(fileName, [&] { StatementsOf(fileName)->CollectIncludes(this, QFileInfo(fileName).absolutePath(), fileName); });
}

// The loader keeps ownership of the result. An unknown file is an error here, while Dependencies
// answers it with an empty list.
TKQYStatements *TKQYIncludeLoader::StatementsOf(const QString &fileName) const
{
    const auto found = m_index.constFind(fileName);
    if (found == m_index.constEnd())
        throw EVastoError(KQYFormat(KQYText("文件[%s]不存在"), {fileName}));
    return m_files[size_t(*found)].second.get();
}

int TKQYIncludeLoader::PositionIn(const QString &fileName, const TKQYObject *object) const
{
    return GetPosition(object, m_maps.value(fileName));
}

// In load order: a file stands before those it was the first to bring in.
QStringList TKQYIncludeLoader::Files() const
{
    QStringList names;
    for (const auto &file : m_files)
        names << file.first;
    return names;
}

// Direct includes only, in the order they were first recorded.
QStringList TKQYIncludeLoader::Dependencies(const QString &fileName) const
{
    QStringList names;
    const auto found = m_index.constFind(fileName);
    if (found == m_index.constEnd())
        return names;
    for (int to : m_graph.EdgesFrom(*found))
        names << m_files[size_t(to)].first;
    return names;
}

// ---- DECLARE SUBMODEL

TKQYDeclareSubModelStatement::~TKQYDeclareSubModelStatement()
{
    delete Body;
    delete ParamNames;
}

void TKQYDeclareSubModelStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    ParamNames = TKQYObject::Create<TKQYStrings>(this, map, 0, QString());
    Body = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

// Reads an optional name, an optional parameter group and then the required BEGIN/END block; k
// moves on only past the parts that are present.
void TKQYDeclareSubModelStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = KQYScanClauseTokens(text, true);
    incExpectWord(t, 0, "DECLARE", text, pos);
    incExpectWord(t, 1, "SUBMODEL", text, pos);
    size_t k = 2;
    if (k < t.size() && t[k].Kind != VastoToken::BeginBlock) {
        SubModelName = t[k].Text;
        SetPosition(this, map, QStringLiteral("SubModelName"), incTokenPos(t, k, text, pos));
        ++k;
    }
    if (k < t.size() && t[k].IsGroup() && t[k].Text.startsWith(QLatin1Char('('))) {
        const QString &group = t[k].Text;
        // The group is one token with its parentheses: "(a,b)" has 5 characters, so 3 are taken
        // from index 1. When the closing one is missing, only the opening one is dropped.
        const QString inner = group.mid(1, group.size() - (group.endsWith(QLatin1Char(')')) ? 2 : 1));
        ParamNames->Parse(inner, map, incTokenPos(t, k, text, pos) + 1);
        ++k;
    }
    int from = 0, to = 0;
    if (k >= t.size() || t[k].Kind != VastoToken::BeginBlock || !IsBeginEndBlock(t[k].Text, from, to))
        RaiseKQYError(KQYText("SubModel语句体必须用Begin/End括起来"), incTokenPos(t, k, text, pos));
    // The block must be the last token; whatever follows END is reported as a missing semicolon,
    // at the place right after END.
    if (k + 1 < t.size())
        RaiseKQYError(KQYText("End语句缺分号"), pos + t[k].After() - 1);
    // from and to are 1-based bounds of the body inside the block's text; from beyond to means an
    // empty body.
    const QString inner = from <= to ? t[k].Text.mid(from - 1, to - from + 1) : QString();
    // Both Start and from count from 1, hence the 2. With pos 1, a block starting at 20 and a body
    // starting at its 6th character, the body stands at 1 + 20 + 6 - 2 = 25.
    Body->Parse(inner, map, pos + t[k].Start + from - 2);
}

// The parameter list is written only when there are parameters, so a declaration without any has
// no empty parentheses.
QString TKQYDeclareSubModelStatement::GetText(int indent) const
{
    QString text = SpaceStr(indent) + QLatin1String("DECLARE SUBMODEL ") + SubModelName;
    if (ParamNames->Count() > 0)
        text += QLatin1Char('(') + ParamNames->GetText(0) + QLatin1Char(')');
    return text + QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("BEGIN\r\n") + Body->GetText(indent + 2) +
           QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("END");
}

void TKQYDeclareSubModelStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    Body->Check(baseDir, context, map);
}

void TKQYDeclareSubModelStatement::CollectVariables(QStringList &names)
{
    TKQYStatement::CollectVariables(names);
    Body->CollectVariables(names);
}

void TKQYDeclareSubModelStatement::CollectFunctions(TKQYNameTable &names)
{
    TKQYStatement::CollectFunctions(names);
    Body->CollectFunctions(names);
}

void TKQYDeclareSubModelStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    TKQYStatement::RenameIdentifiers(map, secondMap);
    Body->RenameIdentifiers(map, secondMap);
}

void TKQYDeclareSubModelStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    TKQYStatement::ReplaceVariables(values);
    Body->ReplaceVariables(values);
}

bool TKQYDeclareSubModelStatement::HasMacroReference()
{
    return TKQYStatement::HasMacroReference() || Body->HasMacroReference();
}

// Only the body can hold includes, so the work passes straight to it, with the directory
// unchanged.
void TKQYDeclareSubModelStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    Body->ExpandIncludes(loader, baseDir);
}

// Files named in the body count as includes of the file that holds the declaration, so parentFile
// is passed on as it is.
void TKQYDeclareSubModelStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir,
                                                   const QString &parentFile)
{
    Body->CollectIncludes(loader, baseDir, parentFile);
}

// Copies into the parts this object already owns, as its destructor deletes them. The source must
// be a DECLARE SUBMODEL statement, since the cast does not test it.
void TKQYDeclareSubModelStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    const auto *other = static_cast<const TKQYDeclareSubModelStatement *>(source);
    SubModelName = other->SubModelName;
    ParamNames->Assign(other->ParamNames);
    Body->Assign(other->Body);
}

// The parts are null until Initialize has run, hence the tests.
void TKQYDeclareSubModelStatement::Clear()
{
    SubModelName.clear();
    if (ParamNames)
        ParamNames->Clear();
    if (Body)
        Body->Clear();
}
