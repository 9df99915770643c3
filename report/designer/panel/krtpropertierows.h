#pragma once
// The rows of the property panel: each knows its caption, the value and expression it shows,
// the editors of both columns, its drop-down items and children, and how it loads itself from
// the template and writes an edit back. Cell rows work on a design cell, the others on the
// designer's selection record.
#include "krtcommonexport.h"
#include "krtenums.h"
#include "krtwrappers.h"

#include <QList>
#include <QStandardItem>
#include <QString>
#include <QVariant>

#include <functional>

class KRTReportDesignSelectData;

class KRTCOMMON_EXPORT KRTPropertieDataType {
public:
    explicit KRTPropertieDataType(const QString &caption);
    KRTPropertieDataType(const QString &caption, int exprEditStyle);
    virtual ~KRTPropertieDataType();
    KRTPropertieDataType(const KRTPropertieDataType &) = delete;
    KRTPropertieDataType &operator=(const KRTPropertieDataType &) = delete;

    virtual void applyValue(const QVariant &value, KRTReportDesignSelectData *selection);
    virtual void applyCellValue(const QVariant &value, KRTDesignCell cell);
    virtual bool applyExpr(const QVariant &value, KRTReportDesignSelectData *selection);
    virtual bool applyCellExpr(const QVariant &value, KRTDesignCell cell);
    virtual void load(KRTReportDesignSelectData *selection);
    virtual void loadCell(KRTDesignCell cell);
    virtual void childRows(QList<KRTPropertieDataType *> &rows, KRTPropertieDataType *group);
    virtual int formatKey() const;
    virtual QVariant convertValue(const QVariant &value) const;

    // The rows to show under a group: the first child that names a list decides.
    QList<KRTPropertieDataType *> currentChildren();

    QString caption() const { return m_caption; }
    QVariant value() const { return m_value; }
    QString exprText() const { return m_exprText; }
    int valueEditStyle() const { return m_valueEditStyle; }
    int exprEditStyle() const { return m_exprEditStyle; }
    const QList<QVariant> &options() const { return m_options; }
    const QList<KRTPropertieDataType *> &children() const { return m_children; }
    const QList<KRTPropertieDataType *> &extraChildren() const { return m_extraChildren; }
    int propertyId() const { return m_propertyId; }

    // The sources build the tree; the row owns what it is given.
    void appendChild(KRTPropertieDataType *row) { m_children << row; }
    void appendExtraChild(KRTPropertieDataType *row) { m_extraChildren << row; }

protected:
    // Adds the item unless an equal one is already offered.
    void addOption(const QVariant &item);

    QString m_caption;
    QVariant m_value;
    QString m_exprText;
    int m_valueEditStyle = 0;
    int m_exprEditStyle = 4;
    QList<QVariant> m_options;
    QList<KRTPropertieDataType *> m_children;
    QList<KRTPropertieDataType *> m_extraChildren;
    int m_propertyId = 0;
};

// Rows that edit one item of a family (extend, option, border width, edit style, format); the
// item is handed to the first load and kept.
class KRTCOMMON_EXPORT KRTPropKindedItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    // The item edited, which for border widths and formats is the format key recorded for undo.
    int formatKey() const override { return m_kind; }
    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }

protected:
    int m_kind = -1;
};

class KRTCOMMON_EXPORT KRTPropDataValueItem : public KRTPropertieDataType {
public:
    explicit KRTPropDataValueItem(const QString &caption);
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTPropDisplayValueItem : public KRTPropertieDataType {
public:
    explicit KRTPropDisplayValueItem(const QString &caption);
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTExtPropItem : public KRTPropertieDataType {
public:
    explicit KRTExtPropItem(const QString &caption);
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTDisplayCellFormatItem : public KRTPropertieDataType {
public:
    explicit KRTDisplayCellFormatItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTDataTypeItem : public KRTPropertieDataType {
public:
    explicit KRTDataTypeItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTExtendItem : public KRTPropKindedItem {
public:
    explicit KRTExtendItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTPropOptionDataItem : public KRTPropKindedItem {
public:
    explicit KRTPropOptionDataItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;

protected:
    bool write(const QString &text, KRTDesignCell cell);
};

// "Content merge direction": the value is a table entry, written as its number.
class KRTCOMMON_EXPORT KRTSpecialPropOptionDataItem : public KRTPropOptionDataItem {
public:
    using KRTPropOptionDataItem::KRTPropOptionDataItem;
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
};

class KRTCOMMON_EXPORT KRTBordeLineWdithItem : public KRTPropKindedItem {
public:
    explicit KRTBordeLineWdithItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;

private:
    bool write(const QVariant &value, KRTDesignCell cell);
};

// The edit-style rows share one edit mode: the one of the cell source that built them.
class KRTCOMMON_EXPORT KRTCellEditStyleItem : public KRTPropKindedItem {
public:
    KRTCellEditStyleItem(const QString &caption, int *currentEditMode);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
    void childRows(QList<KRTPropertieDataType *> &rows, KRTPropertieDataType *group) override;
    int formatKey() const override;

    int currentEditMode() const { return m_mode ? *m_mode : 0; }

private:
    int *m_mode;
};

class KRTCOMMON_EXPORT KRTFormatCellsItem : public KRTPropKindedItem {
public:
    explicit KRTFormatCellsItem(const QString &caption);
    void applyCellValue(const QVariant &value, KRTDesignCell cell) override;
    bool applyCellExpr(const QVariant &value, KRTDesignCell cell) override;
    void loadCell(KRTDesignCell cell) override;
    int formatKey() const override;
    QVariant convertValue(const QVariant &value) const override;
};

class KRTCOMMON_EXPORT KRTRowHighItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTRowLevelItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    bool applyExpr(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTExpandItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    bool applyExpr(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTRowCategoryItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTColumnWidthItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTPageCountItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTReportNameItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTCanSortItem : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

class KRTCOMMON_EXPORT KRTHorizontalAlignment : public KRTPropertieDataType {
public:
    using KRTPropertieDataType::KRTPropertieDataType;
    void applyValue(const QVariant &value, KRTReportDesignSelectData *selection) override;
    void load(KRTReportDesignSelectData *selection) override;
};

// One cell of the property model; the three cells of a row point to the same row.
class KRTCOMMON_EXPORT KRTPropertieStandardItem : public QStandardItem {
public:
    KRTPropertieStandardItem(const QString &text, int editStyle, KRTPropertieDataType *row);
    ~KRTPropertieStandardItem() override;

    int editStyle() const { return m_editStyle; }
    void setEditStyle(int style) { m_editStyle = style; }
    KRTPropertieDataType *dataType() const { return m_row; }

private:
    int m_editStyle;
    KRTPropertieDataType *m_row;
};

namespace krt {
// Runs a slot's work; an error of the engine is shown in the program's message box and goes no
// further, since no exception may leave a Qt slot.
KRTCOMMON_EXPORT void runGuarded(const std::function<void()> &work);

// The option tables of the drop-down rows: the entry texts in table order, and the lookups.
enum PropertyTable : int {
    ptDataType,
    ptExtendType,
    ptEditMode,
    ptHorzAlignment,
    ptVertAlignment,
    ptCellStyle,
    ptPictureStyle,
    ptRowCategory,
    ptMergeDirection,
};
KRTCOMMON_EXPORT QStringList propertyTableTexts(PropertyTable table);
// The text of the first entry with the value; the first entry's text when none has it.
KRTCOMMON_EXPORT QString propertyTableText(PropertyTable table, int value);
// The value of the entry with the text; 0 when none has it.
KRTCOMMON_EXPORT int propertyTableValue(PropertyTable table, const QVariant &text);
// The text of the entry whose value a stored expression names; the first entry's otherwise.
KRTCOMMON_EXPORT QString propertyTableKeyText(PropertyTable table, const QString &key);
// The default font of a cell that names none.
KRTCOMMON_EXPORT QString defaultPropertyFontName();
// A colour (or its stored number) as the decimal number red + 256 green + 65536 blue.
KRTCOMMON_EXPORT QString propertyColourText(const QVariant &value);
} // namespace krt
