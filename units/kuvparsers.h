#pragma once
// Unit parsers: each turns a stored value (a number in the measure's base unit over the divisor
// of a store unit code) into the text of one display unit and back, under that unit's rounding,
// symbol and switches. Parsers are made by name through the factory registry.
#include "kuvexport.h"
#include "kuvmodel.h"
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

namespace KUV {

// 3: metres, square metres, cubic metres; 4 and 5 likewise one and two powers of 1000 further;
// any other code: the base unit itself.
KUV_EXPORT double storeDivisor(int storeCode);

class KUV_EXPORT KCommonUnitParser : public QObject {
    Q_OBJECT
public:
    explicit KCommonUnitParser(KUnit *unit);
    ~KCommonUnitParser() override;

    virtual void appendUnitSymbol(QString &text);
    virtual void formatNumber(double value, QString &text, bool noDigitGroup, bool fullPrecision);
    virtual bool isImperialText(QString text);
    virtual double imperialToStore(QString text, int storeCode);
    virtual bool checkDisplay(QString text);
    virtual QString storeToDisplay(double stored, int storeCode, bool noSymbol, bool noDigitGroup, bool fullPrecision,
                                   bool noPlus);
    virtual double displayToStore(QString text, int storeCode);
    virtual double unitFactor(int storeCode) = 0;
    virtual QString removeUnitSymbol(QString text);

    KUnit *unit() const { return m_unit; }
    QString unitSymbolText() const;
    QStringList unitSymbols() const;
    static QString removeGroupSeparators(QString text);
    static qint64 roundToInteger(double x);
    // x to the nearest whole by the engine's one rounding: on the digits of the figure it stands
    // for, an exact half away from zero.
    static qint64 roundFigureToInteger(double x);
    // floatToStr without an exponent: 1.5E-05 gives 0.000015.
    static QString plainNumberText(double x);

protected:
    bool checked(KCheckBoxSetting *setting) const { return setting && setting->checked; }
    // The common sign, number and symbol steps; withSymbol decides the last.
    QString signedText(double value, bool withSymbol, bool noDigitGroup, bool fullPrecision, bool noPlus);
    bool commonCheckDisplay(const QString &text);

    KUnit *m_unit;

private:
    // The last increment text read and what it gave, so a step is parsed once per change.
    QString m_incrementText;
    double m_increment = 1;
    bool m_incrementReadable = true;
    QString m_incrementReference;
};

// Decimal feet and decimal inches: the symbol follows without a space, and feet-inch texts are
// read too.
class KUV_EXPORT KDecimalFeetParser : public KCommonUnitParser {
public:
    explicit KDecimalFeetParser(KUnit *unit) : KCommonUnitParser(unit) {}
    void appendUnitSymbol(QString &text) override;
    bool checkDisplay(QString text) override;
    double displayToStore(QString text, int storeCode) override;
    double unitFactor(int storeCode) override;
    QString removeUnitSymbol(QString text) override;
};

class KUV_EXPORT KDecimalInchParser : public KCommonUnitParser {
public:
    explicit KDecimalInchParser(KUnit *unit) : KCommonUnitParser(unit) {}
    void appendUnitSymbol(QString &text) override;
    bool checkDisplay(QString text) override;
    double displayToStore(QString text, int storeCode) override;
    double unitFactor(int storeCode) override;
    QString removeUnitSymbol(QString text) override;
};

// Lengths in inches with a fraction of an inch; the rounding increment is a fraction text.
class KUV_EXPORT KFractionalLengthParser : public KCommonUnitParser {
public:
    explicit KFractionalLengthParser(KUnit *unit) : KCommonUnitParser(unit) {}
    bool checkDisplay(QString text) override;
    QString storeToDisplay(double stored, int storeCode, bool noSymbol, bool noDigitGroup, bool fullPrecision,
                           bool noPlus) override;
    double unitFactor(int storeCode) override;
    virtual bool canOmitSymbol() = 0;

    // Numerator and denominator of text; without "/" the text over 1.
    static void splitFraction(const QString &text, double &numerator, double &denominator, bool &hasSlash);
    bool roundsToWholeFeet() const;
    static qint64 gcd(qint64 a, qint64 b);

protected:
    // The current rounding step as numerator over denominator inches; a zero, negative or
    // unreadable increment gives the finest step the fraction parsers write.
    void roundingStep(double &numerator, double &denominator) const;
    // The value rounded to whole steps, in inches.
    double roundedInches(double value, double &stepsPerInch) const;
    void appendFraction(QString &text, double k, double value, qint64 whole) const;

private:
    // The step read from the last increment text seen.
    void readStep() const;
    mutable bool m_stepRead = false;
    mutable QString m_stepText;
    mutable double m_stepNumerator = 1;
    mutable double m_stepDenominator = 1;
    mutable bool m_stepWholeFeet = false;
};

class KUV_EXPORT KFeetAndFractionalInchParser : public KFractionalLengthParser {
public:
    explicit KFeetAndFractionalInchParser(KUnit *unit) : KFractionalLengthParser(unit) {}
    void appendUnitSymbol(QString &text) override;
    void formatNumber(double value, QString &text, bool noDigitGroup, bool fullPrecision) override;
    double displayToStore(QString text, int storeCode) override;
    bool canOmitSymbol() override { return false; }
};

class KUV_EXPORT KFractionalInchParser : public KFractionalLengthParser {
public:
    explicit KFractionalInchParser(KUnit *unit) : KFractionalLengthParser(unit) {}
    void appendUnitSymbol(QString &text) override;
    void formatNumber(double value, QString &text, bool noDigitGroup, bool fullPrecision) override;
    double displayToStore(QString text, int storeCode) override;
    bool canOmitSymbol() override { return false; }
};

// The common parsers differ only in the size of their unit.
#define KUV_COMMON_PARSER(Name, Size)                                                                   \
    class KUV_EXPORT Name : public KCommonUnitParser {                                                  \
    public:                                                                                             \
        explicit Name(KUnit *unit) : KCommonUnitParser(unit) {}                                         \
        double unitFactor(int storeCode) override { return (Size) / storeDivisor(storeCode); }         \
    };

KUV_COMMON_PARSER(KMetreParser, 1000)
KUV_COMMON_PARSER(KCentimeterParser, 10)
KUV_COMMON_PARSER(KMillimetreParser, 1)
KUV_COMMON_PARSER(KSquareFootParser, 92903.04)
KUV_COMMON_PARSER(KSquareInchParser, 645.16)
KUV_COMMON_PARSER(KSquareMeterParser, 1000000)
KUV_COMMON_PARSER(KSquareCentimetreParser, 100)
KUV_COMMON_PARSER(KSquareMillimeterParser, 1)
KUV_COMMON_PARSER(KKiogramsPerCubicMeterParser, 1)
KUV_COMMON_PARSER(KPoundPerCubicFootParser, 16.01846337396)
KUV_COMMON_PARSER(KPoundPerCubicYardParser, 0.593276421257783)
KUV_COMMON_PARSER(KCubicMetersPerMeterParser, 1)
KUV_COMMON_PARSER(KCubicFeetPerFootParser, 0.09290304)
KUV_COMMON_PARSER(KCubicYardsPerFootParser, 2.50838208)
KUV_COMMON_PARSER(KKilogramsParser, 1)
KUV_COMMON_PARSER(KBangParser, 0.45359237)
KUV_COMMON_PARSER(KKgPerMParser, 1)
KUV_COMMON_PARSER(KPoundPerFootParser, 1.48816394)
KUV_COMMON_PARSER(KM3PerM2Parser, 1)
KUV_COMMON_PARSER(KFoot3PerFoot2Parser, 304.8)
KUV_COMMON_PARSER(KYard3PerFoot2Parser, 8229.6)
KUV_COMMON_PARSER(KTonneParser, 1000)
KUV_COMMON_PARSER(KShortTonneParser, 907.18474)
KUV_COMMON_PARSER(KLongTonneParser, 1016.0469088)
KUV_COMMON_PARSER(KCubicMetersPerSquareMetersParser, 1)
KUV_COMMON_PARSER(KCubicFeetPerSquareFeetParser, 0.3048)
KUV_COMMON_PARSER(KCubicYardsPerSquareFeetParser, 8.2296)

#undef KUV_COMMON_PARSER

// The cubic volumes carry meta-objects of their own.
class KUV_EXPORT KCubicYardParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicYardParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 764554857.984 / storeDivisor(storeCode); }
};

class KUV_EXPORT KCubicFootParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicFootParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 28316846.592 / storeDivisor(storeCode); }
};

class KUV_EXPORT KCubicInchParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicInchParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 16387.064 / storeDivisor(storeCode); }
};

class KUV_EXPORT KCubicMeterParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicMeterParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 1000000000.0 / storeDivisor(storeCode); }
};

class KUV_EXPORT KCubicCentimeterParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicCentimeterParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 1000 / storeDivisor(storeCode); }
};

class KUV_EXPORT KCubicMillimetreParser : public KCommonUnitParser {
    Q_OBJECT
public:
    explicit KCubicMillimetreParser(KUnit *unit) : KCommonUnitParser(unit) {}
    double unitFactor(int storeCode) override { return 1 / storeDivisor(storeCode); }
};

class KUV_EXPORT IKUVParserClassFactory {
public:
    virtual KCommonUnitParser *create(KUnit *unit) = 0;
    virtual QString className() = 0;

protected:
    ~IKUVParserClassFactory() = default;
};

// One factory per parser, registered under the parser's name without namespace.
template <typename Parser> class KUnitParserFactory : public IKUVParserClassFactory {
public:
    explicit KUnitParserFactory(const char *name) : m_name(QString::fromLatin1(name)) {}
    KCommonUnitParser *create(KUnit *unit) override { return new Parser(unit); }
    QString className() override { return m_name; }

private:
    QString m_name;
};

// The registry, filled once on first use in the order of the parser table.
KUV_EXPORT QHash<QString, IKUVParserClassFactory *> &parserFactories();
KUV_EXPORT void registerUnitParserFactories();
// A leading "T" stands for "K"; unknown names give null. The caller owns the parser.
KUV_EXPORT KCommonUnitParser *createUnitParser(QString className, KUnit *unit);
// The parser names of the current settings' units that createUnitParser does not know, each once,
// in file order: their values would be shown as bare numbers.
KUV_EXPORT QStringList unknownUnitParserNames();

// The road from a classify code to the parser of its measure's current unit.
class KUV_EXPORT KCommonUnitCommand : public QObject {
    Q_OBJECT
public:
    explicit KCommonUnitCommand(int classifyCode);
    ~KCommonUnitCommand() override;

    // A new parser for the current unit (the caller owns it), or null.
    virtual KCommonUnitParser *createParser();
    virtual bool checkDisplay(QString text);
    virtual QString storeToDisplay(double value, int storeCode, bool noSymbol, bool noDigitGroup, bool fullPrecision,
                                   bool noPlus);
    virtual double displayToStore(QString text, int storeCode);
    virtual QString unitSymbol(bool blankForCode11);
    bool hasUnitSymbol();

    int classifyCode() const { return m_classifyCode; }
    // The parser of the current unit, kept while the measure's current unit and its parser
    // name stay the same; owned by the command.
    KCommonUnitParser *parser();

private:
    KUnit *currentUnit() const;

    int m_classifyCode;
    KCommonUnitParser *m_parser = nullptr;
    KUnit *m_parserUnit = nullptr;
    QString m_parserClassName;
};

} // namespace KUV
