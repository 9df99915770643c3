/*
 * Implements the two cell interfaces mostly with fixed answers and empty setters, and keeps state
 * just where a test needs to see it. The extended cell holds a QVariant and a separate null flag;
 * its typed setters go through set(), which logs the call and clears the flag, while hold() fills
 * both without a log entry. Design and master cells are plain pointers, so they must outlive the
 * cells that point at them.
 */
#pragma once
// Stand-ins for the design and extended cells of report generation: a design cell that answers a
// data type and an extended cell that keeps one value, its null state and the bytes of a stream,
// and notes every write it receives ("setAsFloat(2.5)", "setIsNull(true)").
#include "ikrtmatrix.h"
#include "kinterfaceobject.h"
#include <QByteArray>
#include <QStringList>
#include <QVariant>

// Usable alone where the data type is all that matters, and the base of KRTGridDesignCell, which
// replaces the answers for name, masters and extend direction.
class KRTTestDesignCell : public KNoRefInterfaceObject, public IKRTDesignCell {
public:
    explicit KRTTestDesignCell(KRTDataType type) : m_dataType(type) {}
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    int32_t colSpan() override { return 0; }
    // This getter and the other pointer getters of the class answer null, so code given this cell
    // has to cope without formats, options, parsers, table and field schema.
    IKRTCellFormat* format() override { return nullptr; }
    IKRTCellOption* option() override { return nullptr; }
    int32_t rowSpan() override { return 0; }
    void setColSpan(int32_t) override {}
    void setRowSpan(int32_t) override {}
    int32_t col() override { return 0; }
    bool isMerged() override { return false; }
    QString notation() override { return QString(); }
    int32_t row() override { return 0; }
    void setCol(int32_t) override {}
    void setIsMerged(bool) override {}
    void setRow(int32_t) override {}
    QString backImage() override { return QString(); }
    KRTDataType dataType() override { return m_dataType; }
    // Fixed at enum value 0, whatever dataType() answers; the two are not linked.
    KRTDataType designDataType() override { return KRTDataType(0); }
    KRTExtendType designExtendType() override { return KRTExtendType(0); }
    QString designLeftMasterCell() override { return QString(); }
    QString designTopMasterCell() override { return QString(); }
    KRTDataType displayDataType() override { return KRTDataType(0); }
    QString displayValueExpr() override { return QString(); }
    IKRTExprParser* displayValueParser() override { return nullptr; }
    KRTCellEditStyle editStyle() override { return KRTCellEditStyle(0); }
    IKRTCellExprFormat* exprFormat() override { return nullptr; }
    IKRTCellExprOption* exprOption() override { return nullptr; }
    KRTExtendType extendType() override { return KRTExtendType(0); }
    IKRTExtPropDefs* extPropDefs() override { return nullptr; }
    // With null masters, a walk up from this cell ends at once.
    IKRTDesignCell* leftMasterCell() override { return nullptr; }
    IKRTDesignCell* topMasterCell() override { return nullptr; }
    IKRTFieldSchema* updateFieldSchema() override { return nullptr; }
    IKRTTable* updateTable() override { return nullptr; }
    QString valueExpr() override { return QString(); }
    IKRTExprParser* valueParser() override { return nullptr; }
    void loadBackImage(const QString &) override {}
    void setBackImage(const QString &) override {}
    // The one setter of this class that has an effect; the others drop their argument.
    void setDataType(KRTDataType type) override { m_dataType = type; }
    void setDesignDataType(KRTDataType) override {}
    void setDesignExtendType(KRTExtendType) override {}
    void setDesignLeftMasterCell(const QString &) override {}
    void setDesignTopMasterCell(const QString &) override {}
    void setDisplayValueExpr(const QString &) override {}
    void setEditStyle(KRTCellEditStyle) override {}
    void setExtendType(KRTExtendType) override {}
    void setLeftMasterCell(IKRTDesignCell *) override {}
    void setTopMasterCell(IKRTDesignCell *) override {}
    void setValueExpr(const QString &) override {}
    QString dropDownDisplayExpr() override { return QString(); }
    QString dropDownValueExpr() override { return QString(); }
    void setDropDownDisplayExpr(QString) override {}
    void setDropDownValueExpr(QString) override {}

private:
    KRTDataType m_dataType;
};

// A new cell is null and has an invalid value. Value and null flag are independent, so each can be
// changed while the other stays.
class KRTTestExtendCell : public KNoRefInterfaceObject, public IKRTExtendCell {
public:
    // The design cell is borrowed; null gives a cell without one.
    explicit KRTTestExtendCell(IKRTDesignCell *design = nullptr) : m_design(design) {}
    // Not part of the log; notation() answers this name.
    void setName(const QString &name) { m_name = name; }
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)
    int32_t colSpan() override { return 0; }
    IKRTCellFormat* format() override { return nullptr; }
    IKRTCellOption* option() override { return nullptr; }
    int32_t rowSpan() override { return 0; }
    void setColSpan(int32_t) override {}
    void setRowSpan(int32_t) override {}
    int32_t col() override { return m_col; }
    bool isMerged() override { return false; }
    QString notation() override { return m_name; }
    int32_t row() override { return m_row; }
    // Position and masters are remembered but not noted in writes, which is for changes of value,
    // null state and stream.
    void setCol(int32_t col) override { m_col = col; }
    void setIsMerged(bool) override {}
    void setRow(int32_t row) override { m_row = row; }
    IKRTDesignCell *designCell() override { return m_design; }
    bool isAssign() override { return false; }
    IKRTExtendCell* leftMasterCell() override { return m_left; }
    IKRTExtendCell* topMasterCell() override { return m_top; }
    // Ignored: the design cell is the one given to the constructor.
    void setDesignCell(IKRTDesignCell *) override {}
    void clearAssignData() override {}
    void setLeftMasterCell(IKRTExtendCell *cell) override { m_left = cell; }
    void setTopMasterCell(IKRTExtendCell *cell) override { m_top = cell; }
    // The typed getters do not look at the null flag. After setIsNull(true) they still answer the
    // last value, so a caller has to ask isNull() first.
    bool asBoolean() override { return m_value.toBool(); }
    // Date-times travel as doubles here, so setAsDateTime(2.5) and setAsFloat(2.5) leave the same
    // value and differ only in the log.
    double asDateTime() override { return m_value.toDouble(); }
    double asFloat() override { return m_value.toDouble(); }
    int32_t asInteger() override { return m_value.toInt(); }
    int64_t asInt64() override { return m_value.toLongLong(); }
    uint64_t asUInt64() override { return m_value.toULongLong(); }
    GUID asGUID() override;
    QString asString() override { return m_value.toString(); }
    QVariant asVariant() override { return m_value; }
    QString displayValue() override { return QString(); }
    bool isNull() override { return m_null; }
    void setAsBoolean(bool value) override { set("setAsBoolean", value); }
    void setAsDateTime(double value) override { set("setAsDateTime", value); }
    void setAsFloat(double value) override { set("setAsFloat", value); }
    // The cast picks one QVariant constructor, as int64_t need not be the same type as qlonglong.
    void setAsInt64(int64_t value) override { set("setAsInt64", qlonglong(value)); }
    void setAsUInt64(uint64_t value) override { set("setAsUInt64", qulonglong(value)); }
    void setAsGUID(GUID value) override;
    void setAsInteger(int32_t value) override { set("setAsInteger", value); }
    void setAsString(const QString &value) override { set("setAsString", value); }
    // An invalid variant also clears the null flag: it is logged as "setAsVariant()" and isNull()
    // then answers false.
    void setAsVariant(const QVariant &value) override { set("setAsVariant", value); }
    void setIsNull(bool value) override;
    void calcValue(bool) override {}
    void loadFromStream(IStream *stream) override;
    void saveToStream(IStream *stream) override;

    // The value a read answers, not noted as a write.
    void hold(const QVariant &value, bool null = false)
    {
        // An invalid value does not imply null here: hold(QVariant()) leaves isNull() false unless
        // the second argument is true.
        m_value = value;
        m_null = null;
    }
    // One entry per write, oldest first. The list grows until the test clears it.
    QStringList writes;
    // Filled by loadFromStream() and written out by saveToStream(). A test can also assign it
    // directly to prepare a save.
    QByteArray bytes;

private:
    // The first argument is the setter's name as it is to appear in the log.
    void set(const char *what, const QVariant &value);
    IKRTDesignCell *m_design;
    // Where the cell stands in its extended grid, its name and its masters (not held).
    int32_t m_row = 0;
    int32_t m_col = 0;
    QString m_name;
    IKRTExtendCell *m_left = nullptr;
    IKRTExtendCell *m_top = nullptr;
    QVariant m_value;
    // True from the start, so a cell that was never written answers as null.
    bool m_null = true;
};
