#pragma once
// The locator language: a path of names, descents ("/"), kinds ("?"), positions in reading order
// ("#", "#$") and directions ("<", ">", "^", "_") evaluated over lists of find adapters, starting
// from every visible widget of the program's windows.
#include "katadapters.h"

#include <QList>
#include <QObject>
#include <QString>

class KATKorvanLocatorParser;

class KATCommonLocator : public ILocator {
public:
    explicit KATCommonLocator(KATKorvanLocatorParser *parser = nullptr) : m_parser(parser) {}
    // Frees the list only; the adapters belong to whoever releases them.
    ~KATCommonLocator() override = default;

    int add(IFindAdapter *adapter) override;
    int count() const override { return m_entries.size(); }
    IFindAdapter *at(int index) const override { return m_entries.value(index); }
    void deleteAll() override;
    void clearAndDelete() { deleteAll(); }

    // Each step answers a new list; this one keeps its entries (pickIndex reorders it).
    KATCommonLocator *nearest(const QString &op, const QString &rest);
    KATCommonLocator *descend();
    KATCommonLocator *filterName(const QString &text, bool partial);
    KATCommonLocator *filterKind(const QString &kind);
    KATCommonLocator *pickIndex(const QString &indexText);

    // Rows of 5 px tolerance from top to bottom, each from left to right.
    void sortByPosition();
    static bool isInDirection(const QString &op, const QRect &anchor, const QRect &candidate);
    static double gap(const QRect &a, const QRect &o);
    static double centreDistance(const QRect &a, const QRect &o);

    static constexpr int kRowTolerance = 5;
    static constexpr int kDirectionTolerance = 10;

    // Takes the entries of the other list, deleting those whose object an earlier entry already
    // stands for; the other list is left empty.
    void takeDistinct(KATCommonLocator &from);

private:
    bool matchesKind(IFindAdapter *entry, const QString &kind);

    KATKorvanLocatorParser *m_parser;
    QList<IFindAdapter *> m_entries;
};

class KATKorvanLocatorParser : public QObject {
    Q_OBJECT
public:
    KATKorvanLocatorParser(QObject *application, bool partMatch);
    ~KATKorvanLocatorParser() override;

    // The caller owns the answer and its adapters.
    KATCommonLocator *parse(const QString &text);
    QString diagnosticText() const { return m_diagnostic; }

    // Nested direction steps beyond this are refused: each one evaluates the rest of the text.
    static constexpr int kMaxNestedDirections = 16;

    static bool isOperator(QChar c);
    static bool isEscapedAt(const QString &text, int position);
    static QString unescapeOperators(const QString &token);
    // The next token from position; position moves past it. An escaped operator is a name.
    static QString nextToken(const QString &text, int &position, bool *isOperatorToken = nullptr);

    // The starting list: what the root lists, one entry per object.
    KATCommonLocator *startingList();
    // Evaluates the text over the list; the list is consumed.
    KATCommonLocator *parsePath(KATCommonLocator *list, const QString &text);

private:
    static void releaseUnused(KATCommonLocator *kept, KATCommonLocator *old);

    IFindAdapter *m_root;
    bool m_partMatch;
    QString m_diagnostic;
    int m_directionDepth = 0;
};
