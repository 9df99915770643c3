/*
 * Checks how the unit settings are loaded, saved, backed up and refused when damaged. The manager
 * under test keeps its lists and indexes in static members, so the test fixture empties them
 * before and after each test and points the data and program folders into a temporary folder. A
 * typical test copies a settings file there, parses it, changes something or feeds in a bad file,
 * and compares the whole model as one text with the text taken earlier. Saved files are also read
 * with the external xmllint tool, and very deep or large input is parsed in a child process.
 */
#include "kuvdigitgroup.h"
#include "../../widgetkit/tests/kitfixturethemes.h"
#include "kuvmgr.h"
#include "kvncommon/kvncommonfuncs.h"
#include "ktestsupport.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kuvsettings_test {

using namespace KUV;

// KUV_FIXTURES has to be defined by the build as a string literal, since it is joined with the
// slash at compile time.
QString fixture(const char *name) { return QStringLiteral(KUV_FIXTURES "/") + QLatin1String(name); }

// A file that cannot be opened gives the same empty array as an empty file, so tests that care
// about the difference ask QFile::exists as well.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and a failure leaves only this helper, not the
// calling test. The folder must exist already, as QFile does not create it. The file is closed
// when the helper returns, so the caller can parse it at once.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives four digits in the order default enable, enable, default checked, checked. "0101" thus
// means enabled and checked now, with both defaults false.
QString flags(const KCheckBoxSetting *s)
{
    return QStringLiteral("%1%2%3%4").arg(s->defEnable).arg(s->enable).arg(s->defChecked).arg(s->checked);
}

// Every field the files hold, as one text, so two models compare field by field.
QString dumpModel()
{
    // The lists are walked in container order and nothing is sorted, so two models with the same
    // entries in another order give different texts.
    QStringList out;
    out << QStringLiteral("cur %1 %2").arg(KUVMgr::getCurConfigIndex()).arg(KUVMgr::m_curDigitFormatStyleIndex);
    for (const KConfig *c : *KUVMgr::curUseUnitConfigContainer()) {
        out << QStringLiteral("C|%1|%2").arg(c->getDescription()).arg(c->getOrderIndex());
        for (const KMeasure *m : *c->measureContainer()) {
            out << QStringLiteral(" M|%1|%2|%3|%4|%5|%6")
                       .arg(m->getDescription(), m->getExampleValue())
                       .arg(m->getOrderIndex())
                       .arg(m->getDefUnitIndex())
                       .arg(m->getCurUnitIndex())
                       .arg(m->getClassifyCode());
            for (const KUnit *u : *m->unitContainer()) {
                // The three strings fill %1 to %3 in one pass, and each later arg() call fills the
                // lowest marker still left. The calls must therefore stay in the order of the
                // markers, or values would land in the wrong field.
                out << QStringLiteral("  U|%1|%2|%3|%4|%5|%6|%7|%8|%9")
                           .arg(u->getDescription(), u->getDefUnitSymbolWhenNone(), u->getUnitParserClassName())
                           .arg(u->getUnitIdentifyCode())
                           .arg(u->getOrderIndex())
                           .arg(u->getDefRoundIndex())
                           .arg(u->getCurRoundIndex())
                           .arg(u->getDefUnitSymbolIndex())
                           .arg(u->getCurUnitSymbolIndex());
                for (const KRound *r : *u->roundContainer())
                    out << QStringLiteral("   R|%1|%2|%3|%4|%5")
                               .arg(r->description, r->increment)
                               .arg(r->orderIndex)
                               .arg(r->incrementCanEdit)
                               .arg(r->incrementCanVisible);
                for (const KUnitSymbol *s : *u->unitSymbolContainer())
                    out << QStringLiteral("   S|%1|%2").arg(s->description).arg(s->orderIndex);
                out << QStringLiteral("   F|%1|%2|%3|%4|%5|%6")
                           .arg(flags(u->getUseProjectSetting()), flags(u->getSuppressTrail0()),
                                flags(u->getSuppress0Feet()), flags(u->getShowPlusForPosValue()),
                                flags(u->getUseDigitGroup()), flags(u->getSuppressSpace()));
            }
        }
    }
    for (const KDigitFormat *f : *KUVMgr::curUseDigitGroupContainer()) {
        out << QStringLiteral("D|%1|%2|%3|%4")
                   .arg(f->decimalFormat, f->digitSeparatorFormat)
                   .arg(f->digitFormatIndex)
                   .arg(f->curDigitGroupIndex);
        for (const KDigitGroup *g : *f->digitGroups)
            out << QStringLiteral(" G|%1|%2|%3").arg(g->description).arg(g->orderIndex).arg(g->digitGroupParserClassName);
    }
    return out.join(QLatin1Char('\n'));
}

// An XML reader independent of ours: well-formedness and one value by XPath.
bool wellFormed(const QString &path)
{
    // QProcess::execute gives a negative number when the program cannot be started or crashes, so
    // a machine without xmllint reports each file as malformed.
    return QProcess::execute(QStringLiteral("xmllint"), {QStringLiteral("--noout"), path}) == 0;
}

// The answer is text even for numbers, so callers compare with "4" or "100". Trimming removes the
// line end that xmllint prints, but also blanks at either end of the value. If the tool cannot
// start, the result is empty.
QString xpath(const QString &path, const QString &expression)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), expression, path});
    p.waitForFinished(ktest::kEventWaitMs);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class KuvSettingsRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_oldDataHome = qgetenv("XDG_DATA_HOME");
        // qgetenv returns an empty array both for an unset variable and for an empty one; this
        // flag lets TearDown put back exactly the state it found.
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        // The manager derives the folder of SysUnit.xml from this variable, so the shared file
        // lands in the temporary folder and not among the user's own data. The folder is not
        // created here.
        qputenv("XDG_DATA_HOME", path("data").toLocal8Bit());
        QDir().mkpath(path("exe"));
        setExePathOverride(path("exe"));
        resetManager();
    }

    void TearDown() override
    {
        resetManager();
        kitfixturethemes::use();
        if (m_hadDataHome)
            qputenv("XDG_DATA_HOME", m_oldDataHome);
        else
            qunsetenv("XDG_DATA_HOME");
    }

    static void resetManager()
    {
        // The list holds plain pointers and clear() would only forget them, so the configurations
        // have to be deleted first.
        qDeleteAll(*KUVMgr::m_curUseUnitConfigContainer);
        KUVMgr::m_curUseUnitConfigContainer->clear();
        KUVMgr::clearUseDigitGroupContainer();
        KUVMgr::m_curConfigIndex = 0;
        KUVMgr::m_curDigitFormatStyleIndex = 0;
        KUVMgr::m_curDigitGroupIndex = 0;
        KUVMgr::m_unitConfigFile.clear();
        // Emptying the backup matters as much as emptying the lists: a copy left by an earlier
        // test would bring back a missing UnitConfig.xml where a test expects the load to fail.
        KUVMgr::m_configFileBack->clearData();
        KUVMgr::m_configFileBack->seek(0);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // The fixture copied to the temporary folder under the given name.
    QString copyOf(const char *fixtureName, const QString &name = QStringLiteral("UnitConfig.xml"))
    {
        const QString target = path(name);
        // QFile::copy does not overwrite, and some tests copy several fixtures to the same name
        // one after the other, so the old target has to go first.
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(fixture(fixtureName), target));
        // The copy inherits the permissions of its source; with a read-only fixture, a later save
        // to the copy would fail.
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }

    // The folder comes with its closing slash, so the name is appended directly. It is asked for
    // on each call and so follows the data folder set in SetUp.
    QString sysUnitFile() const { return KUVMgr::sysUnitFolder() + QStringLiteral("SysUnit.xml"); }

    // Deletes the folder with all files in it when the test object goes, which is after TearDown
    // has run.
    QTemporaryDir m_dir;
    QByteArray m_oldDataHome;
    bool m_hadDataHome = false;
};

TEST_F(KuvSettingsRoundTrip, ReadsTheWholeFixture)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    EXPECT_TRUE(KUVMgr::loaded());
    ASSERT_EQ(KUVMgr::curUseUnitConfigContainer()->size(), 5);
    EXPECT_EQ(KUVMgr::curUseUnitConfigContainer()->at(4)->getDescription(), QStringLiteral("India Metric System"));
    for (const KConfig *c : *KUVMgr::curUseUnitConfigContainer())
        EXPECT_EQ(c->measureCount(), 10);
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 2);
    ASSERT_NE(KUVMgr::curConfigMeasure(7), nullptr);
    EXPECT_EQ(KUVMgr::curConfigMeasure(7)->getDescription(), QStringLiteral("Length (Calculation Result)"));
    EXPECT_EQ(KUVMgr::curConfigMeasure(42), nullptr);

    const KUnit *unit = KUVMgr::curConfig()->getMeasure(0, false)->getUnit(0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getUnitIdentifyCode(), 11);
    EXPECT_EQ(unit->getDescription(), QStringLiteral("Feet and fractional inches"));
    EXPECT_EQ(unit->getRound(0)->description, QStringLiteral("1/16\""));
    // The first round is visible but not editable and the second the other way round, so a reader
    // that mixed up the two attributes would fail here.
    EXPECT_TRUE(unit->getRound(0)->incrementCanVisible);
    EXPECT_FALSE(unit->getRound(0)->incrementCanEdit);
    EXPECT_TRUE(unit->getRound(1)->incrementCanEdit);
    EXPECT_FALSE(unit->getRound(1)->incrementCanVisible);
    // Config 2, measure 0, unit 0: flags follow (2 + switch + flag) odd.
    EXPECT_EQ(flags(unit->getUseProjectSetting()), QStringLiteral("0101"));
    EXPECT_EQ(flags(unit->getSuppressTrail0()), QStringLiteral("1011"));

    ASSERT_EQ(KUVMgr::curUseDigitGroupContainer()->size(), 3);
    const KDigitFormat *f = KUVMgr::curUseDigitFormat();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->digitSeparatorFormat, QStringLiteral(" "));
    EXPECT_EQ(f->digitFormatIndex, 12);
    EXPECT_EQ(KUVMgr::digitGroupCount(), 2);
    EXPECT_EQ(KUVMgr::curDigitGroup()->digitGroupParserClassName, QStringLiteral("KUV::KDigitGroup3CommaParser"));
    // FormatData works with the manager's current digit format. The format just read separates
    // groups by a space, so the commas of the input are exchanged while the decimal point stays.
    EXPECT_EQ(FormatData(QStringLiteral("1,234,567.5")), QStringLiteral("1 234 567.5"));
}

TEST_F(KuvSettingsRoundTrip, ParseSaveParseGivesEqualModelsInBothFiles)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    // Change the current choices before saving.
    KUVMgr::setCurConfig(4);
    // The decimal sign comes first and the group separator second. This pair belongs to the format
    // at index 1, which the saved files must show below.
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    KUVMgr::curConfig()->getMeasure(3, false)->setCurUnit(QStringLiteral("millimeters"));
    KUVMgr::curConfig()->getMeasure(3, false)->getCurUnit()->getSuppressSpace()->checked = false;
    // Taken after the four changes, so the later comparisons cover the changed choices and not
    // just what the fixture held.
    const QString model = dumpModel();

    const QString user = path("UnitConfig.xml");
    // An empty path means the file last parsed, here the copy in the temporary folder. Saving
    // again under the explicit name must give the same bytes, which shows that writing is
    // repeatable.
    ASSERT_TRUE(KUVMgr::saveConfigFile(QString()));
    const QByteArray first = bytesOf(user);
    ASSERT_TRUE(KUVMgr::saveConfigFile(user));
    EXPECT_EQ(bytesOf(user), first);
    // The type passed in does not become the current configuration: the shared file is expected to
    // carry index 4, just like the user's file.
    ASSERT_TRUE(KUVMgr::savetoModel(ctUSImperial));
    const QString sys = sysUnitFile();
    EXPECT_TRUE(sys.startsWith(path("data")));
    EXPECT_TRUE(sys.endsWith(QStringLiteral("/Bexmoor/KUV/10.0/SysUnit.xml")));
    const QByteArray sysBytes = bytesOf(sys);
    ASSERT_TRUE(KUVMgr::savetoModel(ctUSImperial));
    EXPECT_EQ(bytesOf(sys), sysBytes);

    for (const QString &file : {user, sys}) {
        EXPECT_TRUE(wellFormed(file)) << qPrintable(file);
        EXPECT_EQ(xpath(file, QStringLiteral("string(/Unit/TemplateConfig/@CurConfigIndex)")), QStringLiteral("4"));
        EXPECT_EQ(xpath(file, QStringLiteral("string(/Unit/DigitFormatStyle/@CurDigitFormatStyleIndex)")),
                  QStringLiteral("1"));
        // XPath counts from 1 and the lists from 0, so Config[5], Measurement[4] and Unit[2] are
        // the configuration at 4, its measure at 3 and that measure's unit at 1, the ones changed
        // above.
        EXPECT_EQ(xpath(file, QStringLiteral("string(/Unit/TemplateConfig/Config[5]/Measurement[4]/@CurUnitIndex)")),
                  QStringLiteral("1"));
        EXPECT_EQ(xpath(file, QStringLiteral("string(/Unit/TemplateConfig/Config[5]/Measurement[4]/Unit[2]/Format/"
                                             "SuppressSpace/@Checked)")),
                  QStringLiteral("False"));
        // Truth values are written with a capital letter, and the query depends on it. With five
        // configurations of ten measures, 100 comes to two visible rounds per measure on average.
        EXPECT_EQ(xpath(file, QStringLiteral("count(//Round[@IncrementCanVisible='True'])")), QStringLiteral("100"));
        // Without this the model still in memory would pass the comparison even if the file had
        // given nothing.
        resetManager();
        ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(file, false));
        EXPECT_EQ(dumpModel(), model) << qPrintable(file);
    }
}

TEST_F(KuvSettingsRoundTrip, OrderIndicesComeBackAsPositions)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("OrderIndices.xml", QStringLiteral("Orders.xml")), false));
    ASSERT_TRUE(KUVMgr::saveConfigFile(QString()));
    // Parsing again without a reset must replace the lists and not add to them, as exactly three
    // entries are expected. Whatever numbers the fixture held, after one save and load they count
    // up from 0 in list order.
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(path("Orders.xml"), false));
    QList<int> configs, measures;
    for (const KConfig *c : *KUVMgr::curUseUnitConfigContainer())
        configs << c->getOrderIndex();
    for (const KMeasure *m : *KUVMgr::curUseUnitConfigContainer()->at(1)->measureContainer())
        measures << m->getOrderIndex();
    EXPECT_EQ(configs, QList<int>({0, 1, 2}));
    EXPECT_EQ(measures, QList<int>({0, 1, 2}));
}

TEST_F(KuvSettingsRoundTrip, CurrentIndicesFromTheFile)
{
    struct Case {
        const char *fixture;
        bool override;
        int configBefore;
        int configAfter;
        int digitFormat;
    };
    // The first two rows load the same file and differ only in the override, which leads to digit
    // format 1 instead of 2. Rows that start at 3 show whether a missing attribute leaves the
    // index as it was.
    const Case cases[] = {
        {"UnitConfig.xml", true, 0, 2, 1},
        {"UnitConfig.xml", false, 0, 2, 2},
        // No "CurConfigIndex" keeps the index; the override keeps to the one format there is.
        {"NoCurConfigIndex.xml", false, 3, 3, 0},
        {"NoCurConfigIndex.xml", true, 3, 3, 0},
        {"Bom.xml", false, 0, 4, 0},
    };
    for (const Case &c : cases) {
        // The manager is not reset between rows, so the starting index is set by hand. The digit
        // format is left as the previous row had it; its step from 2 to 0 in the third row is
        // therefore the work of the load.
        KUVMgr::m_curConfigIndex = c.configBefore;
        ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf(c.fixture, QStringLiteral("case.xml")), c.override))
            << c.fixture;
        EXPECT_EQ(KUVMgr::getCurConfigIndex(), c.configAfter) << c.fixture;
        EXPECT_EQ(KUVMgr::m_curDigitFormatStyleIndex, c.digitFormat) << c.fixture << c.override;
        EXPECT_NE(KUVMgr::curUseDigitFormat(), nullptr) << c.fixture;
    }
    EXPECT_EQ(FormatData(QStringLiteral("1,234.5")), QStringLiteral("1,234.5"));
}

TEST_F(KuvSettingsRoundTrip, IndicesOutOfRangeGiveNone)
{
    QByteArray text = bytesOf(fixture("UnitWithoutFormat.xml"));
    // An index far beyond the list does not make the load fail. The value is kept and the lookups
    // answer null, until a valid index is set further down.
    text.replace("CurConfigIndex=\"0\"", "CurConfigIndex=\"99\"");
    writeBytes(path("odd.xml"), text);
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(path("odd.xml"), false));
    EXPECT_EQ(KUVMgr::curConfig(), nullptr);
    EXPECT_EQ(KUVMgr::curConfigMeasure(0), nullptr);
    // No digit formats in the file: texts stay as they are.
    EXPECT_EQ(KUVMgr::curUseDigitFormat(), nullptr);
    EXPECT_EQ(FormatData(QStringLiteral("1,234.5")), QStringLiteral("1,234.5"));

    KUVMgr::setCurConfig(0);
    KMeasure *measure = KUVMgr::curConfig()->getMeasure(0, false);
    KUnit *unit = measure->getCurUnit();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->getCurUnitSymbolDescription(), QString());
    // A unit without Format children has six switches with four false flags, also after restoring.
    unit->restoreDefault();
    for (const KCheckBoxSetting *s : {unit->getUseProjectSetting(), unit->getSuppressTrail0(), unit->getSuppress0Feet(),
                                      unit->getShowPlusForPosValue(), unit->getUseDigitGroup(), unit->getSuppressSpace()})
        EXPECT_EQ(flags(s), QStringLiteral("0000"));
    measure->setCurUnitIndex(-3);
    EXPECT_EQ(measure->getCurUnit(), nullptr);
}

TEST_F(KuvSettingsRoundTrip, DeletedUserFileIsRestoredFromTheBackup)
{
    const QString user = copyOf("UnitConfig.xml");
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(user, false));
    ASSERT_TRUE(KUVMgr::saveConfigFile(user));
    // The copy is the file as it was before this save: the fixture.
    EXPECT_EQ(KUVMgr::m_configFileBack->size(), bytesOf(fixture("UnitConfig.xml")).size());
    // The second save backs up what the first one wrote. As saving an unchanged model gives the
    // same bytes again, the backup now equals the file on disk, and the restored file can be
    // compared with it byte for byte.
    ASSERT_TRUE(KUVMgr::saveConfigFile(user));
    const QByteArray saved = bytesOf(user);
    ASSERT_TRUE(QFile::remove(user));
    // The file is gone at this point, so the parse has to write it back from the backup before it
    // can read it.
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(user, false));
    EXPECT_EQ(bytesOf(user), saved);
    EXPECT_EQ(KUVMgr::curUseUnitConfigContainer()->size(), 5);

    // A backup taken a second time starts at the beginning, not behind the first copy.
    KUVMgr::backConfigFile(user);
    EXPECT_EQ(KUVMgr::m_configFileBack->size(), saved.size());

    // Another file name takes no backup and is not restored.
    const QString other = path("SysUnit.xml");
    // Two saves are needed: at the first there is no earlier file that could be copied, so only
    // the second could wrongly take a backup.
    ASSERT_TRUE(KUVMgr::saveConfigFile(other));
    ASSERT_TRUE(KUVMgr::saveConfigFile(other));
    EXPECT_EQ(KUVMgr::m_configFileBack->size(), saved.size());
    ASSERT_TRUE(QFile::remove(other));
    QString reason;
    EXPECT_FALSE(KUVMgr::parseUnitConfigXMLFile(other, false, &reason));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(reason.contains(QStringLiteral("does not exist"))) << qPrintable(reason);
}

TEST_F(KuvSettingsRoundTrip, NoBackupYetWritesNothing)
{
    // Parsing alone takes no backup, and this file has another name as well, so the backup is
    // still empty when the restore is tried. The restore must then leave no empty file behind.
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml", QStringLiteral("other.xml")), false));
    const QString model = dumpModel();
    const QString user = path("UnitConfig.xml");
    KUVMgr::restoreConfigFile(user);
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_FALSE(KUVMgr::parseUnitConfigXMLFile(user, false));
    EXPECT_FALSE(QFile::exists(user));
    EXPECT_EQ(dumpModel(), model);
}

TEST_F(KuvSettingsRoundTrip, EmptyPathReadsTheProgramsFile)
{
    const QString user = path("exe/UnitConfig.xml");
    ASSERT_TRUE(QFile::copy(fixture("UnitConfig.xml"), user));
    // An empty path stands for UnitConfig.xml in the program folder, which SetUp has redirected to
    // the "exe" folder of the test.
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(QString(), false));
    EXPECT_EQ(KUVMgr::getUnitConfigFile(), user);
    EXPECT_EQ(KUVMgr::curUseUnitConfigContainer()->size(), 5);
}

TEST_F(KuvSettingsRoundTrip, FailedSaveAnswersFalseAndKeepsTheModel)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    // A regular file where the folder should be fails for root too.
    writeBytes(path("blocker"), "not a folder");
    EXPECT_FALSE(KUVMgr::saveConfigFile(path("blocker/UnitConfig.xml")));
    EXPECT_EQ(bytesOf(path("blocker")), QByteArray("not a folder"));
    EXPECT_EQ(dumpModel(), model);
}

TEST_F(KuvSettingsRoundTrip, DamagedFilesAreRefusedAndKeepTheLists)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    const QByteArray whole = bytesOf(fixture("UnitConfig.xml"));
    const QByteArray half = whole.left(whole.size() / 2);
    const QByteArray cutLine = "line " + QByteArray::number(half.count('\n') + 1);
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reasonPart;
    };
    const Case cases[] = {
        {"cut short", half, cutLine.constData()},
        {"empty", QByteArray(), "line"},
        {"not XML", QByteArray("Unit CurConfigIndex=3"), "line"},
        {"unclosed element", QByteArray("<Unit><TemplateConfig>"), "line"},
    };
    for (const Case &c : cases) {
        const QString file = path(QStringLiteral("damaged.xml"));
        writeBytes(file, c.bytes);
        QString reason;
        EXPECT_FALSE(KUVMgr::parseUnitConfigXMLFile(file, false, &reason)) << c.what;
        EXPECT_TRUE(reason.contains(QLatin1String(c.reasonPart))) << c.what << ": " << qPrintable(reason);
        EXPECT_TRUE(reason.contains(file)) << c.what;
        EXPECT_EQ(dumpModel(), model) << c.what;
    }
}

TEST_F(KuvSettingsRoundTrip, CurrentConfigureTypeWritesTheSharedFileWhenAsked)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString sys = sysUnitFile();
    struct Case {
        int before;
        bool force;
        bool written;
        int after;
    };
    // The file is written when forced or when there is no valid current configuration. Only in the
    // latter case does the requested type take over, giving index 3; a forced write with index 2
    // keeps 2.
    const Case cases[] = {
        {2, false, false, 2},
        {2, true, true, 2},
        {-1, false, true, 3},
    };
    for (const Case &c : cases) {
        // Removed for each row, so that a file found afterwards was written by that row's call.
        QFile::remove(sys);
        KUVMgr::setCurConfig(c.before);
        KUVMgr::setCurrentConfigureType(ctTaiwanMetric, c.force);
        EXPECT_EQ(QFile::exists(sys), c.written) << c.before << c.force;
        EXPECT_EQ(KUVMgr::getCurConfigIndex(), c.after) << c.before << c.force;
        if (c.written) {
            EXPECT_EQ(xpath(sys, QStringLiteral("string(/Unit/TemplateConfig/@CurConfigIndex)")),
                      QString::number(c.after));
        }
    }
}

TEST_F(KuvSettingsRoundTrip, DigitFormatAndGroupChoices)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    // A fourth format with the separators of the first: the later one is chosen.
    auto *twin = new KDigitFormat;
    twin->decimalFormat = QStringLiteral(".");
    twin->digitSeparatorFormat = QStringLiteral(",");
    // The fixture brings three formats, so this one gets index 3. It has the same separators as an
    // earlier one, which makes the choice between equal matches visible.
    KUVMgr::curUseDigitGroupContainer()->append(twin);
    KUVMgr::setCurDigitFormat(QStringLiteral("."), QStringLiteral(","));
    EXPECT_EQ(KUVMgr::m_curDigitFormatStyleIndex, 3);
    // Both separators have to match. The comma alone is not enough, so the index stays at 3.
    KUVMgr::setCurDigitFormat(QStringLiteral(";"), QStringLiteral(","));
    EXPECT_EQ(KUVMgr::m_curDigitFormatStyleIndex, 3);

    // Groups are looked up within the current digit format, so the format that has the two groups
    // must be chosen first.
    KUVMgr::setCurDigitFormat(QStringLiteral("."), QStringLiteral(" "));
    ASSERT_EQ(KUVMgr::digitGroupCount(), 2);
    // The last group can be chosen by its description too.
    KUVMgr::setCurDigitGroup(QStringLiteral("12,34,56,789"));
    EXPECT_EQ(KUVMgr::getCurDigitGroupIndex(), 1);
    KUVMgr::setCurDigitGroup(QStringLiteral("123,456,789"));
    EXPECT_EQ(KUVMgr::getCurDigitGroupIndex(), 0);
    KUVMgr::setCurDigitGroup(QStringLiteral("no such group"));
    EXPECT_EQ(KUVMgr::getCurDigitGroupIndex(), 0);
    EXPECT_EQ(KUVMgr::digitGroup(2), nullptr);
    EXPECT_EQ(KUVMgr::digitGroup(-1), nullptr);
}

TEST_F(KuvSettingsRoundTrip, RestoreDefaultUnitSystemActsOnTheOldCurrentConfiguration)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    auto curUnits = [](int config) {
        QList<int> result;
        for (const KMeasure *m : *KUVMgr::curUseUnitConfigContainer()->at(config)->measureContainer())
            result << m->getCurUnitIndex();
        return result;
    };
    const QList<int> thirdBefore = curUnits(3);
    KUVMgr::setCurConfig(1);
    // The measures of configuration 1, current until now, go back to their default units, and then
    // 3 becomes current with its own measures untouched.
    KUVMgr::restoreDefaultUnitSystem(3);
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 3);
    EXPECT_EQ(curUnits(1), QVector<int>(10, 0).toList());
    EXPECT_EQ(curUnits(3), thirdBefore);
    // Guards the comparison above: if the units of configuration 3 were all at 0 already, an
    // unwanted reset of it would go unnoticed.
    EXPECT_NE(thirdBefore, QVector<int>(10, 0).toList());
}

// Files the manager refuses: the lists, the current indexes and the save target stay as they were.
class DeepNesting : public KuvSettingsRoundTrip {};
// An empty subclass gives its tests a suite name of their own, by which they can be run alone,
// while set-up and clean-up come from the base class.
class FailedLoadKeepsData : public KuvSettingsRoundTrip {};
class ForeignRootRefused : public KuvSettingsRoundTrip {};
class InvalidEncoding : public KuvSettingsRoundTrip {};

// The elements are balanced, so depth is the only thing to object to; with the two outer elements
// the text nests depth + 2 levels. The index 4 differs from the fixture's 2, so a reader that
// applied it before refusing would show up as a changed model.
QByteArray deeplyNested(int depth)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Unit><TemplateConfig CurConfigIndex=\"4\">";
    text += QByteArray("<Config>").repeated(depth) + QByteArray("</Config>").repeated(depth);
    return text + "</TemplateConfig></Unit>";
}

TEST_F(DeepNesting, BothSettingsFilesNested30000DeepAreRefusedInAChild)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    for (const char *name : {"UnitConfig.xml", "SysUnit.xml"}) {
        const QString file = path(QStringLiteral("deep/") + QLatin1String(name));
        QDir().mkpath(path("deep"));
        writeBytes(file, deeplyNested(30000));
        // Running out of stack would end the whole test program, so the parse runs in a child and
        // only its result text comes back. The second reader is tried only if the first one
        // refuses, and "read" means that either accepted the file.
        const ktest::KChildRun run = ktest::runInChild([&] {
            QString reason;
            const bool read = KUVMgr::initUnitSystemSetting(file) || KUVMgr::parseUnitConfigXMLFile(file, false, &reason);
            return QByteArray(read ? "read" : "refused") + "|" + reason.toUtf8() + "|" +
                   QByteArray(dumpModel() == model ? "kept" : "changed");
        });
        ASSERT_TRUE(run.finished) << name;
        EXPECT_EQ(run.result, "refused|The file \"" + file.toUtf8() +
                                  "\" is not read: elements nest deeper than 256 levels (line 2)|kept")
            << name;
    }
}

TEST_F(FailedLoadKeepsData, ARefusedFileKeepsTheConfigurationsAndTheSaveTarget)
{
    const QString user = copyOf("UnitConfig.xml");
    ASSERT_TRUE(KUVMgr::initUnitSystemSetting(user));
    const QString model = dumpModel();
    const QByteArray whole = bytesOf(user);
    const QString refused = path(QStringLiteral("other/UnitConfig.xml"));
    QDir().mkpath(path("other"));
    writeBytes(refused, whole.left(whole.size() / 2));
    // Every road in: the plain parse, the two initialisers, and the dialog's reload (Cancel).
    EXPECT_FALSE(KUVMgr::initUnitSystemSetting(refused));
    EXPECT_FALSE(KUVMgr::initSystemUnit(refused));
    // The reload returns nothing, so its refusal can only be seen in the unchanged model, list
    // size and file name below.
    KUVMgr::reloadUnitSystemSetting(refused, ctTaiwanMetric, false);
    EXPECT_EQ(dumpModel(), model);
    EXPECT_EQ(KUVMgr::curUseUnitConfigContainer()->size(), 5);
    EXPECT_EQ(KUVMgr::getUnitConfigFile(), user);
    // The next save goes to the file that was read, never over the refused one.
    ASSERT_TRUE(KUVMgr::saveConfigFile(QString()));
    EXPECT_EQ(bytesOf(refused), whole.left(whole.size() / 2));
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(user, false));
    EXPECT_EQ(dumpModel(), model);
}

TEST_F(ForeignRootRefused, ADocumentOfAnotherKindIsNoSettingsFile)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    // All three are well-formed XML, so only the root element can give them away. Two of them hold
    // a TemplateConfig with index 1 further down; a reader that searched for it at any depth would
    // change the current index from 2.
    const QByteArray cases[] = {
        "<Foo/>",
        "<html><head><title>Unit</title></head><body><TemplateConfig CurConfigIndex=\"1\"/></body></html>",
        "<?xml version=\"1.0\"?><Report><TemplateConfig CurConfigIndex=\"1\"/></Report>",
    };
    for (const QByteArray &bytes : cases) {
        const QString file = path(QStringLiteral("foreign.xml"));
        writeBytes(file, bytes);
        QString reason;
        EXPECT_FALSE(KUVMgr::parseUnitConfigXMLFile(file, false, &reason)) << bytes.constData();
        EXPECT_TRUE(reason.contains(QLatin1String("holds no unit settings"))) << qPrintable(reason);
        EXPECT_EQ(dumpModel(), model) << bytes.constData();
        EXPECT_NE(KUVMgr::getUnitConfigFile(), file);
    }
}

TEST_F(InvalidEncoding, BytesThatAreNotUtf8AreRefused)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    QByteArray bytes = bytesOf(fixture("UnitConfig.xml"));
    const int at = bytes.indexOf("US Imperial System");
    ASSERT_GT(at, 0);
    // The byte 0xFF cannot occur in UTF-8. It replaces the blank after "US", two bytes past the
    // start of the name, and the message must give that offset counted from the start of the file.
    // The check above makes sure the name was found at all.
    bytes[at + 2] = '\xFF';
    const QString file = path(QStringLiteral("bad-utf8.xml"));
    writeBytes(file, bytes);
    QString reason;
    EXPECT_FALSE(KUVMgr::parseUnitConfigXMLFile(file, false, &reason));
    EXPECT_TRUE(reason.contains(QStringLiteral("not valid UTF-8 (byte %1)").arg(at + 2))) << qPrintable(reason);
    EXPECT_EQ(dumpModel(), model);
}

class ReaderMemoryBound : public KuvSettingsRoundTrip {};

// The configurations of the fixture written again and again, up to about the given size.
QByteArray manyConfigs(qint64 bytes)
{
    const QByteArray whole = bytesOf(fixture("UnitConfig.xml"));
    const int from = whole.indexOf("<Config ");
    // The closing tag has 9 characters, so this is the position just behind the last
    // configuration; everything between the two positions is repeated as one block.
    const int to = whole.lastIndexOf("</Config>") + 9;
    const QByteArray configs = whole.mid(from, to - from);
    // Rounding down and adding one copy means the block part always exceeds the requested size:
    // for 250 bytes and a block of 100, three copies give 300.
    return whole.left(from) + configs.repeated(int(bytes / configs.size()) + 1) + whole.mid(to);
}

TEST_F(ReaderMemoryBound, AFileJustBelowTheCapLoadsWithinTenTimesItsSize)
{
    const QByteArray whole = bytesOf(fixture("UnitConfig.xml"));
    // Must be computed as in manyConfigs, since the expected number of configurations is derived
    // from it.
    const int configsSize = whole.lastIndexOf("</Config>") + 9 - whole.indexOf("<Config ");
    // Stays 1 MiB below the cap to leave room for the extra copy and for the text around the
    // configurations; the check below fails if that is not enough.
    const qint64 target = KUVMgr::maxSettingsFileSize - (qint64(1) << 20);
    const QByteArray bytes = manyConfigs(target);
    ASSERT_LE(bytes.size(), KUVMgr::maxSettingsFileSize);
    // The fixture holds five configurations; each copy of them adds five more.
    const int expected = 5 * (int(target / configsSize) + 1);
    const QString file = path(QStringLiteral("large.xml"));
    writeBytes(file, bytes);
    const ktest::KChildRun run = ktest::runInChild([&] {
        QString reason;
        const bool read = KUVMgr::parseUnitConfigXMLFile(file, false, &reason);
        const QList<KConfig *> &configs = *KUVMgr::curUseUnitConfigContainer();
        const KConfig *last = configs.isEmpty() ? nullptr : configs.last();
        return QByteArray(read ? "read " : "refused ") + reason.toUtf8() + QByteArray::number(configs.size()) + " " +
               (last ? last->getDescription().toUtf8() + " " + QByteArray::number(last->measureCount()) : QByteArray());
    });
    ASSERT_TRUE(run.finished);
    // The reason is empty after a successful read, so the count follows "read " directly. The last
    // configuration with its ten measures shows that the file was read to its end.
    EXPECT_EQ(run.result, "read " + QByteArray::number(expected) + " India Metric System 10");
    EXPECT_LT(run.peakGrowthBytes, 10 * qint64(bytes.size())) << run.peakGrowthBytes / 1048576 << " MB";
}

TEST_F(ReaderMemoryBound, AFileAboveTheCapIsRefusedBeforeItIsRead)
{
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(copyOf("UnitConfig.xml"), false));
    const QString model = dumpModel();
    const QString file = path(QStringLiteral("large.xml"));
    // The helper goes beyond the size it is given, so the file is certain to be over the limit.
    writeBytes(file, manyConfigs(KUVMgr::maxSettingsFileSize + 1));
    const ktest::KChildRun run = ktest::runInChild([&] {
        QString reason;
        const bool read = KUVMgr::parseUnitConfigXMLFile(file, false, &reason);
        return QByteArray(read ? "read" : "refused") + " " + reason.toUtf8() + " " +
               QByteArray(dumpModel() == model ? "kept" : "changed");
    });
    ASSERT_TRUE(run.finished);
    EXPECT_TRUE(run.result.startsWith("refused ")) << run.result.constData();
    EXPECT_TRUE(run.result.contains("is too large")) << run.result.constData();
    EXPECT_TRUE(run.result.endsWith(" kept")) << run.result.constData();
    // The limit is a fixed 4 MiB and no multiple of the file size as in the test above, because
    // the contents must not be loaded. The model text built in the child for the comparison has to
    // fit in it too.
    EXPECT_LT(run.peakGrowthBytes, qint64(4) << 20);
}

} // namespace kuvsettings_test
