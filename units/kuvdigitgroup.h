#pragma once
// Digit-group parsers: they put "," between the digit groups of a number text written with "."
// as its decimal point, and are created by class name from the current digit group's setting.
#include "kuvexport.h"
#include <QObject>
#include <QString>

typedef QString KString;

namespace KUV {

class KUV_EXPORT KDigitGroupParser : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KDigitGroupParser(KString Astr);
    virtual QString groupedText();
    // Lets one parser group many texts in turn.
    void setText(const QString &text) { m_text = text; }

protected:
    QString m_text;
};

class KUV_EXPORT KDigitGroup3CommaParser : public KDigitGroupParser {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KDigitGroup3CommaParser(KString Astr);
    QString groupedText() override;
    virtual int groupSize();
};

class KUV_EXPORT KDigitGroup4CommaParser : public KDigitGroup3CommaParser {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KDigitGroup4CommaParser(KString Astr);
    int groupSize() override;
};

class KUV_EXPORT KDigitGroup23CommaParser : public KDigitGroup3CommaParser {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KDigitGroup23CommaParser(KString Astr);
    QString groupedText() override;
    int groupSize() override;
};

// Fills the registry once; later calls return at once.
KUV_EXPORT void registerDigitGroupParsers();
// A parser of the registered class (full name, case-sensitive), or one that leaves the text
// unchanged. The caller owns it.
KUV_EXPORT KDigitGroupParser *createDigitGroupParser(const QString &className, const QString &text);

} // namespace KUV

// The user's separators in and out of a text written with "." and ",". Plain names, so that
// other programs find them by name.
extern "C" {
KUV_EXPORT QString FormatData(QString text);
KUV_EXPORT QString ReverseFormatData(QString text);
}
