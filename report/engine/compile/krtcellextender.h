#pragma once
// The queue of list cells waiting to be extended and the extender of one of them.
#include <QHash>
#include <deque>
#include <memory>
#include <vector>

class CKRTDataReader;
class CKRTExtendCell;
class CKRTExtendMatrix;

// First in, first out; the copies registered on a job join the end of the queue when their
// source's job is taken.
class CKRTCellJobQueue {
public:
    CKRTCellJobQueue() = default;
    ~CKRTCellJobQueue();
    CKRTCellJobQueue(const CKRTCellJobQueue &) = delete;
    CKRTCellJobQueue &operator=(const CKRTCellJobQueue &) = delete;

    void addJob(CKRTExtendCell *cell);
    void addCopy(CKRTExtendCell *source, CKRTExtendCell *copy);
    // Null when nothing is left.
    CKRTExtendCell *takeNext();
    // Before a line goes: its jobs and copies, and the copies hanging on them.
    void removeJobsInRow(int row) { removeJobsIn(row, true); }
    void removeJobsInColumn(int col) { removeJobsIn(col, false); }
    void removeJobsIn(int line, bool row);
    int count() const { return m_count; }

private:
    struct Node {
        CKRTExtendCell *cell;
        std::vector<Node *> copies;
        bool removed;
    };
    Node *makeNode(CKRTExtendCell *cell);
    int dropNode(Node *node);

    std::vector<std::unique_ptr<Node>> m_nodes;
    std::deque<Node *> m_jobs;
    QHash<CKRTExtendCell *, Node *> m_byCell;
    int m_count = 0;
};

class CKRTCellExtender {
public:
    CKRTCellExtender(CKRTExtendCell *cell, CKRTExtendMatrix *matrix, CKRTCellJobQueue *queue);
    void extendCell();
    void extendDown(CKRTDataReader *list, int count);
    void extendRight(CKRTDataReader *list, int count);

private:
    // A copy whose master on the other side is found once every copy is placed.
    struct Pending {
        CKRTExtendCell *cell;
        int along;
        int across;
    };
    void extendAlong(CKRTDataReader *list, int count, bool down);
    void copySlaves(CKRTExtendCell *source, int items, int n, int h, int first, int last, bool down,
                    std::vector<Pending> &pending);

    CKRTExtendCell *m_cell;
    CKRTExtendMatrix *m_matrix;
    CKRTCellJobQueue *m_queue;
};
