#pragma once
// Report variables: what one variable token of a report expression reads (a cell of the design
// or extended grid, a range or filtered list of cells, a field of a report table, a parameter, a
// system macro, the position of a master cell), its engine data type and its text.
#include "ikrtdata.h"
#include "ikrtmatrix.h"
#include "kinterfaceobject.h"
#include "krtcomptr.h"
#include "krtexprparser.h"
#include "kxpinterfaces.h"
#include <QSet>
#include <QString>
#include <memory>

class CKRTTable;
class CKRTFieldSchema;
class CKRTParameter;
class CKRTSysMacro;
class CKRTDataWithRecordGroup;

class CKRTVar : public KNoRefInterfaceObject, public IKRTVar {
public:
    explicit CKRTVar(CKRTExprParser *owner) : m_owner(owner) {}
    ~CKRTVar() override;
    CKRTVar(const CKRTVar &) = delete;
    CKRTVar &operator=(const CKRTVar &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    KRTDataType dataType() override;
    QString varExpr() override = 0;

    virtual void getValue(IKXPData *data) = 0;
    virtual void setContext(IKRTExtendCell *cell) { m_context = cell; }
    virtual uint8_t kxpDataType() = 0;
    // Lets go of design cells that are about to be destroyed; the text keeps their last names.
    virtual void forgetDesignCells(const QSet<IKRTDesignCell *> &) {}

    CKRTExprParser *owner() const { return m_owner; }
    IKRTExtendCell *context() const { return m_context; }
    int32_t calcPhase() const { return m_calcPhase; }
    KRTNodeTag *tag();

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
    // Messages about the design cell whose expression holds this variable.
    [[noreturn]] void cellError(const char *text, const QString &arg = QString()) const;
    [[noreturn]] void extendCellError(const char *text) const;

    CKRTExprParser *m_owner;
    IKRTExtendCell *m_context = nullptr;
    int32_t m_calcPhase = 2;

private:
    std::unique_ptr<KRTNodeTag> m_tag;
};

class CKRTCellVar : public CKRTVar {
public:
    CKRTCellVar(CKRTExprParser *owner, const QString &name, const QString &offsets);
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void setOffsets(const QString &text) { m_offsetText = text; }
    QString offsetText() const { return m_offsetText; }
    IKRTDesignCell *designCell() const { return m_designCell; }
    QString name() const { return m_name; }
    // The design cell's current name, or the name as written when there is none.
    QString designCellName() const;
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    QString m_name;
    int m_row = 0;
    int m_col = 0;
    IKRTDesignCell *m_designCell = nullptr;
    QString m_offsetText;
    bool m_kept = false;
    QString m_keptText;
};

class CKRTCellRangeVar : public CKRTVar {
public:
    CKRTCellRangeVar(CKRTExprParser *owner, const QString &first, const QString &second);
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    CKRTCellVar *firstCell() const { return m_first.get(); }
    CKRTCellVar *secondCell() const { return m_second.get(); }
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    std::unique_ptr<CKRTCellVar> m_first;
    std::unique_ptr<CKRTCellVar> m_second;
};

class CKRTCellListVar : public CKRTVar {
public:
    CKRTCellListVar(CKRTCellVar *baseCell, const QString &filter);
    ~CKRTCellListVar() override;
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void setFilter(const QString &text);
    // The page restriction's filter text (empty for none). Only the written filter is ever
    // evaluated: the page range picks its cells by number.
    void setPageFilter(const QString &text);
    void setIndex(const QString &text);
    QString filterText() const { return m_activeFilter; }
    // The filter the expression was written with, before any page restriction.
    QString designFilterText() const { return m_designFilter; }
    // The page restriction in numbers, so cells outside it are passed over before the filter
    // is evaluated; the filter text says the same.
    void setPageRange(bool active, const QList<int32_t> &rows, int32_t startRow, int32_t endRow, int32_t startCol,
                      int32_t endCol);
    CKRTCellVar *baseCell() const { return m_baseCell.get(); }
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    std::unique_ptr<CKRTCellVar> m_baseCell;
    QString m_designFilter;
    QString m_activeFilter;
    struct PageRange {
        bool active = false;
        QList<int32_t> rows;
        int32_t startRow = 0, endRow = 0, startCol = 0, endCol = 0;
    } m_range;
    KComPtr<CKRTExprParser> m_filterParser;
    // The restricted filter's own parser, made only when its text is asked for.
    KComPtr<CKRTExprParser> m_pageParser;
    QString m_indexText;
    KComPtr<CKRTExprParser> m_indexParser;
};

class CKRTFieldVar : public CKRTVar {
public:
    CKRTFieldVar(CKRTExprParser *owner, const QString &tableName, const QString &fieldName, const QString &coordinate);
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void setCoordinate(const QString &text);
    CKRTTable *table() const { return m_table; }
    CKRTFieldSchema *fieldSchema() const { return m_fieldSchema; }
    QString fieldName() const;
    QString coordinate() const { return m_coordinate; }
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    // The master record matched through the relation to the detail table's current record.
    bool readMasterRecord(IKXPData *data);
    bool autoCalcMasterRecord() const;

    CKRTTable *m_table = nullptr;
    CKRTFieldSchema *m_fieldSchema = nullptr;
    QString m_coordinate;
    KComPtr<CKRTExprParser> m_linkParser;
    QString m_linkText;
};

class CKRTFieldListVar : public CKRTVar {
public:
    CKRTFieldListVar(CKRTFieldVar *fieldVar, const QString &text);
    ~CKRTFieldListVar() override;
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void setFilter(const QString &text);
    void setIndex(const QString &text);
    CKRTFieldVar *fieldVar() const { return m_fieldVar.get(); }
    QString sortText() const { return m_sortText; }
    QString filterText() const { return m_filterText; }
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    std::unique_ptr<CKRTFieldVar> m_fieldVar;
    QString m_filterText;
    KComPtr<CKRTExprParser> m_filterParser;
    QString m_sortText;
    QString m_indexText;
    KComPtr<CKRTExprParser> m_indexParser;
    std::unique_ptr<CKRTDataWithRecordGroup> m_records;
};

class CKRTUserParamVar : public CKRTVar {
public:
    CKRTUserParamVar(CKRTExprParser *owner, const QString &name);
    ~CKRTUserParamVar() override;
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    QString m_name;
    KRTDataType m_dataType = rdtDefault;
    CKRTParameter *m_parameter = nullptr;
    KComPtr<CKRTExprParser> m_defaultParser;
};

class CKRTSysParamVar : public CKRTVar {
public:
    CKRTSysParamVar(CKRTExprParser *owner, const QString &text);
    ~CKRTSysParamVar() override;
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;
    CKRTSysMacro *macro() const { return m_macro; }

private:
    QString m_text;
    CKRTSysMacro *m_macro = nullptr;
    KComPtr<CKRTExprParser> m_macroParser;
};

class CKRTCellParamVar : public CKRTVar {
public:
    CKRTCellParamVar(CKRTExprParser *owner, const QString &text);
    ~CKRTCellParamVar() override;
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override;
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    QString m_text;
    KComPtr<CKRTExprParser> m_parser;
};

class CKRTAddressVar : public CKRTVar {
public:
    CKRTAddressVar(CKRTExprParser *owner, const QString &name);
    QString varExpr() override;
    void getValue(IKXPData *data) override;
    uint8_t kxpDataType() override { return 10; }
    void forgetDesignCells(const QSet<IKRTDesignCell *> &cells) override;

private:
    QString m_name;
    IKRTDesignCell *m_designCell = nullptr;
    bool m_kept = false;
    QString m_keptText;
};
