/*
 * Implements the default behaviour of the query tree's nodes and the list that most composite
 * nodes build on. Construction sets the owner, initializes the node and then parses its text; a
 * list cuts that text into pieces and constructs a child from each, passing down the piece's place
 * in the script. Walks such as Check go down through the items, while lookups of variables and
 * functions climb through the owners. Copying creates an empty node of the same class and lets the
 * virtual Assign fill it.
 */
#include "kqy/kqyobject.h"

#include "kqy/kqymapinfo.h"
#include "vasto/vastoclasses.h"
#include "shared/vastotextparser.h"
#include "text/kgbkcodec.h"

#include <QFileInfo>

TKQYCheckContext::~TKQYCheckContext() = default;

TIntf<IKXPFunction> TKQYCheckContext::FindDeclaredFunction(const QString &)
{
    // The null answer makes ResolveFunction go on to search the owners.
    return {};
}

void KQYAssertionFailure(int line)
{
    VastoAssertionFailure("KQYParser", line);
}

TKQYObject::~TKQYObject() = default;

void TKQYObject::Construct(TKQYObject *owner, TKQYMapInfos *map, int pos, const QString &text)
{
    // An object owning itself would make the climbs in IsSymbol and FindFunction endless.
    if (owner == this)
        KQYAssertionFailure(__LINE__);
    m_owner = owner;
    // Has to come before Parse, which works on the parts created here. Both calls reach the
    // derived class because Construct runs after the constructor has finished.
    Initialize(map);
    if (!text.isEmpty())
        Parse(text, map, pos);
}

void TKQYObject::Initialize(TKQYMapInfos *map)
{
    if (map)
        map->RegisterObject(this);
}

// Suitable for nodes without parts. A class that owns other nodes has to override these walks, or
// they end at it without notice.
void TKQYObject::CollectVariables(QStringList &) {}
void TKQYObject::CollectFunctions(TKQYNameTable &) {}
void TKQYObject::RenameIdentifiers(TKQYRenameMap *, TKQYRenameMap *) {}
void TKQYObject::ReplaceVariables(const TKQYVariableValues &) {}

bool TKQYObject::HasMacroReference()
{
    return false;
}

bool TKQYObject::IsSymbolVariable(const QString &, bool &stop)
{
    // With stop false the search goes on in the owner. Setting stop while answering false or null
    // ends it, which lets a scope hide the ones around it.
    stop = false;
    return false;
}

TKQYObject *TKQYObject::FindVariable(const QString &, bool &stop)
{
    stop = false;
    return nullptr;
}

void TKQYObject::FindFunction(const QString &baseDir, const QString &name, TKQYObject *, TIntf<IKXPFunction> &function)
{
    // Each level passes itself as the requester, so an owner can tell which of its children the
    // question came through. At the root the result becomes null.
    if (m_owner)
        m_owner->FindFunction(baseDir, name, this, function);
    else
        function = nullptr;
}

void TKQYObject::ExpandIncludes(TKQYIncludeLoader *, const QString &) {}
void TKQYObject::CollectIncludes(TKQYIncludeLoader *, const QString &, const QString &) {}

void TKQYObject::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    // Virtual, so it also empties the fields of derived classes. An override of Parse therefore
    // calls this base version first and fills its fields afterwards.
    Clear();
    // pos is the place of the text's first character, and the record should point at the first
    // visible one: two leading blanks at pos 10 give 12.
    SetPosition(this, map, QString(), pos + LeadingBlankCount(text));
}

void TKQYObject::Check(const QString &, TKQYCheckContext *, TKQYMapInfos *) {}

void TKQYObject::Assign(const TKQYObject *source)
{
    // Checked before Clear, so a wrong source leaves this object as it was. Derived versions copy
    // their fields after this call and need a source other than this object, since Clear has
    // emptied it by then.
    if (!source || !AcceptsSource(source))
        KQYAssertionFailure(__LINE__);
    Clear();
}

void TKQYObject::Clear() {}

bool TKQYObject::IsSymbol(const QString &name)
{
    if (!name.startsWith(QLatin1Char('@')))
        return false;
    // The nearest scope is asked first, starting with this object, so an inner declaration wins
    // over an outer one of the same name.
    for (TKQYObject *scope = this; scope; scope = scope->Owner()) {
        bool stop = false;
        const bool answer = scope->IsSymbolVariable(name, stop);
        if (answer || stop)
            return answer;
    }
    return false;
}

TKQYObject *TKQYObject::FindVariableDecl(const QString &name)
{
    if (!name.startsWith(QLatin1Char('@')))
        return nullptr;
    for (TKQYObject *scope = this; scope; scope = scope->Owner()) {
        bool stop = false;
        TKQYObject *found = scope->FindVariable(name, stop);
        if (found || stop)
            return found;
    }
    return nullptr;
}

void TKQYObject::ResolveFunction(const QString &name, TKQYQueryCustomFunctionInfo *info, TIntf<IKXPFunction> &function)
{
    // Callers may pass in a pointer that is already set; an unknown name must not leave the
    // earlier function in it.
    function = nullptr;
    if (info) {
        // Functions declared in the script come before those the owners can supply.
        if (info->Context)
            function = info->Context->FindDeclaredFunction(name);
        if (!function)
            FindFunction(info->BaseDir, name, this, function);
        return;
    }
    FindFunction(QString(), name, this, function);
}

QString GetObjectText(const TKQYObject *object)
{
    return object->GetText(0);
}

TKQYObject *Clone(const TKQYObject *source)
{
    // Held by the smart pointer until Assign has succeeded, so a failure halfway frees the partial
    // copy.
    std::unique_ptr<TKQYObject> copy(source->NewInstance());
    copy->Assign(source);
    return copy.release();
}

void SetPosition(const TKQYObject *object, TKQYMapInfos *map, const QString &partName, int pos)
{
    if (!map)
        return;
    TKQYMapInfo *info = map->FindInfo(object);
    // Covers an object that was created without a map and is now parsed with one.
    if (!info)
        info = map->RegisterObject(object);
    info->SetPos(partName, pos);
}

int GetPosition(const TKQYObject *object, TKQYMapInfos *map, const QString &partName)
{
    if (!map)
        return 0;
    const TKQYMapInfo *info = map->FindInfo(object);
    return info ? info->GetPos(partName) : 0;
}

int LeadingBlankCount(const QString &text)
{
    int n = 0;
    // Tabs and line breaks count as blanks here, but wider Unicode spaces such as U+3000 do not.
    while (n < text.size() && text.at(n).unicode() <= 32)
        ++n;
    return n;
}

QString KQYTrimRight(const QString &text)
{
    int n = text.size();
    while (n > 0 && text.at(n - 1).unicode() <= 32)
        --n;
    return text.left(n);
}

QString KQYTrim(const QString &text)
{
    return KQYTrimRight(text.mid(LeadingBlankCount(text)));
}

TIntf<TVastoTextParser> KQYTokenizer(const QString &text, uint8_t options)
{
    return TIntf<TVastoTextParser>::Share(new TVastoTextParser(text, options));
}

QString KQYRemoveComments(const QString &text)
{
    // Saves tokenizing texts that cannot hold a comment. A hit proves nothing yet, as the
    // characters may stand in a quoted string; the tokenizer decides.
    if (!text.contains(QLatin1String("//")) && !text.contains(QLatin1String("/*")) && !text.contains(QLatin1Char('{')))
        return text;
    // No SkipComments option, because the comments have to come back as tokens to be cut out.
    TIntf<TVastoTextParser> parser = KQYTokenizer(text, 0);
    QString out;
    int from = 1;
    for (;;) {
        parser->nextToken();
        const int kind = parser->tokenKind();
        if (kind == VastoToken::End)
            break;
        if (kind != VastoToken::LineComment && kind != VastoToken::BlockComment)
            continue;
        out += text.midRef(from - 1, parser->tokenStart() - from);
        from = parser->tokenEnd() + 1;
        // A comment separates what stands on either side of it; taking it out must not join two
        // words into one.
        const bool codeBefore = !out.isEmpty() && out.at(out.size() - 1).unicode() > 32;
        // A comment at the very end puts from past the text, so the size is tested before the
        // character is read.
        const bool codeAfter = from <= text.size() && text.at(from - 1).unicode() > 32;
        // Two comments in a row still give one blank: after the first, out ends in a blank, so
        // codeBefore is false for the second.
        if (codeBefore && codeAfter)
            out += QLatin1Char(' ');
    }
    out += text.midRef(from - 1);
    return out;
}

QString SpaceStr(int count)
{
    return QString(qMax(count, 0), QLatin1Char(' '));
}

// ---- TKQYObjectList

TKQYObjectList::~TKQYObjectList()
{
    // Deletes the items directly, since a virtual call from a destructor would not reach the
    // overrides of derived classes.
    for (TKQYObject *item : m_items)
        delete item;
}

void TKQYObjectList::CollectVariables(QStringList &names)
{
    for (TKQYObject *item : m_items)
        item->CollectVariables(names);
}

void TKQYObjectList::CollectFunctions(TKQYNameTable &names)
{
    for (TKQYObject *item : m_items)
        item->CollectFunctions(names);
}

void TKQYObjectList::RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap)
{
    for (TKQYObject *item : m_items)
        item->RenameIdentifiers(map, secondMap);
}

void TKQYObjectList::ReplaceVariables(const TKQYVariableValues &values)
{
    for (TKQYObject *item : m_items)
        item->ReplaceVariables(values);
}

bool TKQYObjectList::HasMacroReference()
{
    for (TKQYObject *item : m_items)
        if (item->HasMacroReference())
            return true;
    return false;
}

void TKQYObjectList::Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map)
{
    // Checks may change nothing of the list, but copy the pointers all the same.
    const std::vector<TKQYObject *> items = m_items;
    for (TKQYObject *item : items)
        item->Check(baseDir, context, map);
}

void TKQYObjectList::Assign(const TKQYObject *source)
{
    // Checks the class and empties this list through the virtual Clear, so the copies below go
    // into an empty list.
    TKQYObject::Assign(source);
    const auto *list = static_cast<const TKQYObjectList *>(source);
    for (TKQYObject *item : list->m_items) {
        std::unique_ptr<TKQYObject> copy(Clone(item));
        // Virtual, so a keyed list also indexes the copies. The smart pointer lets go only after
        // the insertion has succeeded, otherwise the copy would leak.
        Insert(-1, copy.get());
        copy.release();
    }
}

void TKQYObjectList::Clear()
{
    ClearItems();
}

void TKQYObjectList::Insert(int index, TKQYObject *item)
{
    // Any index out of range appends, not only -1; an index equal to Count() does the same.
    if (index < 0 || index > Count())
        index = Count();
    // May throw when memory runs out. The owner is set only afterwards, and the caller still has
    // to free the item in that case.
    m_items.insert(m_items.begin() + index, item);
    item->SetOwner(this);
}

bool TKQYObjectList::ClearItems()
{
    if (m_items.empty())
        return false;
    std::vector<TKQYObject *> items;
    // The list is already empty while the items are being destroyed, so code reached from their
    // destructors cannot meet a dangling pointer in it.
    items.swap(m_items);
    for (TKQYObject *item : items)
        delete item;
    return true;
}

void TKQYObjectList::Delete(int index)
{
    if (index < 0 || index >= Count())
        KQYAssertionFailure(__LINE__);
    TKQYObject *item = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    delete item;
}

int TKQYObjectList::Extract(TKQYObject *item)
{
    const int index = IndexOf(item);
    if (index < 0)
        return -1;
    m_items.erase(m_items.begin() + index);
    // Lookups from the extracted item must no longer climb into a list that may be freed before
    // it.
    item->SetOwner(nullptr);
    return index;
}

TKQYObject *TKQYObjectList::Item(int index) const
{
    if (index < 0 || index >= Count())
        KQYAssertionFailure(__LINE__);
    return m_items[size_t(index)];
}

int TKQYObjectList::IndexOf(const TKQYObject *item) const
{
    for (size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i] == item)
            return int(i);
    return -1;
}

QString TKQYObjectList::GetItemsText(QChar separator, int indent) const
{
    if (m_items.empty())
        return QString();
    // Only the first item takes the caller's indent when all share a line: a, b and c with a comma
    // and indent 4 give four blanks and then "a, b, c". Items on their own lines each get the full
    // indent.
    QString text = m_items.front()->GetText(indent);
    const bool ownLines = ItemsOnOwnLines();
    for (size_t i = 1; i < m_items.size(); ++i) {
        if (!separator.isNull())
            text += separator;
        if (ownLines)
            text += QLatin1String("\r\n") + m_items[i]->GetText(indent);
        else
            text += m_items[i]->GetText(1);
    }
    return text;
}

void TKQYObjectList::ParseItemsWith(const QString &text, TKQYMapInfos *map, int pos, TItemCreator create)
{
    if (KQYTrim(text).isEmpty())
        return;
    const QChar separator = Separator();
    auto addPiece = [&](int start, int end) { // 1-based, end exclusive
        const QString piece = text.mid(start - 1, end - start);
        // Blank pieces are dropped, so "a,,b" gives two items and a trailing separator adds none.
        if (KQYTrim(piece).isEmpty())
            return;
        // Only the right end is trimmed, because the item's own Parse counts the leading blanks to
        // find its place. For "a, b" at pos 10 the second piece starts at 12, and its one blank
        // moves "b" to 13.
        std::unique_ptr<TKQYObject> item(create(this, map, pos + start - 1, KQYTrimRight(piece)));
        Insert(-1, item.get());
        item.release();
    };
    int start = 1;
    // Without a separator the whole text becomes a single item.
    if (!separator.isNull()) {
        TIntf<TVastoTextParser> parser =
            KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
        for (;;) {
            const QString token = parser->nextToken();
            if (parser->tokenKind() == VastoToken::End)
                break;
            if (token.size() == 1 && token.at(0) == separator) {
                addPiece(start, parser->tokenStart());
                start = parser->tokenStart() + 1;
            }
        }
    }
    // No separator follows the last piece. The end is exclusive, so it lies one past the last
    // character.
    addPiece(start, text.size() + 1);
}

// ---- TKQYString, TKQYStrings

void TKQYString::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    Text = KQYTrim(text);
}

void TKQYString::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    Text = static_cast<const TKQYString *>(source)->Text;
}

void TKQYStrings::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYString>(text, map, pos);
}

void TKQYStrings::Add(const QString &text)
{
    InsertString(-1, text);
}

void TKQYStrings::InsertString(int index, const QString &text)
{
    // The empty text skips Parse and the null map records no position. An empty string is
    // therefore added as an item here, whereas ParseItems would drop it.
    std::unique_ptr<TKQYString> item(TKQYObject::Create<TKQYString>(this, nullptr, 0, QString()));
    item->Text = KQYTrim(text);
    Insert(index, item.get());
    item.release();
}

void TKQYStrings::AddStrings(const QStringList &lines)
{
    for (const QString &line : lines)
        Add(line);
}

QString TKQYStrings::Strings(int index) const
{
    return static_cast<const TKQYString *>(Item(index))->Text;
}

// ---- TKQYKeyValueItem, TKQYKeyValueItems

void TKQYKeyValueItem::Initialize(TKQYMapInfos *map)
{
    TKQYObject::Initialize(map);
    // Means "in no list"; Renumber sets the real index once the item is inserted.
    Index = -1;
}

void TKQYKeyValueItem::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObject::Parse(text, map, pos);
    TIntf<TVastoTextParser> parser =
        KQYTokenizer(text, VastoOption::Parentheses | VastoOption::Brackets | VastoOption::SkipComments);
    // Positions start at 1, so 0 serves as "no equals sign found".
    int equals = 0;
    for (;;) {
        const QString token = parser->nextToken();
        if (parser->tokenKind() == VastoToken::End)
            break;
        if (token == QLatin1String("=")) {
            equals = parser->tokenStart();
            // The first equals sign outside parentheses and brackets divides the text, so "a=b=c"
            // gives the key "a" and the value "b=c".
            break;
        }
    }
    if (equals > 0) {
        Key = KQYTrim(text.left(equals - 1));
        // The 1-based place of the sign is also the 0-based offset of the character after it.
        Value = KQYTrim(text.mid(equals));
    } else {
        Key = KQYTrim(text);
        Value.clear();
    }
}

QString TKQYKeyValueItem::GetText(int indent) const
{
    // An empty value is written without the sign, so "k=" comes back as "k".
    if (Value.isEmpty())
        return SpaceStr(indent) + Key;
    return SpaceStr(indent) + Key + QLatin1Char('=') + Value;
}

void TKQYKeyValueItem::Assign(const TKQYObject *source)
{
    TKQYObject::Assign(source);
    const auto *s = static_cast<const TKQYKeyValueItem *>(source);
    Key = s->Key;
    Value = s->Value;
    Index = s->Index;
}

void TKQYKeyValueItem::Clear()
{
    // Index stays as it is, because parsing an item anew does not move it within its list.
    Key.clear();
    Value.clear();
}

TKQYKeyValueItems::TKQYKeyValueItems() : m_keyIndex(10, false)
{
}

TKQYKeyValueItems::~TKQYKeyValueItems() = default;

void TKQYKeyValueItems::Parse(const QString &text, TKQYMapInfos *map, int pos)
{
    TKQYObjectList::Parse(text, map, pos);
    ParseItems<TKQYKeyValueItem>(text, map, pos);
}

void TKQYKeyValueItems::Insert(int index, TKQYObject *item)
{
    auto *kv = static_cast<TKQYKeyValueItem *>(item);
    const QByteArray key = kgbk::encode(kv->Key);
    // Done before the list changes, so a duplicate key raises its error with the list intact. The
    // entry is filed under the present Key, which has to stay the same while the item is in the
    // list, or Delete and Extract would look for the wrong entry.
    m_keyIndex.Add(key, reinterpret_cast<qintptr>(kv));
    if (index < 0 || index > Count())
        index = Count();
    try {
        TKQYObjectList::Insert(index, item);
    } catch (...) {
        // Takes the entry back, since the caller will free the item and Find would otherwise
        // return a dangling pointer.
        m_keyIndex.Remove(key);
        throw;
    }
    Renumber(index);
}

bool TKQYKeyValueItems::ClearItems()
{
    const bool any = TKQYObjectList::ClearItems();
    // The index holds bare pointers to the items just freed, so it has to be emptied with them.
    m_keyIndex.Clear();
    return any;
}

void TKQYKeyValueItems::Delete(int index)
{
    // The key is read from the item, so this has to happen before the item is deleted.
    m_keyIndex.Remove(kgbk::encode(KeyValue(index)->Key));
    TKQYObjectList::Delete(index);
    Renumber(index);
}

int TKQYKeyValueItems::Extract(TKQYObject *item)
{
    // Tested first, because a foreign item with the same key would otherwise remove the entry of
    // an item that stays.
    if (IndexOf(item) < 0)
        return -1;
    m_keyIndex.Remove(kgbk::encode(static_cast<TKQYKeyValueItem *>(item)->Key));
    const int index = TKQYObjectList::Extract(item);
    static_cast<TKQYKeyValueItem *>(item)->Index = -1;
    // The items behind the gap have each moved down by one.
    Renumber(index);
    return index;
}

TKQYKeyValueItem *TKQYKeyValueItems::Find(const QString &key) const
{
    const TStrKeyHash::TEntry *e = m_keyIndex.FindValue(kgbk::encode(key));
    return e ? reinterpret_cast<TKQYKeyValueItem *>(e->Value) : nullptr;
}

void TKQYKeyValueItems::Renumber(int from)
{
    for (int i = qMax(from, 0); i < Count(); ++i)
        KeyValue(i)->Index = i;
}

// ---- TKQYStatement

void TKQYStatement::SetCodeBefore(bool, int) {}

QString TKQYStatement::FolderFor(const QString &listFolder) const
{
    // For a statement from "/q/inc/a.txt" this gives "/q/inc"; one written in the script itself
    // uses the folder passed in.
    return SourceFile.isEmpty() ? listFolder : QFileInfo(SourceFile).absolutePath();
}

TKQYTokens *TKQYStatement::Tokenize(const QString &, int)
{
    return nullptr;
}

TIntf<IKXPFunction> TKQYStatement::DeclaredFunction(const QString &)
{
    return {};
}
