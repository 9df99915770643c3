#pragma once
// The records of a table by the values of some key fields, kept for one import run so that
// matching each element to an existing record does not scan the whole table. It answers only
// where its answer is certainly the engine's own locate, and says so otherwise.
#include "ktbfacade.h"
#include <QHash>
#include <QString>
#include <QVector>
#include <memory>

class TKeyIndex {
public:
    enum class Answer { Found, NotFound, Unknown };

    // None when one of the fields (positions in the table's schema) is of a kind or type whose
    // comparison the index cannot reproduce.
    static std::unique_ptr<TKeyIndex> create(IKTBTable *table, const QVector<int> &fieldIndexes);

    // values in the order of the fields, as the engine's locate takes them.
    Answer find(const QVariantList &values, KTBRecordPtr &record);
    // The record, when indexed, is filed again under its current values.
    void update(IKTBRecord *record);

private:
    enum Kind { Integer, Boolean, TextExact, TextAnyCase };
    TKeyIndex() = default;
    void sync();
    void add(const KTBRecordPtr &record);
    void remove(IKTBRecord *record);
    bool recordKey(IKTBRecord *record, QString &key) const;
    bool valuesKey(const QVariantList &values, QString &key) const;
    bool appendText(QString &key, const QString &text, Kind kind) const;

    IKTBTable *m_table = nullptr;
    QVector<int> m_fields;
    QVector<Kind> m_kinds;
    QHash<QString, QVector<KTBRecordPtr>> m_buckets;
    QHash<IKTBRecord *, QString> m_keyOf;
    int m_indexed = 0;
    int m_unkeyed = 0; // records whose values the index cannot file
    bool m_stale = false;
};
