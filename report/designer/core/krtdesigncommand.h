#pragma once
// The designer's undoable edits: each is one command on the design surface's undo stack, carrying
// the edit as records that its grid model replays with recording off.
#include "krtcommonexport.h"
#include <QList>
#include <cstddef>
#include <QModelIndex>
#include <QString>
#include <QUndoCommand>

class KRTDesignDataSourceModel;

enum KRTDesignCommandKind : int {
    dckInsertColumn = 1,
    dckInsertRow = 2,
    dckDeleteColumn = 3,
    dckDeleteRow = 4,
    dckMoveRow = 5,
    dckMoveColumn = 6,
    dckMerge = 7,
    dckSplit = 8,
    dckFormatItem = 9,
    dckCellValue = 10,
    dckResize = 11,
};

// One undo record. Positions are model positions (row 0 and column 0 are the hidden ones).
class KRTCOMMON_EXPORT KRTDesignCommandInfo {
public:
    KRTDesignCommandInfo(int kind, int subKind, int column, int row, const QString &oldText, const QString &newText,
                         const QList<QModelIndex> &indexes = QList<QModelIndex>());

    int kind;
    int subKind;
    int column;
    int row;
    QString oldText;
    QString newText;
    QList<QModelIndex> indexes;

    // From a pool of freed records: a list holds each record in a block of its own.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size) noexcept;
    static void *operator new(size_t, void *where) noexcept { return where; }
    static void operator delete(void *, void *) noexcept {}
};

class KRTCOMMON_EXPORT KRTDesignCommand final : public QUndoCommand {
public:
    KRTDesignCommand(KRTDesignDataSourceModel *model, const QList<KRTDesignCommandInfo> &records,
                     QUndoCommand *parent = nullptr);
    KRTDesignCommand(KRTDesignDataSourceModel *model, const KRTDesignCommandInfo &record, QUndoCommand *parent = nullptr);
    ~KRTDesignCommand() override;

    void undo() override;
    void redo() override;

    const QList<KRTDesignCommandInfo> &records() const { return m_records; }

    // From a pool of freed commands: a cleared block makes and drops one per cell.
    static void *operator new(size_t size);
    static void operator delete(void *block, size_t size) noexcept;

private:
    KRTDesignDataSourceModel *m_model;
    QList<KRTDesignCommandInfo> m_records;
};

namespace krt {
// The records the design surface makes for its structural edits, read from the model as it is
// before the edit: a delete holds every cell's record text and the merged areas reaching into
// the line; a merge or split holds the covered cells of the rectangle with their masters.
KRTCOMMON_EXPORT KRTDesignCommandInfo deleteColumnRecord(KRTDesignDataSourceModel *model, int column);
KRTCOMMON_EXPORT KRTDesignCommandInfo deleteRowRecord(KRTDesignDataSourceModel *model, int row);
KRTCOMMON_EXPORT KRTDesignCommandInfo mergeRecord(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom);
KRTCOMMON_EXPORT KRTDesignCommandInfo splitRecord(KRTDesignDataSourceModel *model, int left, int top, int right, int bottom);
} // namespace krt
