// The upload bodies' JSON text against Qt's own writer: strings, numbers, nesting, and the zlib
// stream: it inflates to the text and stays within 5% of zlib's default size.
#include "service/kjsontext.h"

#include "global/kglobalfuncs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace jsontext_test {

namespace {

QByteArray qtText(const QJsonValue &v)
{
    return QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
}

template <typename T>
QByteArray ourText(const T &v)
{
    kce5::KJsonText w;
    w.beginArray();
    w.value(v);
    w.endArray();
    return w.finish();
}

QString units(std::initializer_list<ushort> list)
{
    QString s;
    for (ushort u : list)
        s += QChar(u);
    return s;
}

} // namespace

TEST(JsonText, StringsAsQtWritesThem)
{
    QString controls;
    for (ushort c = 0; c < 0x20; ++c)
        controls += QChar(c);
    const QString cases[] = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("plain / text ~\x7f"),
        controls,
        QStringLiteral("住宅楼 \"A\" \\ back\\\"slash\""),
        QString::fromUtf8("ä é ÿ \xc2\x80 \xe2\x80\xa8 \xef\xbb\xbf \xef\xbf\xbf"),
        QString::fromUcs4(U"\U0001F600 \U00010000 \U0010FFFF"),
        units({0xd800}),                         // lone high at the end
        units({0xdc00, 'x'}),                    // lone low
        units({0xd800, 0xd800, 0xdc00}),         // high, then a pair
        units({0xdc00, 0xd800, 'y'}),            // low before high
        units({'a', 0xd83d, 0x0a, 0xdfff, 0}),   // surrogates around an escape
    };
    for (const QString &s : cases) {
        SCOPED_TRACE(qtText(s).toStdString());
        EXPECT_EQ(ourText(s), qtText(s));
    }

    // Long plain runs go eight units at a time: each special unit at every place of the runs
    // around it, and a surrogate pair across a run's edge.
    const ushort specials[] = {0, 0x1f, 0x20, '"', '\\', 0x7e, 0x7f, 0x80, 0xff, 0x5c71, 0xd800, 0xdfff, 0xffff};
    for (ushort special : specials)
        for (int at = 0; at < 20; ++at) {
            QString s = QStringLiteral("0123456789abcdefghij");
            s[at] = QChar(special);
            ASSERT_EQ(ourText(s), qtText(s)) << qtText(s).toStdString();
        }
    for (int at = 0; at < 18; ++at) {
        QString s = QStringLiteral("abcdefghijklmnopqr");
        s.insert(at, QString::fromUcs4(U"\U0001F600"));
        ASSERT_EQ(ourText(s), qtText(s)) << qtText(s).toStdString();
    }

    // Random texts over the characters that need care.
    std::mt19937 random(65);
    const ushort pool[] = {0, 0x1f, '"', '\\', '/', 'a', 0x7f, 0x80, 0x7ff, 0x800, 0x5c71, 0xd800, 0xdbff, 0xdc00, 0xdfff, 0xe000, 0xfffe, 0xffff};
    for (int n = 0; n < 2000; ++n) {
        QString s;
        const int length = int(random() % 12);
        for (int i = 0; i < length; ++i)
            s += QChar(random() % 3 ? pool[random() % (sizeof pool / sizeof *pool)] : ushort(random()));
        ASSERT_EQ(ourText(s), qtText(s)) << qtText(s).toStdString();
    }
}

TEST(JsonText, NumbersAsQtWritesThem)
{
    const double two53 = 9007199254740992.0, two64 = 18446744073709551616.0;
    const double cases[] = {0.0, -0.0, 1, -1, 0.1, -0.5, 1.0 / 3, 1500.5, 1200, 2.25, 12345.678, 1e-4, 1e-5, 1e-7,
                            two53 - 1, two53, two53 + 2, -two53 - 2, 1e15, 1e16, 1e17, 123456789012345678.0, 9.3e18,
                            9223372036854775808.0, -9223372036854775808.0, two64, -two64, std::nextafter(two64, 1e300),
                            1e20, -1e20, 1e21, 4294967296.5, 5e-324, DBL_MIN, DBL_MAX, -DBL_MAX, double(INT_MIN),
                            std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    for (double d : cases) {
        SCOPED_TRACE(qtText(d).toStdString());
        EXPECT_EQ(ourText(d), qtText(d));
    }
    for (int i : {0, -1, 7, INT_MIN, INT_MAX})
        EXPECT_EQ(ourText(i), qtText(i));
    // 64-bit values reach the text through double, as QJsonValue stores them.
    EXPECT_EQ(ourText(double(qint64(9007199254740993LL))), qtText(qint64(9007199254740993LL)));

    // Where Qt turns from the decimal to the exponent form: every decade with short and long digits.
    for (int e = -330; e <= 310; ++e)
        for (double m : {1.0, 1.5, 1.0 / 7, 123456789.125, 9.999999999999999})
            for (double d : {m * std::pow(10.0, e), -m * std::pow(10.0, e)})
                ASSERT_EQ(ourText(d), qtText(d)) << qtText(d).toStdString();

    // Amounts of one to five decimals around the edges of their short form, and their neighbours.
    for (double edge : {1e-4, 1e-3, 0.5, 1.0, 1e6, 999999999.0, 1e9, 4e9}) {
        for (double step : {1e-1, 1e-2, 1e-3, 1e-4, 1e-5}) {
            for (int k = -3; k <= 3; ++k) {
                const double d = std::round((edge + k * step) / step) * step;
                for (double v : {d, -d, std::nextafter(d, 0.0), std::nextafter(d, 1e300)})
                    ASSERT_EQ(ourText(v), qtText(v)) << qtText(v).toStdString();
            }
        }
    }

    std::mt19937_64 random(65);
    for (int n = 0; n < 20000; ++n) {
        double d;
        switch (n % 4) {
        case 0: { // any bit pattern
            const quint64 bits = random();
            std::memcpy(&d, &bits, sizeof d);
            break;
        }
        case 1: // integers of every size
            d = std::ldexp(double(random() >> (random() % 64)), int(random() % 20));
            break;
        case 2: // money-like decimals
            d = double(qint64(random() % 20000000) - 10000000) / 100;
            break;
        default:
            d = std::ldexp(double(random() % 1000000), int(random() % 140) - 70);
        }
        ASSERT_EQ(ourText(d), qtText(d)) << qtText(d).toStdString();
    }
}

TEST(JsonText, NestingAndTheZlibStream)
{
    {
        kce5::KJsonText w;
        w.beginArray();
        w.beginArray();
        w.endArray();
        w.beginObject();
        w.endObject();
        w.beginObject();
        w.key(QLatin1String("a"));
        w.beginArray();
        w.value(1);
        w.beginObject();
        w.field("b", QStringLiteral("x"));
        w.endObject();
        w.endArray();
        w.key(QLatin1String("c"));
        w.beginObject();
        w.endObject();
        w.field("d", 2.5);
        w.endObject();
        w.endArray();
        const QJsonArray expected{QJsonArray(), QJsonObject(),
                                  QJsonObject{{"a", QJsonArray{1, QJsonObject{{"b", "x"}}}}, {"c", QJsonObject()}, {"d", 2.5}}};
        EXPECT_EQ(w.finish(), QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // Rows of some megabytes: the stream inflates to the text, no larger than zlib's by 5%.
    kce5::KJsonText plain, zipped(true);
    QJsonArray rows;
    std::mt19937 random(65);
    for (kce5::KJsonText *w : {&plain, &zipped})
        w->beginArray();
    for (int i = 0; i < 1000; ++i) {
        const QString id = setCommonUuid();
        const double amount = double(random() % 100000) / 8;
        QString name = QStringLiteral("清单项目 \"%1\" ").arg(i);
        for (int n = 0; n < 1000; ++n)
            name += QChar(ushort(0x4e00 + random() % 0x5000));
        for (kce5::KJsonText *w : {&plain, &zipped}) {
            w->beginObject();
            w->field("amount", amount);
            w->field("id", id);
            w->field("name", name);
            w->endObject();
        }
        rows.append(QJsonObject{{"name", name}, {"id", id}, {"amount", amount}});
    }
    for (kce5::KJsonText *w : {&plain, &zipped})
        w->endArray();
    const QByteArray text = plain.finish();
    ASSERT_GT(text.size(), 2 * 1024 * 1024);
    EXPECT_EQ(text, QJsonDocument(rows).toJson(QJsonDocument::Compact));
    const QByteArray packed = zipped.finish();
    QByteArray framed(4, '\0');
    for (int i = 0; i < 4; ++i)
        framed[i] = char(uint(text.size()) >> (24 - 8 * i));
    EXPECT_EQ(qUncompress(framed + packed), text);
    EXPECT_LE(packed.size(), zipData(text).size() * 105 / 100);
}

} // namespace jsontext_test
