#pragma once
// What the user picked on the design surface's headers (a row or column of a grid, or the whole
// report) and the properties of that pick, read and written straight in the template.
#include "krtcommonexport.h"
#include "krtenums.h"
#include "krtwrappers.h"
#include <QString>

enum KRTReportDesignSelectType : int32_t {
    rdstNone = -1,
    rdstReport = 0,
    rdstDetailColumn = 1,
    rdstDetailRow = 2,
    rdstHeaderColumn = 11,
    rdstHeaderRow = 12,
    rdstFooterColumn = 21,
    rdstFooterRow = 22,
};

// What the surface reports to the designer window after a click.
enum KRTDesignSelectType : int32_t { dstCell = 0, dstColumn = 1, dstRow = 2, dstAll = 3 };

class KRTCOMMON_EXPORT KRTReportDesignSelectData {
public:
    KRTReportDesignSelectData();
    KRTReportDesignSelectData(const KRTReportDesignSelectData &other);
    KRTReportDesignSelectData &operator=(const KRTReportDesignSelectData &other);
    ~KRTReportDesignSelectData();

    void setMetaData(const KRTMetaData &metaData);
    KRTMetaData metaData() const { return m_metaData; }
    // extensionGrid: the pick came from the upper (extension) grid of the header or footer,
    // which shows the group's second band.
    void setSelectType(KRTReportDesignSelectType type, int row, int column, bool extensionGrid = false);
    KRTReportDesignSelectType selectType() const { return m_type; }
    int rowIndex() const { return m_row; }
    int columnIndex() const { return m_column; }
    bool extensionGrid() const { return m_extensionGrid; }

    QString reportName() const;
    void setReportName(const QString &name);
    KRTHorzAlignment horzAlignment() const;
    void setHorzAlignment(KRTHorzAlignment alignment);
    bool canSort() const;
    void setCanSort(bool value);

    int columnWidth() const;
    void setColumnWidth(int width);
    bool colIsPageTotal() const;
    void setColIsPageTotal(bool value);

    int rowHeight() const;
    void setRowHeight(int height);
    int rowLevel() const;
    void setRowLevel(int level);
    QString rowLevelExpr() const;
    void setRowLevelExpr(const QString &text);
    KRTRowType rowType() const;
    void setRowType(KRTRowType type);
    QString rowExpand() const;
    void setRowExpand(const QString &text);

private:
    KRTDesignMatrix columnMatrix() const;
    KRTDesignMatrix rowMatrix() const;
    KRTDesignMatrix pageMatrix(bool footer) const;

    KRTReportDesignSelectType m_type = rdstNone;
    int m_row = 0;
    int m_column = 0;
    // Mutable: the wrappers' calls are not const, the record's reads are.
    mutable KRTMetaData m_metaData;
    bool m_extensionGrid = false;
};
