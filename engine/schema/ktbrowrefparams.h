#pragma once
// Rows named by a row-reference macro: single rows (Qty3) and ranges (Qty3:Qty7), numbered from
// 1 in the table's record order. The items follow records inserted, moved and removed, so a
// reference keeps meaning the same record; a reference to a record that is gone reads "?".
#include <QString>
#include <vector>

class CKTBRowRefParams;
class CKTBRowRefMacroDef;

class CKTBRowRefParam {
public:
    explicit CKTBRowRefParam(CKTBRowRefParams *list = nullptr) : m_list(list) {}
    virtual ~CKTBRowRefParam() = default;
    // Each answers whether the item changed.
    virtual bool rowInserted(int32_t row) = 0;
    virtual bool adjustToRows(const std::vector<int32_t> &rows) = 0;
    virtual bool rowMoved(int32_t from, int32_t to) = 0;
    // 0 when invalid.
    virtual int32_t firstRow() const = 0;
    virtual int32_t lastRow() const = 0;
    virtual int32_t rowCount() const = 0;
    virtual QString codeText() const = 0;
    virtual QString rowsText() const = 0;
    virtual bool isRange() const { return false; }

    CKTBRowRefParams *list() const { return m_list; }
    void setList(CKTBRowRefParams *list) { m_list = list; }

protected:
    QString fieldName() const;

private:
    CKTBRowRefParams *m_list; // not counted
};

class CKTBSingleRowRefParam : public CKTBRowRefParam {
public:
    // -1 gives an invalid item.
    CKTBSingleRowRefParam(CKTBRowRefParams *list, int32_t row) : CKTBRowRefParam(list), m_row(row < 0 ? 0 : row) {}
    bool rowInserted(int32_t row) override;
    bool adjustToRows(const std::vector<int32_t> &rows) override;
    bool rowMoved(int32_t from, int32_t to) override;
    int32_t firstRow() const override { return m_row; }
    int32_t lastRow() const override { return m_row; }
    int32_t rowCount() const override { return m_row == 0 ? 0 : 1; }
    QString codeText() const override;
    QString rowsText() const override;

private:
    int32_t m_row;
};

class CKTBRangeRowRefParam : public CKTBRowRefParam {
public:
    // A range written high to low keeps that order in its texts.
    CKTBRangeRowRefParam(CKTBRowRefParams *list, int32_t a, int32_t b);
    bool rowInserted(int32_t row) override;
    bool adjustToRows(const std::vector<int32_t> &rows) override;
    bool rowMoved(int32_t from, int32_t to) override;
    int32_t firstRow() const override { return m_first; }
    int32_t lastRow() const override { return m_first == 0 ? 0 : m_last; }
    int32_t rowCount() const override { return m_first == 0 ? 0 : m_last - m_first + 1; }
    QString codeText() const override;
    QString rowsText() const override;
    bool isRange() const override { return true; }
    bool reversed() const { return m_reversed; }

private:
    int32_t m_first;
    int32_t m_last;
    bool m_reversed;
};

class CKTBRowRefParams {
public:
    // One item: a single row when lastRow is -1, else a range.
    CKTBRowRefParams(CKTBRowRefMacroDef *definition, int32_t firstRow, int32_t lastRow);
    explicit CKTBRowRefParams(CKTBRowRefMacroDef *definition) : m_definition(definition) {}
    virtual ~CKTBRowRefParams();
    CKTBRowRefParams(const CKTBRowRefParams &) = delete;
    CKTBRowRefParams &operator=(const CKTBRowRefParams &) = delete;

    // Replaces the items; a row that is no integer raises, keeping the items parsed before it.
    void parse(const QString &text);
    QString text() const;
    bool rowInserted(int32_t row);
    // rows: the 1-based positions the leaving records had, in any order.
    bool adjustToRows(const std::vector<int32_t> &rows);
    bool rowMoved(int32_t from, int32_t to);
    bool containsRow(int32_t row) const;
    const std::vector<CKTBRowRefParam *> &items() const { return m_items; }
    CKTBRowRefMacroDef *definition() const { return m_definition; }
    QString fieldName() const;

    // Used by the items when a move splits a range.
    void insertBefore(CKTBRowRefParam *at, CKTBRowRefParam *item);
    void insertAfter(CKTBRowRefParam *at, CKTBRowRefParam *item);
    // A range for rows first..last, or a single item when they are equal.
    CKTBRowRefParam *newRows(int32_t first, int32_t last);

private:
    void clearItems();
    void parsePart(const QString &part, bool range);
    // A range of one row becomes a single item in its place.
    void collapse(CKTBRowRefParam *item);
    int indexOf(CKTBRowRefParam *item) const;

    CKTBRowRefMacroDef *m_definition; // not counted
    std::vector<CKTBRowRefParam *> m_items;
    bool m_ownsItems = true;
};
