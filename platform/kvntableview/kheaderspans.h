#pragma once
// The merged cells of a header of several levels, addressed as a grid: for a horizontal header
// the rows are the levels and the columns the sections, for a vertical one the other way round.
#include "kvntableviewexport.h"

#include <QList>

struct KVNTABLEVIEW_EXPORT KHeaderSpan {
    int row = -1;
    int column = -1;
    int rowCount = 0;
    int columnCount = 0;
    bool isValid() const { return row >= 0 && column >= 0 && rowCount > 0 && columnCount > 0; }
};

class KVNTABLEVIEW_EXPORT KHeaderSpanCollection {
public:
    void add(const KHeaderSpan &span) { m_spans.append(span); }
    // The span covering the header cell; an invalid one when none does.
    KHeaderSpan spanAt(int row, int column) const;
    const QList<KHeaderSpan> &spans() const { return m_spans; }

private:
    QList<KHeaderSpan> m_spans;
};
