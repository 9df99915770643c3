#include "kqy/kqycontrolstatements.h"

#include "kqy/kqyparser.h"
#include "kqy/kqyscan.h"
#include "kqy/kqystatements.h"
#include "kqy/kqytokens.h"
#include "shared/vastotextparser.h"

#include <memory>

namespace {

std::vector<TKQYScanToken> controlTokens(const QString &text)
{
    return KQYScanClauseTokens(text, true);
}

[[noreturn]] void raiseIllegalControl(const QString &text, int at)
{
    RaiseKQYErrorFmt(KQYText("非法KQY语句[%s]"), {KQYTrim(text)}, at);
}

int controlTokenPos(const std::vector<TKQYScanToken> &tokens, size_t index, const QString &text, int pos)
{
    return index < tokens.size() ? pos + tokens[index].Start - 1 : pos + LeadingBlankCount(text);
}

bool standaloneAt(const std::vector<TKQYScanToken> &tokens, size_t k, const QString &text, const char *word)
{
    return tokens[k].Is(word) && KQYIsStandaloneWord(text, tokens[k].Start, tokens[k].After());
}

QString textBetween(const QString &text, int from, int to)
{
    return text.mid(from - 1, qMax(0, to - from));
}

// A branch whose only statement is a line comment keeps the statement list's ";" off that
// line, where the comment would take it in.
bool endsInLineComment(const TKQYStatements *statements)
{
    return statements->Count() > 0 && statements->Statement(statements->Count() - 1)->Kind() == 3;
}

} // namespace

// ---- TKQYIfThenBlock

TKQYIfThenBlock::~TKQYIfThenBlock()
{
    delete Condition;
    delete Statements;
}

void TKQYIfThenBlock::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    Condition = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    Statements = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

QString TKQYIfThenBlock::GetText(int indent) const
{
    QString s = Statements->GetText(indent + 2);
    const int count = Statements->Count();
    if (count > 1 || (count == 1 && (Statements->Statement(0)->Kind() == 10 || endsInLineComment(Statements))))
        s = SpaceStr(indent) + QLatin1String("BEGIN\r\n") + s + QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("END");
    if (!Condition->Text.isEmpty())
        s = SpaceStr(indent) + QLatin1String("IF ") + Condition->Text + QLatin1String(" THEN\r\n") + s;
    return s;
}

void TKQYIfThenBlock::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYObject::Check(baseDir, context, map);
    Condition->Check(baseDir, context, map);
    Statements->Check(baseDir, context, map);
}

void TKQYIfThenBlock::Clear()
{
    if (Condition) {
        Condition->Clear();
        Statements->Clear();
    }
}

void TKQYIfThenBlock::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYIfThenBlock *>(source);
    Condition->Assign(s->Condition);
    Statements->Assign(s->Statements);
}

void TKQYIfThenBlock::CollectVariables(QStringList &names)
{
    Condition->CollectVariables(names);
    Statements->CollectVariables(names);
}

void TKQYIfThenBlock::CollectFunctions(TKQYNameTable &names)
{
    Condition->CollectFunctions(names);
    Statements->CollectFunctions(names);
}

void TKQYIfThenBlock::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Condition->RenameIdentifiers(map, secondMap);
    Statements->RenameIdentifiers(map, secondMap);
}

void TKQYIfThenBlock::ReplaceVariables(const TKQYVariableValues &values)
{
    Condition->ReplaceVariables(values);
    Statements->ReplaceVariables(values);
}

bool TKQYIfThenBlock::HasMacroReference()
{
    return Condition->HasMacroReference() || Statements->HasMacroReference();
}

void TKQYIfThenBlock::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    Statements->ExpandIncludes(loader, baseDir);
}

void TKQYIfThenBlock::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    Statements->CollectIncludes(loader, baseDir, parentFile);
}

// ---- TKQYIfThenStatement

TKQYIfThenStatement::~TKQYIfThenStatement()
{
    delete Blocks;
}

void TKQYIfThenStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Blocks = TKQYObject::Create<TKQYItemList>(this, map, 0, QString());
}

void TKQYIfThenStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    const size_t n = t.size();
    if (n == 0 || !t[0].Is("IF"))
        raiseIllegalControl(text, controlTokenPos(t, 0, text, pos));
    size_t ifIndex = 0;
    for (;;) {
        const int ifPos = pos + t[ifIndex].Start - 1;
        size_t then = ifIndex + 1;
        while (then < n && !standaloneAt(t, then, text, "Then"))
            ++then;
        if (then >= n)
            RaiseKQYError(KQYText("缺Then子句"), ifPos);
        if (then == ifIndex + 1)
            RaiseKQYError(KQYText("缺条件"), ifPos);
        const int condStart = t[ifIndex + 1].Start;
        const QString condition = textBetween(text, condStart, t[then].Start);
        size_t otherwise = then + 1;
        while (otherwise < n && !standaloneAt(t, otherwise, text, "Else"))
            ++otherwise;
        const bool hasBody = otherwise > then + 1;
        const int bodyStart = hasBody ? t[then + 1].Start : t[then].After();
        // The branch runs up to ELSE itself: cutting one more character would drop the end of
        // a statement written right against ELSE.
        const QString branch = !hasBody ? QString()
                               : otherwise < n ? textBetween(text, bodyStart, t[otherwise].Start)
                                               : text.mid(bodyStart - 1);
        {
            std::unique_ptr<TKQYIfThenBlock> block(TKQYObject::Create<TKQYIfThenBlock>(Blocks, map, 0, QString()));
            SetPosition(block.get(), map, QString(), ifPos);
            block->Condition->Parse(condition, map, pos + condStart - 1);
            TKQYParser::ParseInto(branch, block->Statements, map, pos + bodyStart - 1);
            AddBlock(block.get());
            block.release();
        }
        if (otherwise >= n)
            return;
        const int elsePos = pos + t[otherwise].Start - 1;
        if (otherwise + 1 < n && t[otherwise + 1].Is("IF")) {
            ifIndex = otherwise + 1;
            continue;
        }
        std::unique_ptr<TKQYIfThenBlock> block(TKQYObject::Create<TKQYIfThenBlock>(Blocks, map, 0, QString()));
        block->Condition->Parse(QString(), map, elsePos);
        SetPosition(block.get(), map, QString(), elsePos);
        const bool rest = otherwise + 1 < n;
        TKQYParser::ParseInto(rest ? text.mid(t[otherwise + 1].Start - 1) : QString(), block->Statements, map,
                              rest ? pos + t[otherwise + 1].Start - 1 : pos + t[otherwise].After() - 1);
        AddBlock(block.get());
        block.release();
        return;
    }
}

QString TKQYIfThenStatement::GetText(int indent) const
{
    if (BlockCount() == 0)
        return QString();
    QString text = Block(0)->GetText(indent);
    for (int i = 1; i < BlockCount(); ++i) {
        const QString b = Block(i)->GetText(indent);
        const bool last = i == BlockCount() - 1;
        if (last && Block(i)->Statements->Count() < 2)
            text += QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("ELSE \r\n") + b;
        else
            text += QLatin1String("\r\n") + SpaceStr(indent) + QLatin1String("ELSE ") + KQYTrim(b);
    }
    return text;
}

void TKQYIfThenStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYStatement::Check(baseDir, context, map);
    for (int i = 0; i < BlockCount(); ++i) {
        if (i < BlockCount() - 1 && Block(i)->Condition->Text.isEmpty())
            RaiseKQYError(KQYText("IF语句缺条件"), GetPosition(Block(i), map));
        Block(i)->Check(baseDir, context, map);
    }
}

void TKQYIfThenStatement::Clear()
{
    if (Blocks)
        Blocks->Clear();
}

void TKQYIfThenStatement::Assign(const TKQYObject *source)
{
    TKQYStatement::Assign(source);
    Blocks->Assign(static_cast<const TKQYIfThenStatement *>(source)->Blocks);
}

void TKQYIfThenStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    for (int i = 0; i < BlockCount(); ++i)
        Block(i)->ExpandIncludes(loader, baseDir);
}

void TKQYIfThenStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    for (int i = 0; i < BlockCount(); ++i)
        Block(i)->CollectIncludes(loader, baseDir, parentFile);
}

TKQYTokens *TKQYIfThenStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    if (t.empty() || !t[0].Is("If"))
        raiseIllegalControl(text, controlTokenPos(t, 0, text, pos));
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    tokens->AddToken(t[0].Text, t[0].Start, t[0].After());
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].Is("Then")) {
            tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
            break;
        }
    }
    return tokens.release();
}

// ---- loops

TKQYLoopStatement::~TKQYLoopStatement()
{
    delete Statements;
}

void TKQYLoopStatement::Initialize(TKQYMapInfos *map)
{
    TKQYStatement::Initialize(map);
    Statements = TKQYObject::Create<TKQYStatements>(this, map, 0, QString());
}

void TKQYLoopStatement::ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir)
{
    Statements->ExpandIncludes(loader, baseDir);
}

void TKQYLoopStatement::CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile)
{
    Statements->CollectIncludes(loader, baseDir, parentFile);
}

void TKQYLoopStatement::ParseBody(const QString &text, size_t index, TKQYMapInfos *map, int pos)
{
    const std::vector<TKQYScanToken> t = controlTokens(text);
    QString body;
    int bodyPos = pos + text.size();
    int from = 0, to = 0;
    if (index < t.size() && t[index].Kind == VastoToken::BeginBlock && IsBeginEndBlock(t[index].Text, from, to)) {
        if (index + 1 < t.size())
            RaiseKQYError(KQYText("End语句缺分号"), pos + t[index].After() - 1);
        body = from <= to ? t[index].Text.mid(from - 1, to - from + 1) : QString();
        bodyPos = pos + t[index].Start + from - 2;
    } else if (index < t.size()) {
        body = text.mid(t[index].Start - 1);
        bodyPos = pos + t[index].Start - 1;
    }
    TKQYParser::ParseInto(body, Statements, map, bodyPos);
}

QString TKQYLoopStatement::BodyText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("BEGIN\r\n") + Statements->GetText(indent + 2) + QLatin1String("\r\n") +
           SpaceStr(indent) + QLatin1String("END");
}

// ---- WHILE

TKQYWhileStatement::~TKQYWhileStatement()
{
    delete Condition;
}

void TKQYWhileStatement::Initialize(TKQYMapInfos *map)
{
    TKQYLoopStatement::Initialize(map);
    Condition = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYWhileStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYLoopStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    if (t.empty() || !t[0].Is("While"))
        raiseIllegalControl(text, controlTokenPos(t, 0, text, pos));
    size_t k = 1;
    while (k < t.size() && !standaloneAt(t, k, text, "Do"))
        ++k;
    if (k >= t.size())
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺Do子句"), {KQYTrim(text)}, pos);
    if (k == 1)
        RaiseKQYErrorFmt(KQYText("非法语句[%s], 缺条件子句"), {KQYTrim(text)}, pos);
    Condition->Parse(textBetween(text, t[1].Start, t[k].Start), map, pos + t[1].Start - 1);
    ParseBody(text, k + 1, map, pos);
}

QString TKQYWhileStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("WHILE ") + Condition->Text + QLatin1String(" DO\r\n") + BodyText(indent);
}

void TKQYWhileStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYLoopStatement::Check(baseDir, context, map);
    Condition->Check(baseDir, context, map);
    Statements->Check(baseDir, context, map);
}

void TKQYWhileStatement::Clear()
{
    if (Condition) {
        Condition->Clear();
        Statements->Clear();
    }
}

void TKQYWhileStatement::Assign(const TKQYObject *source)
{
    TKQYLoopStatement::Assign(source);
    const auto *s = static_cast<const TKQYWhileStatement *>(source);
    Condition->Assign(s->Condition);
    Statements->Assign(s->Statements);
}

void TKQYWhileStatement::CollectVariables(QStringList &names)
{
    Condition->CollectVariables(names);
    Statements->CollectVariables(names);
}

void TKQYWhileStatement::CollectFunctions(TKQYNameTable &names)
{
    Condition->CollectFunctions(names);
    Statements->CollectFunctions(names);
}

void TKQYWhileStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    Condition->RenameIdentifiers(map, secondMap);
    Statements->RenameIdentifiers(map, secondMap);
}

void TKQYWhileStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    Condition->ReplaceVariables(values);
    Statements->ReplaceVariables(values);
}

bool TKQYWhileStatement::HasMacroReference()
{
    return Condition->HasMacroReference() || Statements->HasMacroReference();
}

TKQYTokens *TKQYWhileStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    if (t.empty() || !t[0].Is("While"))
        raiseIllegalControl(text, controlTokenPos(t, 0, text, pos));
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    tokens->AddToken(t[0].Text, t[0].Start, t[0].After());
    for (size_t k = 1; k < t.size(); ++k) {
        if (t[k].Is("Do")) {
            tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
            break;
        }
    }
    return tokens.release();
}

// ---- FOR

TKQYForStatement::~TKQYForStatement()
{
    delete StartValue;
    delete EndValue;
}

void TKQYForStatement::Initialize(TKQYMapInfos *map)
{
    TKQYLoopStatement::Initialize(map);
    StartValue = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
    EndValue = TKQYObject::Create<TKQYExprStatement>(this, map, 0, QString());
}

void TKQYForStatement::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYLoopStatement::Parse(text, map, pos);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    const size_t n = t.size();
    if (n == 0 || !t[0].Is("FOR") || n < 2)
        raiseIllegalControl(text, pos);
    VarCode = KQYTrim(t[1].Text);
    SetPosition(this, map, QStringLiteral("VarCode"), pos + t[1].Start - 1);
    if (n < 4 || t[2].Text != QLatin1String(":") || t[3].Text != QLatin1String("="))
        raiseIllegalControl(text, pos);
    size_t to = 4;
    while (to < n && !t[to].Is("TO") && !t[to].Is("DOWNTO"))
        ++to;
    if (to >= n)
        RaiseKQYError(KQYText("缺To/DownTo子句"), pos);
    DownTo = t[to].Is("DOWNTO");
    if (to == 4)
        RaiseKQYError(KQYText("缺开始条件"), pos);
    StartValue->Parse(textBetween(text, t[4].Start, t[to].Start), map, pos + t[4].Start - 1);
    size_t doAt = to + 1;
    while (doAt < n && !t[doAt].Is("DO"))
        ++doAt;
    if (doAt >= n)
        RaiseKQYError(KQYText("缺Do子句"), pos);
    if (doAt == to + 1)
        RaiseKQYError(KQYText("缺结束条件"), pos);
    EndValue->Parse(textBetween(text, t[to + 1].Start, t[doAt].Start), map, pos + t[to + 1].Start - 1);
    ParseBody(text, doAt + 1, map, pos);
}

QString TKQYForStatement::GetText(int indent) const
{
    return SpaceStr(indent) + QLatin1String("FOR ") + VarCode + QLatin1String(" := ") + StartValue->Text +
           QLatin1String(DownTo ? " DOWNTO " : " TO ") + EndValue->Text + QLatin1String(" DO\r\n") + BodyText(indent);
}

void TKQYForStatement::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    TKQYLoopStatement::Check(baseDir, context, map);
    CheckVariableName(VarCode, GetPosition(this, map, QStringLiteral("VarCode")));
    StartValue->Check(baseDir, context, map);
    EndValue->Check(baseDir, context, map);
    Statements->Check(baseDir, context, map);
}

void TKQYForStatement::Clear()
{
    VarCode.clear();
    DownTo = false;
    if (StartValue) {
        StartValue->Clear();
        EndValue->Clear();
        Statements->Clear();
    }
}

void TKQYForStatement::Assign(const TKQYObject *source)
{
    TKQYLoopStatement::Assign(source);
    const auto *s = static_cast<const TKQYForStatement *>(source);
    VarCode = s->VarCode;
    StartValue->Assign(s->StartValue);
    EndValue->Assign(s->EndValue);
    Statements->Assign(s->Statements);
    DownTo = s->DownTo;
}

void TKQYForStatement::CollectVariables(QStringList &names)
{
    StartValue->CollectVariables(names);
    EndValue->CollectVariables(names);
    Statements->CollectVariables(names);
}

void TKQYForStatement::CollectFunctions(TKQYNameTable &names)
{
    StartValue->CollectFunctions(names);
    EndValue->CollectFunctions(names);
    Statements->CollectFunctions(names);
}

void TKQYForStatement::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    StartValue->RenameIdentifiers(map, secondMap);
    EndValue->RenameIdentifiers(map, secondMap);
    Statements->RenameIdentifiers(map, secondMap);
}

void TKQYForStatement::ReplaceVariables(const TKQYVariableValues &values)
{
    StartValue->ReplaceVariables(values);
    EndValue->ReplaceVariables(values);
    Statements->ReplaceVariables(values);
}

bool TKQYForStatement::HasMacroReference()
{
    return Statements->HasMacroReference() || StartValue->HasMacroReference() || EndValue->HasMacroReference();
}

TKQYTokens *TKQYForStatement::Tokenize(const QString &source, int pos)
{
    const QString text = KQYStripTerminators(source);
    const std::vector<TKQYScanToken> t = controlTokens(text);
    if (t.empty() || !t[0].Is("For"))
        raiseIllegalControl(text, controlTokenPos(t, 0, text, pos));
    std::unique_ptr<TKQYTokens> tokens(new TKQYTokens());
    tokens->AddToken(t[0].Text, t[0].Start, t[0].After());
    for (size_t k = 2; k < t.size(); ++k) {
        if (t[k].Text == QLatin1String("=") && t[k].Start > 1 && text.at(t[k].Start - 2) == QLatin1Char(':')) {
            tokens->AddToken(QStringLiteral(":="), t[k].Start - 1, t[k].After());
        } else if (t[k].Is("To") || t[k].Is("DownTo")) {
            tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
        } else if (t[k].Is("Do")) {
            tokens->AddToken(t[k].Text, t[k].Start, t[k].After());
            break;
        }
    }
    return tokens.release();
}
