#pragma once
// The conversion settings (every registered parser, five unit systems) loaded fresh for each test
// from a copy in a temporary program folder, and the manager emptied again afterwards.
#include "kuvfuncmgr.h"
#include "../../widgetkit/tests/kitfixturethemes.h"
#include "kuvmgr.h"
#include "kuvmodel.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kuvconversionfixture {

inline QString conversionSettings() { return QStringLiteral(KUV_FIXTURES "/Conversions.xml"); }

class ConversionSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        setExePathOverride(m_dir.path());
        m_file = m_dir.filePath(QStringLiteral("UnitConfig.xml"));
        ASSERT_TRUE(QFile::copy(conversionSettings(), m_file));
        QFile(m_file).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(KUV::KUVMgr::parseUnitConfigXMLFile(m_file, false));
        ASSERT_EQ(KUV::KUVMgr::getCurConfigIndex(), 2);
        funcs = getKUVFuncMgr();
        ASSERT_NE(funcs, nullptr);
    }

    void TearDown() override
    {
        qDeleteAll(*KUV::KUVMgr::m_curUseUnitConfigContainer);
        KUV::KUVMgr::m_curUseUnitConfigContainer->clear();
        KUV::KUVMgr::clearUseDigitGroupContainer();
        KUV::KUVMgr::m_curConfigIndex = 0;
        KUV::KUVMgr::m_curDigitFormatStyleIndex = 0;
        KUV::KUVMgr::setCurDigitGroupIndex(0);
        KUV::KUVMgr::m_unitConfigFile.clear();
        kitfixturethemes::use();
    }

    // Makes the unit of that description current for the measure of the classify code.
    static KUV::KUnit *useUnit(int classifyCode, const char *description)
    {
        KUV::KMeasure *measure = KUV::KUVMgr::curConfigMeasure(classifyCode);
        EXPECT_NE(measure, nullptr) << classifyCode;
        if (!measure)
            return nullptr;
        measure->setCurUnitIndex(-1);
        measure->setCurUnit(QString::fromUtf8(description));
        EXPECT_NE(measure->getCurUnit(), nullptr) << description;
        return measure->getCurUnit();
    }

    // The current rounding of the unit takes this increment.
    static void setIncrement(KUV::KUnit *unit, const char *increment, bool canEdit = false)
    {
        unit->getCurRound()->increment = QString::fromUtf8(increment);
        unit->getCurRound()->incrementCanEdit = canEdit;
    }

    QTemporaryDir m_dir;
    QString m_file;
    KUV::KUVFuncMgr *funcs = nullptr;
};

} // namespace kuvconversionfixture
