#pragma once
// The object tree of the query language: every piece of a script (statement, clause, list,
// key=value option) is a TKQYObject that parses its own text, writes itself back with an
// indent, validates itself, copies itself from another object of its class and takes part in
// the whole-tree walks. Objects are plain (no reference counting) and owned by the object that
// created them. Texts are QString (8-bit GBK texts decoded losslessly); positions count
// characters from 1 in the whole script, a double-byte character counting one.
#include "kxpinterfaces.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TKQYMapInfos;
class TKQYKeyValueItem;
class TKQYIncludeLoader;
class TKQYTokens;

// Old name -> the TKQYObject (held as the entry's value) whose RenameValue is the new text: a
// TKQYKeyValueItem's Value, a DEFINE statement's constant value.
using TKQYRenameMap = TStrKeyHash;
// Variable name ("@" included) -> replacement text.
using TKQYVariableValues = TStrKeyStrHash;
// Function names as keys.
using TKQYNameTable = TStrKeyHash;

// What a check hands down: the functions collected from a script's declarations.
class TKQYCheckContext {
public:
    virtual ~TKQYCheckContext();
    // Null when the context knows no such function.
    virtual TIntf<IKXPFunction> FindDeclaredFunction(const QString &name);
};

// The user data of an expression check: the script folder and the checking context.
struct TKQYQueryCustomFunctionInfo {
    QString BaseDir;
    TKQYCheckContext *Context = nullptr;
};

// Raises the assertion failure of the query-language unit at a line.
[[noreturn]] void KQYAssertionFailure(int line);

class TKQYObject {
public:
    virtual ~TKQYObject();
    TKQYObject(const TKQYObject &) = delete;
    TKQYObject &operator=(const TKQYObject &) = delete;

    // New object of T owned by owner: Initialize(map), then Parse(text) when text is not empty.
    // A failing parse frees the object before the error passes on.
    template <class T>
    static T *Create(TKQYObject *owner, TKQYMapInfos *map, int pos, const QString &text)
    {
        std::unique_ptr<T> object(new T());
        object->Construct(owner, map, pos, text);
        return object.release();
    }

    TKQYObject *Owner() const { return m_owner; }
    void SetOwner(TKQYObject *owner) { m_owner = owner; }

    // The tree operations. Owned parts are created in Initialize and freed by the destructors.
    virtual void Initialize(TKQYMapInfos *map);
    virtual void CollectVariables(QStringList &names);
    virtual void CollectFunctions(TKQYNameTable &names);
    // The second map is applied first; a DEFINE statement adds itself to it.
    virtual void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap);
    // The text that a rename map entry pointing at this object stands for.
    virtual QString RenameValue() const { return QString(); }
    virtual void ReplaceVariables(const TKQYVariableValues &values);
    virtual bool HasMacroReference();
    virtual bool IsSymbolVariable(const QString &name, bool &stop);
    virtual TKQYObject *FindVariable(const QString &name, bool &stop);
    virtual void FindFunction(const QString &baseDir, const QString &name, TKQYObject *requester,
                              TIntf<IKXPFunction> &function);
    virtual void ExpandIncludes(TKQYIncludeLoader *loader, const QString &baseDir);
    virtual void CollectIncludes(TKQYIncludeLoader *loader, const QString &baseDir, const QString &parentFile);
    virtual void Parse(const QString &text, TKQYMapInfos *map, int pos);
    virtual QString GetText(int indent) const = 0;
    virtual void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map);
    // Source must be of this object's class or a descendant.
    virtual void Assign(const TKQYObject *source);
    virtual void Clear();

    // A new object of this object's class with no owner, map or text (for Clone).
    virtual TKQYObject *NewInstance() const = 0;
    // Whether other is of this object's class or a descendant.
    virtual bool AcceptsSource(const TKQYObject *other) const = 0;

    void SetText(const QString &text) { Parse(text, nullptr, 0); }
    bool IsSymbol(const QString &name);
    TKQYObject *FindVariableDecl(const QString &name);
    // The resolver handed to the expression parser while an expression is checked.
    void ResolveFunction(const QString &name, TKQYQueryCustomFunctionInfo *info, TIntf<IKXPFunction> &function);

protected:
    TKQYObject() = default;
    void Construct(TKQYObject *owner, TKQYMapInfos *map, int pos, const QString &text);

private:
    TKQYObject *m_owner = nullptr;
};

// Declares the class-bound operations of a concrete (or abstract) query-language class.
#define KQY_OBJECT_CLASS(T)                                                                        \
public:                                                                                            \
    bool AcceptsSource(const TKQYObject *other) const override { return dynamic_cast<const T *>(other) != nullptr; }
#define KQY_CONCRETE_CLASS(T)                                                                      \
    KQY_OBJECT_CLASS(T)                                                                            \
    TKQYObject *NewInstance() const override { return TKQYObject::Create<T>(nullptr, nullptr, 0, QString()); }

QString GetObjectText(const TKQYObject *object);
// An unowned copy that the caller owns.
TKQYObject *Clone(const TKQYObject *source);
template <class T>
T *CloneAs(const T *source)
{
    return static_cast<T *>(Clone(source));
}
void SetPosition(const TKQYObject *object, TKQYMapInfos *map, const QString &partName, int pos);
int GetPosition(const TKQYObject *object, TKQYMapInfos *map, const QString &partName = QString());
int LeadingBlankCount(const QString &text);
// Text trimmed of characters with codes up to 32 at both ends (or only at the end).
QString KQYTrim(const QString &text);
QString KQYTrimRight(const QString &text);
QString SpaceStr(int count);
class TVastoTextParser;
// The plug-in's tokenizer over a text (1-based positions).
TIntf<TVastoTextParser> KQYTokenizer(const QString &text, uint8_t options);
// The text without its line, range and brace comments; a comment between two pieces of code
// leaves one blank.
QString KQYRemoveComments(const QString &text);

// A list that owns its items (it frees them itself; the storage does not).
class TKQYObjectList : public TKQYObject {
    KQY_OBJECT_CLASS(TKQYObjectList)
public:
    ~TKQYObjectList() override;

    void CollectVariables(QStringList &names) override;
    void CollectFunctions(TKQYNameTable &names) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    bool HasMacroReference() override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    QString GetText(int indent) const override { return GetItemsText(Separator(), indent); }

    // A null character means no separator.
    virtual QChar Separator() const { return QLatin1Char(','); }
    virtual bool ItemsOnOwnLines() const { return false; }
    // Index -1 appends; the item's owner becomes the list.
    virtual void Insert(int index, TKQYObject *item);
    virtual bool ClearItems();
    virtual void Delete(int index);
    // Index of the item before removal, -1 when absent; the caller owns the item afterwards.
    virtual int Extract(TKQYObject *item);

    int Count() const { return int(m_items.size()); }
    TKQYObject *Item(int index) const;
    int IndexOf(const TKQYObject *item) const;
    QString GetItemsText(QChar separator, int indent) const;

    // Cuts text at the list's separator (not inside parentheses, brackets, quotes or comments)
    // and appends one item of T per piece that is not blank.
    template <class T>
    void ParseItems(const QString &text, TKQYMapInfos *map, int pos)
    {
        ParseItemsWith(text, map, pos, [](TKQYObject *owner, TKQYMapInfos *m, int p, const QString &piece) -> TKQYObject * {
            return TKQYObject::Create<T>(owner, m, p, piece);
        });
    }

protected:
    using TItemCreator = TKQYObject *(*)(TKQYObject *, TKQYMapInfos *, int, const QString &);
    void ParseItemsWith(const QString &text, TKQYMapInfos *map, int pos, TItemCreator create);

private:
    std::vector<TKQYObject *> m_items;
};

// A plain owning list of objects of any one class (the blocks of a SELECT or an IF).
class TKQYItemList : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYItemList)
};

class TKQYString : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYString)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override { return SpaceStr(indent) + Text; }
    void Assign(const TKQYObject *source) override;
    void Clear() override { Text.clear(); }

    QString Text;
};

class TKQYStrings : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYStrings)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    void Add(const QString &text);
    void InsertString(int index, const QString &text);
    void AddStrings(const QStringList &lines);
    QString Strings(int index) const;
};

class TKQYKeyValueItem : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYKeyValueItem)
public:
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    QString RenameValue() const override { return Value; }

    QString Key;
    QString Value;
    int Index = -1;
};

class TKQYKeyValueItems : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYKeyValueItems)
public:
    TKQYKeyValueItems();
    ~TKQYKeyValueItems() override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    // A key already present (ignoring case) raises the hash's duplicate-key error.
    void Insert(int index, TKQYObject *item) override;
    bool ClearItems() override;
    void Delete(int index) override;
    int Extract(TKQYObject *item) override;

    TKQYKeyValueItem *KeyValue(int index) const { return static_cast<TKQYKeyValueItem *>(Item(index)); }
    // Null when absent.
    TKQYKeyValueItem *Find(const QString &key) const;

private:
    void Renumber(int from);
    TStrKeyHash m_keyIndex;
};

class TKQYStatement : public TKQYObject {
    KQY_OBJECT_CLASS(TKQYStatement)
public:
    // The row of the statement's class in the kind table.
    virtual uint8_t Kind() const = 0;
    // When false the parser removes the comments of the statement's text before Parse.
    virtual bool KeepsComments() const { return false; }
    // Comment statements: whether the comment follows code on its line, and the blanks between.
    virtual bool TrailsCode() const { return false; }
    virtual int GapWidth() const { return 0; }
    virtual void SetCodeBefore(bool trails, int gapWidth);
    // Statements with clauses give their clause tokens (the caller owns them); null otherwise.
    virtual TKQYTokens *Tokenize(const QString &text, int pos);
    // The function a declaring statement makes for the name, null for any other statement.
    virtual TIntf<IKXPFunction> DeclaredFunction(const QString &name);

    // A statement pasted in from an included file keeps that file and its place there: its
    // relative names are taken from that file's folder and its errors point into that file.
    QString SourceFile;
    int SourcePos = 0;
    // The folder the statement's relative file names are taken from.
    QString FolderFor(const QString &listFolder) const;
};
