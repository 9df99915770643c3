/*
 * Declares objects that can be read from script text, written back with an indent, checked, copied
 * and cleared, all through virtual methods of their base classes. Nested parts are held as
 * pointers to child objects that start out null, and the files of a CREATE DATABASE hang below it
 * as a list of specifications. Each statement class carries a numeric kind, available both from
 * the class and from an instance.
 */
#pragma once
// Schema statements: CREATE DATABASE with its file specifications, CREATE TABLE and DROP TABLE.
#include "kqy/kqytablestatements.h"

// The forward declaration is enough for the pointer member below; code that calls into the field
// definitions or deletes them needs the full type.
class TKQYCreateTableFieldDefs;

class TKQYFileSpec : public TKQYObject {
    KQY_CONCRETE_CLASS(TKQYFileSpec)
public:
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    // Both setters trim, while a direct write to the public fields does not, so use them for text
    // that may carry outer blanks.
    void SetName(const QString &text) { Name = KQYTrim(text); }
    void SetFileName(const QString &text) { FileName = KQYTrim(text); }

    QString Name;
    QString FileName;
    int Size = 1;
    int MaxSize = 0;
    int FileGrowth = 10;
    // Decides how FileGrowth is read: the defaults 10 and true together mean growth by 10 percent.
    bool GrowthInPercent = true;
    bool IsPrimaryFile = false;
    bool IsLogFile = false;

private:
    void ParseItem(const QString &item, int pos);
};

class TKQYFileSpecs : public TKQYObjectList {
    KQY_CONCRETE_CLASS(TKQYFileSpecs)
public:
    bool ItemsOnOwnLines() const override { return true; }
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    // The cast is unchecked, so the list must hold nothing but TKQYFileSpec objects.
    TKQYFileSpec *Spec(int index) const { return static_cast<TKQYFileSpec *>(Item(index)); }
};

class TKQYCreateDatabaseStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYCreateDatabaseStatement)
public:
    // The constant can be used at compile time without an object, Kind() through a base pointer;
    // returning the constant there keeps the two equal.
    static constexpr uint8_t kKind = 30;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYCreateDatabaseStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    QString DatabaseName;
    TKQYFileSpecs *FileSpecs = nullptr;
};

class TKQYCreateTableStatement : public TKQYTableStatement {
    KQY_CONCRETE_CLASS(TKQYCreateTableStatement)
public:
    static constexpr uint8_t kKind = 31;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYCreateTableStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void RenameIdentifiers(TKQYRenameMap *map, TKQYRenameMap *secondMap) override;
    void ReplaceVariables(const TKQYVariableValues &values) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYCreateTableFieldDefs *FieldDefs = nullptr;
};

class TKQYDropTableStatement : public TKQYStatement {
    KQY_CONCRETE_CLASS(TKQYDropTableStatement)
public:
    static constexpr uint8_t kKind = 42;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }
    ~TKQYDropTableStatement() override;

    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Check(const QString &baseDir, TKQYCheckContext *context, TKQYMapInfos *map) override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;

    TKQYStrings *TableNames = nullptr;
};
