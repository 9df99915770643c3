/*
 * Holds the settings that decide how a quantity is shown, with next to no logic of its own. A
 * config leads to its measures, a measure to its units, and a unit to its roundings, symbols and
 * switches. Measures and units keep a chosen index beside a default one, and the current round or
 * unit is looked up from that index at each call. Containers are handed out as raw pointers, so
 * callers work on the model's own lists. The parsers in units/kuvparsers.cpp read a unit through
 * these getters whenever they format or read a text, so a change here shows on their next call.
 */
#pragma once
// The unit model: unit systems, their measures and units with rounding options, symbols and
// display switches, and the digit formats with their digit groups.
#include "kuvexport.h"
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace KUV {

// The position of a unit system in the manager's configuration list.
enum KConfigureType : int {
    // The numbers are list positions, so renumbering or inserting a system in the middle makes the
    // later names select a different entry.
    ctUSImperial = 0,
    ctUKImperial = 1,
    ctStandardMetric = 2,
    ctTaiwanMetric = 3,
    ctIndiaMetric = 4,
};

// One rounding choice. The increment is kept as text because its written form carries meaning: the
// fraction parsers read forms such as "1/16", and the decimal parsers count the decimals of the
// text.
struct KUV_EXPORT KRound {
    QString description;
    QString increment;
    int orderIndex = 0;
    // Also chooses the text that sets the padding with zeros in formatNumber: an editable "0.50"
    // asks for two decimals as written, while a fixed one is reduced to 0.5 and asks for one.
    bool incrementCanEdit = false;
    bool incrementCanVisible = false;
};

struct KUV_EXPORT KUnitSymbol : public QObject {
    explicit KUnitSymbol(QObject *parent = nullptr) : QObject(parent) {}
    QString description;
    int orderIndex = 0;
};

// The parsers look at checked alone; enable does not stop a checked switch from taking effect.
struct KUV_EXPORT KCheckBoxSetting {
    bool defEnable = false;
    bool enable = false;
    bool defChecked = false;
    bool checked = false;
};

struct KUV_EXPORT KDigitGroup {
    QString description;
    int orderIndex = 0;
    // The key under which groupDigits keeps one grouping parser per distinct name.
    QString digitGroupParserClassName;
};

class KUV_EXPORT KDigitFormat {
public:
    KDigitFormat();
    ~KDigitFormat();
    // Copying is ruled out because digitGroups is an owning raw pointer; two copies would both
    // delete the same list.
    KDigitFormat(const KDigitFormat &) = delete;
    KDigitFormat &operator=(const KDigitFormat &) = delete;

    int curDigitGroupIndex = 0;
    QString decimalFormat;
    QString digitSeparatorFormat;
    int digitFormatIndex = 0;
    // Owned with its groups.
    QList<KDigitGroup *> *digitGroups;
};

class KUV_EXPORT KUnit : public QObject {
    Q_OBJECT
public:
    explicit KUnit(QObject *parent = nullptr);
    ~KUnit() override;

    QString getDescription() const { return m_description; }
    void setDescription(const QString &value) { m_description = value; }
    int getOrderIndex() const { return m_orderIndex; }
    void setOrderIndex(int value) { m_orderIndex = value; }
    int getDefRoundIndex() const { return m_defRoundIndex; }
    void setDefRoundIndex(int value) { m_defRoundIndex = value; }
    int getCurRoundIndex() const { return m_curRoundIndex; }
    // Stored without a range check. When getCurRound gives null, the parsers format in steps of
    // one.
    void setCurRoundIndex(int value) { m_curRoundIndex = value; }
    int getDefUnitSymbolIndex() const { return m_defUnitSymbolIndex; }
    void setDefUnitSymbolIndex(int value) { m_defUnitSymbolIndex = value; }
    int getCurUnitSymbolIndex() const { return m_curUnitSymbolIndex; }
    void setCurUnitSymbolIndex(int value) { m_curUnitSymbolIndex = value; }
    // The const protects only the pointer; the list behind it is the unit's own and can be changed
    // through it.
    QList<KRound *> *roundContainer() const { return m_rounds; }
    QList<KUnitSymbol *> *unitSymbolContainer() const { return m_unitSymbols; }

    // The setters take ownership of the given switch and delete the one they replace.
    KCheckBoxSetting *getUseProjectSetting() const { return m_useProjectSetting; }
    // A pointer fetched from the getter before this call must not be used after it. Give each
    // setter a switch of its own, since two slots sharing one would both delete it.
    void setUseProjectSetting(KCheckBoxSetting *value) { replace(m_useProjectSetting, value); }
    KCheckBoxSetting *getSuppressTrail0() const { return m_suppressTrail0; }
    void setSuppressTrail0(KCheckBoxSetting *value) { replace(m_suppressTrail0, value); }
    KCheckBoxSetting *getSuppress0Feet() const { return m_suppress0Feet; }
    void setSuppress0Feet(KCheckBoxSetting *value) { replace(m_suppress0Feet, value); }
    KCheckBoxSetting *getShowPlusForPosValue() const { return m_showPlusForPosValue; }
    void setShowPlusForPosValue(KCheckBoxSetting *value) { replace(m_showPlusForPosValue, value); }
    KCheckBoxSetting *getUseDigitGroup() const { return m_useDigitGroup; }
    void setUseDigitGroup(KCheckBoxSetting *value) { replace(m_useDigitGroup, value); }
    KCheckBoxSetting *getSuppressSpace() const { return m_suppressSpace; }
    void setSuppressSpace(KCheckBoxSetting *value) { replace(m_suppressSpace, value); }

    QString getDefUnitSymbolWhenNone() const { return m_defUnitSymbolWhenNone; }
    void setDefUnitSymbolWhenNone(const QString &value) { m_defUnitSymbolWhenNone = value; }
    QString getUnitParserClassName() const { return m_unitParserClassName; }
    void setUnitParserClassName(const QString &value) { m_unitParserClassName = value; }
    int getUnitIdentifyCode() const { return m_unitIdentifyCode; }
    void setUnitIdentifyCode(int value) { m_unitIdentifyCode = value; }
    void setPrecision(double value) { m_precision = value; }
    double getDrecision() const { return m_precision; }

    KRound *getRound(int index) const;
    KRound *getCurRound() const { return getRound(m_curRoundIndex); }
    KUnitSymbol *getUnitSymbol(int index) const;
    void setCurRound(const QString &description);
    void setCurUnitSymbol(const QString &description);
    QString getCurUnitSymbolDescription() const;
    QStringList getRoundDescriptionArray() const;
    QStringList getUnitSymbolDescriptionArray() const;
    void restoreDefault();

private:
    // The slot is passed by reference so that one helper can swap any of the six switch members.
    static void replace(KCheckBoxSetting *&slot, KCheckBoxSetting *value);

    QString m_description;
    int m_orderIndex = 0;
    int m_defRoundIndex = 0;
    int m_curRoundIndex = 0;
    int m_defUnitSymbolIndex = 0;
    int m_curUnitSymbolIndex = 0;
    QList<KRound *> *m_rounds;
    QList<KUnitSymbol *> *m_unitSymbols;
    KCheckBoxSetting *m_useProjectSetting;
    // When unchecked, numbers are padded to the decimals of the increment: 7.5 in steps of 0.01
    // becomes 7.50.
    KCheckBoxSetting *m_suppressTrail0;
    // Drops a zero feet part in feet-and-inch texts: 0' 6" becomes 6".
    KCheckBoxSetting *m_suppress0Feet;
    KCheckBoxSetting *m_showPlusForPosValue;
    KCheckBoxSetting *m_useDigitGroup;
    // Drops the blank after the foot mark: 5' 6" becomes 5'6".
    KCheckBoxSetting *m_suppressSpace;
    // What KCommonUnitCommand::unitSymbol falls back to when the current symbol is empty or
    // "None".
    QString m_defUnitSymbolWhenNone;
    QString m_unitParserClassName;
    // KCommonUnitCommand gives codes 11 and 13 special treatment when no symbol is chosen.
    int m_unitIdentifyCode = 0;
    double m_precision = 0.0;
};

class KUV_EXPORT KMeasure : public QObject {
public:
    explicit KMeasure(QObject *parent = nullptr);
    ~KMeasure() override;

    QString getDescription() const { return m_description; }
    void setDescription(const QString &value) { m_description = value; }
    QString getExampleValue() const { return m_exampleValue; }
    void setExampleValue(const QString &value) { m_exampleValue = value; }
    QString getExampleDisplayValue() const { return m_exampleDisplayValue; }
    void setExampleDisplayValue(const QString &value) { m_exampleDisplayValue = value; }
    int getOrderIndex() const { return m_orderIndex; }
    void setOrderIndex(int value) { m_orderIndex = value; }
    int getDefUnitIndex() const { return m_defUnitIndex; }
    void setDefUnitIndex(int value) { m_defUnitIndex = value; }
    int getCurUnitIndex() const { return m_curUnitIndex; }
    void setCurUnitIndex(int value) { m_curUnitIndex = value; }
    int getClassifyCode() const { return m_classifyCode; }
    void setClassifyCode(int value) { m_classifyCode = value; }
    QList<KUnit *> *unitContainer() const { return m_units; }

    KUnit *getUnit(int index) const;
    // Looked up afresh at each call, which lets KCommonUnitCommand notice a change of unit by
    // comparing pointers.
    KUnit *getCurUnit() const { return getUnit(m_curUnitIndex); }
    void setCurUnit(const QString &description);
    // The caller owns the list.
    QStringList *getUnitDescriptionArray() const;
    void restoreDefault();

private:
    QString m_description;
    QString m_exampleValue;
    QString m_exampleDisplayValue;
    int m_orderIndex = 0;
    int m_defUnitIndex = 0;
    int m_curUnitIndex = 0;
    int m_classifyCode = 0;
    QList<KUnit *> *m_units;
};

class KUV_EXPORT KConfig : public QObject {
public:
    explicit KConfig(QObject *parent = nullptr);
    ~KConfig() override;

    QString getDescription() const { return m_description; }
    void setDescription(const QString &value) { m_description = value; }
    int getOrderIndex() const { return m_orderIndex; }
    void setOrderIndex(int value) { m_orderIndex = value; }
    QList<KMeasure *> *measureContainer() const { return m_measures; }
    int measureCount() const { return m_measures->size(); }

    KMeasure *getMeasure(int key, bool byOrderIndex) const;
    void restoreDefault();

private:
    QString m_description;
    int m_orderIndex = 0;
    QList<KMeasure *> *m_measures;
};

// " [symbol]" for a unit shown without a symbol that has a default one; otherwise empty.
KUV_EXPORT QString unitSymbolSuffix(const KUnit *unit);

} // namespace KUV
