/*
 * Puts commas between the digit groups of a number text and swaps its separators for the user's.
 * Parsers are created by class name through a registry of Qt meta objects, and commas go only into
 * the part before the decimal point. FormatData turns "," and "." into the separators of the
 * format KUVMgr reports as current; ReverseFormatData leads back to a text with "." and no group
 * separators.
 */
#include "kuvdigitgroup.h"
#include "kuvmgr.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QHash>
#include <memory>

namespace KUV {

namespace {

// Null is set before dynamic initialisers run, so an early call from another file still finds a
// valid state and fills the registry.
QHash<QString, const QMetaObject *> *digitGroupRegistry = nullptr;

} // namespace

KDigitGroupParser::KDigitGroupParser(KString Astr) : m_text(std::move(Astr)) {}

QString KDigitGroupParser::groupedText() { return m_text; }

KDigitGroup3CommaParser::KDigitGroup3CommaParser(KString Astr) : KDigitGroupParser(std::move(Astr)) {}

int KDigitGroup3CommaParser::groupSize() { return 3; }

QString KDigitGroup3CommaParser::groupedText()
{
    const int n = groupSize();
    // Also keeps a size of 0 from an override out of the remainder below.
    if (n <= 0 || n >= m_text.size())
        return m_text;
    const int dot = m_text.indexOf(QLatin1Char('.'));
    const int b = dot < 0 ? m_text.size() : dot;
    // A whole part of length 0 gives a negative remainder that matches no position.
    const int r = (b - 1) % n;
    QString result;
    result.reserve(m_text.size() + b / n + 1);
    for (int i = 0; i < b; ++i) {
        result += m_text.at(i);
        if (i % n == r && i != b - 1)
            result += QLatin1Char(',');
    }
    if (dot >= 0)
        result += m_text.midRef(dot);
    return result;
}

KDigitGroup4CommaParser::KDigitGroup4CommaParser(KString Astr) : KDigitGroup3CommaParser(std::move(Astr)) {}

// The inherited groupedText() calls this virtual, so "12345678" becomes "1234,5678".
int KDigitGroup4CommaParser::groupSize() { return 4; }

KDigitGroup23CommaParser::KDigitGroup23CommaParser(KString Astr) : KDigitGroup3CommaParser(std::move(Astr)) {}

int KDigitGroup23CommaParser::groupSize() { return 2; }

QString KDigitGroup23CommaParser::groupedText()
{
    if (m_text.size() <= 2)
        return m_text;
    const int dot = m_text.indexOf(QLatin1Char('.'));
    const int b = dot < 0 ? m_text.size() : dot;
    // Non-negative remainder: the whole part may be shorter than four digits.
    const int r = (((b - 4) % 2) + 2) % 2;
    QString result;
    // Pairs end where the last three digits start: "1234567" gives r = 1 and "12,34,567". With
    // three digits or fewer the loop does not run.
    for (int i = 0; i < b - 3; ++i) {
        result += m_text.at(i);
        if (i % 2 == r)
            result += QLatin1Char(',');
    }
    result += b >= 3 ? m_text.mid(b - 3, 3) : m_text.left(b);
    if (dot >= 0)
        result += m_text.midRef(dot);
    return result;
}

void registerDigitGroupParsers()
{
    if (digitGroupRegistry)
        return;
    digitGroupRegistry = new QHash<QString, const QMetaObject *>;
    // The class name and meta object come from live instances; the meta objects are static and
    // outlive these samples.
    const std::unique_ptr<KDigitGroupParser> samples[] = {
        std::make_unique<KDigitGroup3CommaParser>(QString()),
        std::make_unique<KDigitGroup4CommaParser>(QString()),
        std::make_unique<KDigitGroup23CommaParser>(QString()),
    };
    for (const auto &sample : samples)
        digitGroupRegistry->insert(QString::fromLatin1(sample->metaObject()->className()), sample->metaObject());
}

KDigitGroupParser *createDigitGroupParser(const QString &className, const QString &text)
{
    registerDigitGroupParsers();
    if (const QMetaObject *meta = digitGroupRegistry->value(className, nullptr)) {
        // Qt matches the constructor by the type name as text, so KString must be spelled as in
        // the declaration; QString would give null and end in the fallback.
        QObject *object = meta->newInstance(Q_ARG(KString, text));
        if (auto *parser = qobject_cast<KDigitGroupParser *>(object))
            return parser;
        delete object;
    }
    return new KDigitGroupParser(text);
}

} // namespace KUV

namespace {

// An empty decimal format stands for the point itself.
QString decimalText(const KUV::KDigitFormat &format)
{
    return format.decimalFormat.isEmpty() ? QStringLiteral(".") : format.decimalFormat;
}

} // namespace

QString FormatData(QString text)
{
    const KUV::KDigitFormat *format = KUV::KUVMgr::curUseDigitFormat();
    if (!format)
        return text;
    // The separators the text is written with already: nothing to replace.
    if (format->decimalFormat == QLatin1String(".") && format->digitSeparatorFormat == QLatin1String(","))
        return text;
    // One pass, so that the two replacements cannot meet, and an "@" of the text stays itself.
    const QString decimal = decimalText(*format);
    QString result;
    result.reserve(text.size() + 8);
    // With "." as separator and "," as decimal, "1,234.5" becomes "1.234,5".
    for (const QChar c : qAsConst(text)) {
        if (c == QLatin1Char(','))
            result += format->digitSeparatorFormat;
        else if (c == QLatin1Char('.'))
            result += decimal;
        else
            result += c;
    }
    return result;
}

QString ReverseFormatData(QString text)
{
    const KUV::KDigitFormat *format = KUV::KUVMgr::curUseDigitFormat();
    if (!format)
        return text;
    QString result = text;
    // Separators must go first: "1.234,5" becomes "1234,5", then "1234.5". In the other order the
    // new point would be removed too.
    if (!format->digitSeparatorFormat.isEmpty())
        result = stringReplace(result, format->digitSeparatorFormat, QString());
    return stringReplace(result, decimalText(*format), QStringLiteral("."));
}

namespace {
// The registry lives in this file, so filling it here depends on no other file's initialisers.
const bool digitGroupParsersRegistered = (KUV::registerDigitGroupParsers(), true);
} // namespace
