#pragma once
// Comments between statements are statements of their own, so that a script written back keeps
// them, on the line of the code they follow when they followed code.
#include "kqy/kqyobject.h"

class TKQYStrings;

class TKQYCommentStatement : public TKQYStatement {
    KQY_OBJECT_CLASS(TKQYCommentStatement)
public:
    bool TrailsCode() const override { return m_trailsCode; }
    int GapWidth() const override { return m_gapWidth; }
    void SetCodeBefore(bool trails, int gapWidth) override;
    void Assign(const TKQYObject *source) override;

    // The content without its delimiters.
    virtual QString GetCommentText() const = 0;
    virtual void SetCommentText(const QString &text) = 0;

private:
    bool m_trailsCode = false;
    int m_gapWidth = 0;
};

class TKQYLineCommentStatement : public TKQYCommentStatement {
    KQY_CONCRETE_CLASS(TKQYLineCommentStatement)
public:
    static constexpr uint8_t kKind = 3;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Assign(const TKQYObject *source) override;
    void Clear() override { CommentText.clear(); }
    QString GetCommentText() const override { return CommentText; }
    void SetCommentText(const QString &text) override { CommentText = text; }

    QString CommentText;
};

class TKQYRangeCommentStatement : public TKQYCommentStatement {
    KQY_CONCRETE_CLASS(TKQYRangeCommentStatement)
public:
    static constexpr uint8_t kKind = 4;
    static constexpr bool kKeepsComments = false;
    uint8_t Kind() const override { return kKind; }

    ~TKQYRangeCommentStatement() override;
    void Initialize(TKQYMapInfos *map) override;
    void Parse(const QString &text, TKQYMapInfos *map, int pos) override;
    QString GetText(int indent) const override;
    void Assign(const TKQYObject *source) override;
    void Clear() override;
    QString GetCommentText() const override;
    void SetCommentText(const QString &text) override;

    TKQYStrings *Lines = nullptr;
};
