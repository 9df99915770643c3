#pragma once
// Two-dimensional key-value arrays: doubles keyed by a code and a type joined by a comma,
// carried as readable text ("code,type;value|" per entry, keys in the locale's order). Five
// functions build, scale, sum, filter and read them.
#include "framework/kce4basecustomfunctions.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Keys are compared ignoring case and a key keeps the spelling it was first added with; the
// text is read with the trimming splitter (quotes, brackets and parentheses kept whole).
class TKCE4StrKeyDoubleValueHash {
public:
    TKCE4StrKeyDoubleValueHash() = default;
    // Every entry of the text added; a repeated key raises the duplicate-key error.
    explicit TKCE4StrKeyDoubleValueHash(const QString &text);

    // A new key with value 0; an existing one raises "键[%s]对应的节点已存在".
    double &AddKey(const QString &key);
    double *Find(const QString &key);
    bool Contains(const QString &key) const { return m_values.contains(Folded(key)); }
    // Existing keys get the entry's value added, new ones are added with it.
    void MergeText(const QString &text);
    void Scale(int digits, double factor);
    void Remove(const QString &key) { m_values.remove(Folded(key)); }
    // Keys in the locale's case-sensitive order.
    QStringList SortedKeys() const;
    QString ToText() const;
    int Count() const { return m_values.size(); }
    double Value(const QString &key) const { return m_values.value(Folded(key)).second; }

    // The entries of a text in their order: pieces of another shape are skipped.
    static QVector<QPair<QString, double>> Entries(const QString &text);

private:
    static QString Folded(const QString &key) { return key.toCaseFolded(); }
    // Folded key -> the key as first added and its value.
    QHash<QString, QPair<QString, double>> m_values;
};

class TKCE4KCE42dKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4KCE42dKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE42dKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4Multi2dKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4Multi2dKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4Multi2dKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4Sum2dKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4Sum2dKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4SUM2dKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4Exclude2dKeyValueArrayFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4Exclude2dKeyValueArrayFunc"); }
    QString GetName() override { return QStringLiteral("KCE4Exclude2dKeyValueArray"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TKCE4ValueBy2dKeyFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TKCE4ValueBy2dKeyFunc"); }
    QString GetName() override { return QStringLiteral("KCE4ValueBy2dKey"); }
    QString GetDescription() override;
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void Execute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};
