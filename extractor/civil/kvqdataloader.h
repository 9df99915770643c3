#pragma once
// Rules and index definitions of the civil-works pipeline, fetched from the web service: rows
// copied into tables of a work model, or (element type, name) pairs for the filters.
#include <QByteArray>
#include <QList>

struct IKTBModel;
struct IKTBTable;

using TKVQTextList = QList<QByteArray>;

class TKVQDataLoader {
public:
    // Each load is true when the service answered with its rules (a JSON object). Without them (no
    // reply, a refusal, another kind of page) it changes nothing and is false, the reply's HTTP
    // status in *status (0 without a reply): the caller's task has no rules to go on with.
    // "group" into tb_elementtypedict, then "scope" into tb_etlcondition.
    static bool LoadQtyModel(IKTBModel *model, int *status = nullptr);
    // "qtymodel", "qtyelement", "floorqtycode" into their tables.
    static bool LoadQtyElements(IKTBModel *model, int *status = nullptr);
    // The "Scope" and "Condition" pairs of the given element types (decimal texts).
    static bool LoadScopeConditions(const TKVQTextList &elementTypes, TKVQTextList &scopes, TKVQTextList &conditions,
                                    int *status = nullptr);

    // One member of a reply (GBK text of JSON) into the table "Business"/table of the model:
    // one record per row object, every non-key field from the row's lower-case member as text.
    // A reply that is no JSON object, or lacks the member, changes nothing; a missing table raises.
    static void CopyRows(const QByteArray &reply, const char *member, IKTBModel *model, const char *table);
    // The pairs of one member for the element types: type and name joined, no duplicates
    // (ignoring case), appended to the list.
    static void CollectPairs(const QByteArray &reply, const char *member, const TKVQTextList &elementTypes,
                             TKVQTextList &pairs);
};

// Whether the list holds the text, ignoring ASCII letter case.
bool KVQListHolds(const TKVQTextList &list, const QByteArray &text);
