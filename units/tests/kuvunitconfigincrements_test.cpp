// The increment check of the unit configuration dialog, under both decimal separators.
#include "kuvdigitgroup.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kuvunitconfigdlg.h"
#include <gtest/gtest.h>

namespace kuvunitconfigincrements_test {

using namespace KUV;

// The manager holds one digit format with the given separators while it lives.
class HeldFormat {
public:
    HeldFormat(const char *decimal, const char *thousands)
    {
        KUVMgr::clearUseDigitGroupContainer();
        auto *format = new KDigitFormat;
        format->decimalFormat = QLatin1String(decimal);
        format->digitSeparatorFormat = QLatin1String(thousands);
        KUVMgr::curUseDigitGroupContainer()->append(format);
        KUVMgr::m_curDigitFormatStyleIndex = 0;
        KUVMgr::settingsChanged();
    }
    ~HeldFormat()
    {
        KUVMgr::clearUseDigitGroupContainer();
        KUVMgr::settingsChanged();
    }
};

TEST(KuvUnitConfigIncrements, DigitsDecimalsAndSigns)
{
    const HeldFormat format(".", ",");
    struct Case {
        QString text;
        bool valid;
    };
    const QString fifteen = QStringLiteral("123456789012345");
    const QString twelve = QStringLiteral("123456789012");
    const Case cases[] = {
        {fifteen, true},
        {fifteen + QLatin1Char('6'), false},
        {QStringLiteral("1.") + twelve, true},
        {QStringLiteral("1.") + twelve + QLatin1Char('3'), false},
        {fifteen + QLatin1Char('.') + twelve, true},
        {QStringLiteral("+5"), true},
        {QStringLiteral("-5"), false},
        {QStringLiteral("+"), true},
        {QStringLiteral("."), true},
        {QStringLiteral("5."), true},
        {QStringLiteral(".5"), true},
        {QStringLiteral("+") + fifteen, true},
        {QStringLiteral("+") + fifteen + QLatin1Char('6'), false},
        {QStringLiteral("++5"), false},
        {QStringLiteral("1.2.3"), false},
        {QStringLiteral("1 5"), false},
        {QStringLiteral(" 5"), false},
        {QStringLiteral("5a"), false},
        {QStringLiteral("1/16"), false},
        // Digits of other scripts count as digits (Arabic-Indic and fullwidth five).
        {QString(QChar(0x0665)), true},
        {QString(QChar(0xFF15)) + QStringLiteral(".5"), true},
        {QString(16, QChar(0x0665)), false},
        // A step of zero would divide by zero in the parsers.
        {QStringLiteral("0"), false},
        {QStringLiteral("0.000"), false},
        {QStringLiteral("+0"), false},
        {QStringLiteral("0/16"), false},
        {QString(QChar(0x0660)), false},
        {QString(), true},
        // Thousands separators are taken out before the check.
        {QStringLiteral("1,000"), true},
        {QString(5000, QLatin1Char('1')), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KUVUnitConfigDlg::isValidIncrement(c.text), c.valid) << c.text.left(40).toStdString();
}

TEST(KuvUnitConfigIncrements, DecimalCommaReadsThroughTheDigitFormat)
{
    const HeldFormat format(",", ".");
    EXPECT_TRUE(KUVUnitConfigDlg::isValidIncrement(QStringLiteral("0,5")));
    EXPECT_EQ(ReverseFormatData(QStringLiteral("0,5")), QStringLiteral("0.5"));
    EXPECT_TRUE(KUVUnitConfigDlg::isValidIncrement(QStringLiteral("1.") + QString(14, QLatin1Char('2'))));
    EXPECT_FALSE(KUVUnitConfigDlg::isValidIncrement(QStringLiteral("1,") + QString(13, QLatin1Char('2'))));
    EXPECT_FALSE(KUVUnitConfigDlg::isValidIncrement(QStringLiteral("0,0")));
    EXPECT_FALSE(KUVUnitConfigDlg::isValidIncrement(QStringLiteral("1,2,3")));
}

} // namespace kuvunitconfigincrements_test
