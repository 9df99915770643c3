#pragma once
// The first civil-works step: the project model of the package and the adapter's quantity rows
// become the project, floor, element, property and quantity rows of the work model "KVQToKMX",
// filtered by the service's scope and condition lists and by the rules on rooms and attachments.
#include "civil/kvqdataloader.h"
#include "kqtyadapterintf.h"
#include "vasto/vastohashutils.h"
#include "vasto/vastointf.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

class IExtractorTask;
struct IKTBFieldSchema;
struct IKTBModel;
struct IKTBRecord;
struct IKTBTable;

// The service's two filter lists; each item is a decimal element type id followed by a name.
class TFilterQtyProp {
public:
    explicit TFilterQtyProp(IKTBModel *work);

    // The element types of the work model's elements, then both lists from the service; a
    // failed request leaves them empty and is false, its HTTP status in Status().
    bool LoadFilters();
    int Status() const { return m_status; }
    bool AcceptsProperty(const QByteArray &kvqelementid, const QByteArray &caption);
    bool AcceptsQuantity(const QByteArray &kvqelementid, const QByteArray &description);
    // The element type of the work model's element, -1 when there is none.
    int ElementTypeOf(const QByteArray &kvqelementid);

    TKVQTextList Scopes;
    TKVQTextList Conditions;

private:
    IKTBModel *m_work;
    TIntf<IKTBTable> m_elements;
    QHash<QByteArray, int> m_types; // elements already looked up
    int m_status = 0;
};

// A property column: a field schema of a geometry or attribute table with its two flag texts.
struct TElementPropSchema {
    TIntf<IKTBFieldSchema> Schema;
    QString PublicFlag;
    QString VisibleFlag;
};

class TKVQFileExtractor {
public:
    // The civil driver's entry: the project model and rows of the task's first file manager.
    static void Execute(IExtractorTask *task, IKTBModel *work, const QByteArray &categoryCode);

    TKVQFileExtractor(IExtractorTask *task, IKTBModel *work, IKTBModel *project, const TKVQQtyRecordDynArray &rows,
                      const QByteArray &categoryCode);
    ~TKVQFileExtractor();
    TKVQFileExtractor(const TKVQFileExtractor &) = delete;
    TKVQFileExtractor &operator=(const TKVQFileExtractor &) = delete;

    // The steps A to H with their progress reports.
    void Run();

    // A type-and-code key of the quantity dictionary: "12/CODE".
    static QByteArray DictionaryKey(int elementType, const QByteArray &code);

private:
    bool Cancelled() const;
    void Progress(int percent);
    TIntf<IKTBTable> Project(const char *name) const;
    TIntf<IKTBTable> ProjectNeeded(const char *name) const;
    TIntf<IKTBTable> Work(const char *name) const;
    TIntf<IKTBRecord> NewTarget();

    void WriteProject();       // A
    void WriteFloors();        // B
    void WriteElements();      // C
    void WriteAttachments();   // D
    void WriteProperties();    // E
    void WriteRoomProperties(); // F
    void IndexDictionary();    // G
    void WriteQuantities();    // H

    void WritePropertyTable(IKTBTable *table, const QSet<int> &drawn);
    void WriteColumn(IKTBTable *table, const TElementPropSchema &column, const QSet<int> &drawn);
    void AddProperty(const QByteArray &target, const QString &code, const QString &caption, const QString &value);
    void AddElementRow(IKTBRecord *element, int oldId, int hostId);
    QByteArray FloorOf(IKTBRecord *element) const;
    int RoomType() const;
    QSet<int> DrawnElements() const;

    IExtractorTask *m_task;
    IKTBModel *m_work;
    IKTBModel *m_project;
    const TKVQQtyRecordDynArray &m_rows;
    QByteArray m_categoryCode;
    QByteArray m_fileId;
    std::unique_ptr<TFilterQtyProp> m_filter;
    TIntf<IKTBTable> m_target;
    TIntKeyStrHash m_floors{257, false};
    TIntKeyStrHash m_elements{257, false};
    TStrKeyStrHash m_attachments{257, false};
    TStrKeyObjHash<std::vector<QByteArray>> m_attached{257, true};
    TStrKeyHash m_dictionary{257, false};
    std::unique_ptr<TIntKeyHash> m_rooms;
    int m_roomType = -1;
};
