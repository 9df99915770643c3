// "Manage Units" under QTest on the real dialog: unit systems, separators, groupings, the unit
// cells, OK and Cancel against the settings files, and the failures it reports.
#include "../kuvdialogfixture.h"
#include "kuvdigitgroup.h"
#include "kuvparsers.h"
#include "kuvunitsmgrdlg.h"
#include "kvntableview/korvantableview.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "uiextends/korvanbasicwidgets.h"

#include <QDirIterator>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>

namespace kuvmanageunits_test {

using namespace KUV;
using kuvdialogfixture::xpath;

// Gives the tests their grip on a real dialog: buttons by name, unit cells by row. Both the dialog
// and the tests work on the settings that KUVMgr holds statically, so a test prepares a settings
// file and the held state first and then builds the dialog on it. The dialog takes the path as a
// non-const QString reference, which is why the path is kept in a named variable instead of being
// passed as a temporary.
class KuvManageUnitsDialog : public kuvdialogfixture::DialogSettings {
protected:
    // Finds a button by its object name, the given name plus "Btn": "OK" looks for "OKBtn". Gives
    // null when there is no such child, so callers check it before use.
    QPushButton *button(KUVUnitsMgrDlg &dlg, const char *name)
    {
        return dlg.findChild<QPushButton *>(QLatin1String(name) + QStringLiteral("Btn"));
    }

    void click(KUVUnitsMgrDlg &dlg, const char *name)
    {
        QPushButton *b = button(dlg, name);
        // ASSERT macros return from the enclosing function, so this helper has to be void. They
        // leave only the helper: the calling test goes on after a failure here.
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // Opens the unit cell of a row and presses its ellipsis button, as the user does.
    void pressEllipsis(KUVUnitsMgrDlg &dlg, int row)
    {
        // Column 1 holds the unit text and is the column whose editor has the ellipsis button.
        const QModelIndex cell = dlg.m_model->index(row, 1);
        // Every edit trigger is on: making the cell current opens its editor already.
        dlg.m_tableView->setCurrentIndex(cell);
        // An item view parents its cell editors to the viewport, so the open editor is found
        // there. If making the cell current opened none, edit() asks for it explicitly and the
        // search is repeated.
        auto *editor = dlg.m_tableView->viewport()->findChild<KVNAbstractButtonEdit *>();
        if (!editor) {
            dlg.m_tableView->edit(cell);
            editor = dlg.m_tableView->viewport()->findChild<KVNAbstractButtonEdit *>();
        }
        ASSERT_NE(editor, nullptr);
        // Callers set configAnswer before this click and expect the configuration dialog to have
        // been answered when the click returns; they check configRuns and the new cell text
        // straight afterwards.
        QTest::mouseClick(editor->ellipsisButton(), Qt::LeftButton);
    }

    // Reads the text from the model, not from the line edits in m_rowEdits. Tests compare the two
    // to see that both views of a row agree.
    static QString cell(KUVUnitsMgrDlg &dlg, int row)
    {
        return dlg.m_model->data(dlg.m_model->index(row, 1)).toString();
    }
};

TEST_F(KuvManageUnitsDialog, UnitSystemChoosesItsDigitGrouping)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    ASSERT_EQ(dlg.m_unitSystemCmb->count(), 5);
    ASSERT_EQ(dlg.m_digitGroupCmb->count(), 3);
    // Each pair is a unit system and the grouping it must select. A combo box signals only a real
    // change of index, so neighbouring pairs name different systems. System 4 comes twice, with
    // grouping 0 between, to show that its grouping 2 is selected again on return.
    for (const auto &c : {QPair<int, int>{4, 2}, {1, 0}, {4, 2}, {0, 0}, {3, 0}}) {
        dlg.m_unitSystemCmb->setCurrentIndex(c.first);
        EXPECT_EQ(KUVMgr::getCurConfigIndex(), c.first);
        EXPECT_EQ(dlg.m_digitGroupCmb->currentIndex(), c.second) << c.first;
        EXPECT_EQ(KUVMgr::getCurDigitGroupIndex(), c.second) << c.first;
    }
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Manage Units"));
    EXPECT_EQ(KUVUnitSMgrModel::measureName(2), QStringLiteral("Elevation/Segment"));
    // The object name ends in 3 for row 2, the same number that the configuration dialog of this
    // row reports as its classify code.
    EXPECT_EQ(dlg.m_rowEdits->value(2)->objectName(), QStringLiteral("BtnClassifyCode_3"));
}

TEST_F(KuvManageUnitsDialog, SeparatorsStayComplementaryAndRefillTheGroupings)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    ASSERT_EQ(dlg.m_deciSeparatorCmb->currentText(), QStringLiteral("."));
    // Index 1 is the decimal comma. The thousands separator must then become ".", since the two
    // may not be the same character.
    dlg.m_deciSeparatorCmb->setCurrentIndex(1);
    EXPECT_EQ(dlg.m_thouSeparatorCmb->currentText(), QStringLiteral("."));
    ASSERT_NE(KUVMgr::curUseDigitFormat(), nullptr);
    EXPECT_EQ(KUVMgr::curUseDigitFormat()->decimalFormat, QStringLiteral(","));
    // The "," format of the fixture has one grouping.
    EXPECT_EQ(dlg.m_digitGroupCmb->count(), 1);
    // FormatData follows the digit format in use, so the change reaches free functions as well as
    // the dialog: "1.5" comes out as "1,5".
    EXPECT_EQ(FormatData(QStringLiteral("1.5")), QStringLiteral("1,5"));
    EXPECT_TRUE(cell(dlg, 3).contains(QLatin1Char(','))) << cell(dlg, 3).toStdString();

    // The same rule from the other side: choosing the thousands entry at index 0 pushes the
    // decimal separator back to ".", and the grouping list goes from one entry to three again.
    dlg.m_thouSeparatorCmb->setCurrentIndex(0);
    EXPECT_EQ(dlg.m_deciSeparatorCmb->currentText(), QStringLiteral("."));
    EXPECT_EQ(KUVMgr::curUseDigitFormat()->decimalFormat, QStringLiteral("."));
    EXPECT_EQ(dlg.m_digitGroupCmb->count(), 3);
}

TEST_F(KuvManageUnitsDialog, DefaultRestoresMeasuresAndKeepsSeparatorsAndGrouping)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    dlg.m_digitGroupCmb->setCurrentIndex(1);
    // Measure numbers are not row numbers: measure 1 is shown in row 3, which is why the cell
    // checks below use 3.
    KMeasure *area = KUVMgr::curConfigMeasure(1);
    ASSERT_NE(area, nullptr);
    // The area unit has to start away from its default, or the check after the click would pass
    // even if Default did nothing.
    ASSERT_NE(area->getCurUnitIndex(), area->getDefUnitIndex());
    click(dlg, "Default");
    EXPECT_EQ(area->getCurUnitIndex(), area->getDefUnitIndex());
    EXPECT_EQ(cell(dlg, 3), area->getExampleDisplayValue() + unitSymbolSuffix(area->getCurUnit()));
    EXPECT_EQ(dlg.m_rowEdits->value(3)->text(), cell(dlg, 3));
    EXPECT_EQ(KUVMgr::getCurDigitGroupIndex(), 1);
    EXPECT_EQ(dlg.m_digitGroupCmb->currentIndex(), 1);
    EXPECT_EQ(KUVMgr::curUseDigitFormat()->decimalFormat, QStringLiteral("."));
}

TEST_F(KuvManageUnitsDialog, CancelGivesBackTheFileState)
{
    QString file = load();
    // Taken before the dialog exists, as the state that Cancel has to bring back.
    const QString original = heldState();
    {
        KUVUnitsMgrDlg dlg(file);
        dlg.show();
        configAnswer = [](KUVUnitConfigDlg *config) {
            // Picks a unit other than the current one: from 0 it goes to 1, from anything else to
            // 0.
            config->m_unitsCmb->setCurrentIndex(config->m_unitsCmb->currentIndex() == 0 ? 1 : 0);
            config->done(QDialog::Accepted);
        };
        pressEllipsis(dlg, 0);
        EXPECT_EQ(configRuns, 1);
        dlg.m_unitSystemCmb->setCurrentIndex(4);
        dlg.m_digitGroupCmb->setCurrentIndex(1);
        dlg.m_deciSeparatorCmb->setCurrentIndex(1);
        // Proves that the edits really reached the manager; without a difference here the
        // comparison after Cancel would show nothing.
        ASSERT_NE(heldState(), original);
        click(dlg, "Cancel");
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(heldState(), original);
    // The held state matching is not enough: the manager is emptied and the file parsed again to
    // show that the file on disk still carries the original values too.
    resetManager();
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(file, false));
    EXPECT_EQ(heldState(), original);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('\n')).toStdString();
}

TEST_F(KuvManageUnitsDialog, OkWritesBothFilesWithTheChosenValues)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    dlg.m_unitSystemCmb->setCurrentIndex(4);
    dlg.m_deciSeparatorCmb->setCurrentIndex(1);
    // Length (Basic Information) of the India system: the second unit and its second symbol.
    configAnswer = [](KUVUnitConfigDlg *config) {
        config->m_unitsCmb->setCurrentIndex(1);
        config->m_unitSymbolCmb->setCurrentIndex(0);
        config->done(QDialog::Accepted);
    };
    pressEllipsis(dlg, 0);
    ASSERT_EQ(configRuns, 1);
    EXPECT_EQ(cell(dlg, 0), KUVMgr::curConfigMeasure(0)->getExampleDisplayValue() + unitSymbolSuffix(KUVMgr::curConfigMeasure(0)->getCurUnit()));
    click(dlg, "OK");
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());

    // OK has to write the same choices to the file the dialog was opened on and to the system unit
    // file, so both go through the same checks.
    for (const QString &written : {file, sysUnitFile()}) {
        SCOPED_TRACE(written.toStdString());
        // Checked first, so that a broken file fails here and not as a puzzling empty XPath
        // result.
        ASSERT_TRUE(kuvdialogfixture::wellFormed(written));
        EXPECT_EQ(xpath(written, QStringLiteral("string(/Unit/TemplateConfig/@CurConfigIndex)")), QStringLiteral("4"));
        EXPECT_EQ(xpath(written, QStringLiteral("string(/Unit/DigitFormatStyle/@CurDigitFormatStyleIndex)")),
                  QStringLiteral("1"));
        // XPath positions count from 1 while the stored indexes count from 0: unit system 4 is
        // Config[5], and unit index 1 is Unit[2] in the next query.
        EXPECT_EQ(xpath(written, QStringLiteral("string(/Unit/TemplateConfig/Config[5]/Measurement[@ClassifyCode='0']"
                                                "/@CurUnitIndex)")),
                  QStringLiteral("1"));
        EXPECT_EQ(xpath(written, QStringLiteral("string(/Unit/TemplateConfig/Config[5]/Measurement[@ClassifyCode='0']"
                                                "/Unit[2]/@CurUnitSymbolIndex)")),
                  QStringLiteral("0"));
    }
    // The reader takes the written file back alike.
    resetManager();
    ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(file, false));
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 4);
    EXPECT_EQ(KUVMgr::curUseDigitFormat()->decimalFormat, QStringLiteral(","));
    EXPECT_EQ(KUVMgr::curConfigMeasure(0)->getCurUnitIndex(), 1);
    EXPECT_EQ(KUVMgr::curConfigMeasure(0)->getCurUnit()->getCurUnitSymbolIndex(), 0);
}

TEST_F(KuvManageUnitsDialog, HelpNeverReacts)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    QPushButton *help = button(dlg, "Help");
    ASSERT_NE(help, nullptr);
    // A disabled button emits no clicked signal, so neither the mouse nor the space key below may
    // open a prompt or close the dialog.
    EXPECT_FALSE(help->isEnabled());
    QTest::mouseClick(help, Qt::LeftButton);
    QTest::keyClick(help, Qt::Key_Space);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(KuvManageUnitsDialog, ElevationCellShowsTheSymbolSuffix)
{
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    KMeasure *elevation = KUVMgr::curConfig()->getMeasure(2, false);
    ASSERT_EQ(elevation->getDescription(), QStringLiteral("Elevation/Segment"));
    struct Case {
        const char *name;
        QString unitDescription;
        QString defaultSymbol;
        int symbolIndex; // 0 is "None"
        QString suffix;
    };
    // The suffix appears only when the symbol is "None", a default symbol exists and the unit is
    // not a fractional-inch one. Millimeters with default "mm" and index 0 gives " [mm]"; index 1,
    // an empty default or feet with fractional inches each give nothing.
    const Case cases[] = {
        {"a real symbol", QStringLiteral("Millimeters"), QStringLiteral("mm"), 1, QString()},
        {"None with a default symbol", QStringLiteral("Millimeters"), QStringLiteral("mm"), 0, QStringLiteral(" [mm]")},
        {"None without a default symbol", QStringLiteral("Millimeters"), QString(), 0, QString()},
        {"a fractional-inch unit", QStringLiteral("Feet and fractional inches"), QStringLiteral("ft"), 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KUnit *unit = elevation->getCurUnit();
        ASSERT_NE(unit, nullptr);
        // Each case sets all three properties on the live unit, so nothing is left over from the
        // case before. The unit is changed behind the dialog's back, so refreshBtnsContent must
        // run before the row's line edit is compared.
        unit->setDescription(c.unitDescription);
        unit->setDefUnitSymbolWhenNone(c.defaultSymbol);
        unit->setCurUnitSymbolIndex(c.symbolIndex);
        dlg.refreshBtnsContent(2);
        EXPECT_EQ(cell(dlg, 2), elevation->getExampleDisplayValue() + c.suffix);
        // Guards the comparison above, which would also hold if the example value were missing on
        // both sides.
        EXPECT_FALSE(elevation->getExampleDisplayValue().isEmpty());
        EXPECT_EQ(dlg.m_rowEdits->value(2)->text(), cell(dlg, 2));
    }
}

TEST_F(KuvManageUnitsDialog, UnwritableSettingsFolderIsReportedAndTheDialogStays)
{
    QString file = load();
    // A plain file stands where a folder is needed, so no folder can be created below it. This
    // makes saving fail even for a user whom permission bits would not stop.
    QFile blocker(path(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    setDataHome(path(QStringLiteral("blocker/data")));
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    dlg.m_unitSystemCmb->setCurrentIndex(1);
    click(dlg, "OK");
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("could not be saved"))) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("SysUnit.xml"))) << prompts.at(0).toStdString();
    EXPECT_TRUE(dlg.isVisible());
    // A failed save must not end the dialog as accepted. The chosen system 1 stays both in the
    // manager and in the combo box, so the user can try again.
    EXPECT_NE(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(KUVMgr::getCurConfigIndex(), 1);
    EXPECT_EQ(dlg.m_unitSystemCmb->currentIndex(), 1);
}

TEST_F(KuvManageUnitsDialog, DamagedFileIsNamedWithLineAndColumn)
{
    QString file = load();
    // Taken while the file is still whole; the file is cut only afterwards, so the manager holds
    // good settings when the dialog meets the damaged file.
    const QString held = heldState();
    const QByteArray whole = kuvdialogfixture::bytesOf(file);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Half of the document leaves its root element unclosed, an error the XML reader can place
        // by line and column. The enclosing block closes the file, so the cut is on disk before
        // the dialog reads it.
        f.write(whole.left(whole.size() / 2));
    }
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_TRUE(prompts.at(0).contains(file)) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("line "))) << prompts.at(0).toStdString();
    EXPECT_TRUE(prompts.at(0).contains(QStringLiteral("column "))) << prompts.at(0).toStdString();
    EXPECT_EQ(dlg.m_unitSystemCmb->count(), 5);
    EXPECT_EQ(heldState(), held);
    // Cancel cannot read the file back either: what is held stays.
    click(dlg, "Cancel");
    // The prompts add up: one from opening the dialog and one from Cancel trying to read the file
    // again.
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_EQ(KUVMgr::curUseUnitConfigContainer()->size(), 5);
    EXPECT_EQ(heldState(), held);
}

TEST_F(KuvManageUnitsDialog, OddSettingsOpenAUsableDialog)
{
    // One odd settings file: a fixture name and the text pairs, old and new, that load() is given
    // to alter it.
    struct Case {
        const char *fixture;
        QList<QPair<QString, QString>> replacements;
    };
    const Case cases[] = {
        // An example value that is no number: the row shows no example.
        {"UnitConfig.xml", {{QStringLiteral("ExampleValue=\"1237.5\""), QStringLiteral("ExampleValue=\"abc\"")}}},
        {"UnitConfig.xml", {{QStringLiteral("CurConfigIndex=\"2\""), QStringLiteral("CurConfigIndex=\"9\"")}}},
        {"UnitConfig.xml", {{QStringLiteral("CurDigitFormatStyleIndex=\"0\""), QStringLiteral("CurDigitFormatStyleIndex=\"7\"")}}},
        {"UnitConfig.xml", {{QStringLiteral("CurUnitIndex=\"1\""), QStringLiteral("CurUnitIndex=\"12\"")},
                            {QStringLiteral("CurUnitSymbolIndex=\"1\""), QStringLiteral("CurUnitSymbolIndex=\"-4\"")}}},
        {"UnitWithoutFormat.xml", {}},
        {"NoCurConfigIndex.xml", {}},
        {"Empty.xml", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        // KUVMgr's state outlives a dialog, so without the reset a case could run on the settings
        // of the one before, and the files that lack a part would not be tested as such.
        resetManager();
        QString file = load(QLatin1String(c.fixture), c.replacements);
        KUVUnitsMgrDlg dlg(file);
        dlg.show();
        for (int r = 0; r < 10; ++r)
            EXPECT_EQ(dlg.m_rowEdits->value(r)->text(), cell(dlg, r));
        // Accepts the configuration dialog unchanged. From here the loop only walks through the
        // main actions; a case passes if they all run through, with no particular values expected.
        configAnswer = [](KUVUnitConfigDlg *config) { config->done(QDialog::Accepted); };
        pressEllipsis(dlg, 3);
        dlg.m_unitSystemCmb->setCurrentIndex(0);
        dlg.m_deciSeparatorCmb->setCurrentIndex(1);
        click(dlg, "Default");
        click(dlg, "Cancel");
    }
    resetManager();
    QString file = load(QStringLiteral("UnitConfig.xml"),
                        {{QStringLiteral("ExampleValue=\"1237.5\""), QStringLiteral("ExampleValue=\"abc\"")}});
    KUVUnitsMgrDlg dlg(file);
    // With "abc" as the example there is no number to show, so the cell is the suffix alone. Row 4
    // is a different measure and must still show text. The model answers without the dialog being
    // shown.
    EXPECT_EQ(cell(dlg, 3), unitSymbolSuffix(KUVMgr::curConfigMeasure(1)->getCurUnit()));
    EXPECT_FALSE(cell(dlg, 4).isEmpty());
}

// With KMX_SHOT_DIR set, both dialogs are saved as the Blue theme draws them.
TEST_F(KuvManageUnitsDialog, ElevationRowOpensItsFormatDialog)
{
    // Screenshots are optional: with the variable unset the folder is empty, both grabs are
    // skipped and the checks run all the same.
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    QString file = load();
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    dlg.refreshBtnsContent(-1);
    if (!folder.isEmpty())
        dlg.grab().save(QDir(folder).filePath(QStringLiteral("kuv-manage-units.png")));
    QString title;
    int classifyCode = -1;
    // Captures this test's locals by reference, so it may run only while the test is active, as it
    // does inside pressEllipsis. The values are copied out here for checking after the dialog has
    // been ended.
    configAnswer = [&](KUVUnitConfigDlg *config) {
        title = config->windowTitle();
        classifyCode = config->m_classifyCode;
        config->show();
        if (!folder.isEmpty())
            config->grab().save(QDir(folder).filePath(QStringLiteral("kuv-unit-config.png")));
        config->done(QDialog::Rejected);
    };
    pressEllipsis(dlg, 2);
    EXPECT_EQ(configRuns, 1);
    EXPECT_EQ(title, QStringLiteral("Elevation/Segment Format"));
    EXPECT_EQ(classifyCode, 3);
}

// The warnings logged while it lives.
class WarningLog {
public:
    // Installing returns the handler in force before, which is kept for the destructor to put
    // back. The list is shared by all instances and emptied here, so a second log opened within
    // the first would wipe its lines.
    WarningLog() : m_previous(qInstallMessageHandler(&WarningLog::handle)) { lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(m_previous); }
    // Static because a Qt message handler is a plain function pointer and has no instance to write
    // to.
    static QStringList &lines()
    {
        static QStringList logged;
        return logged;
    }

private:
    // Messages of other types are dropped while this handler is installed; none are passed on to
    // the previous one.
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler m_previous;
};

// Adds nothing to its base; the separate name makes these tests a suite of their own, which can be
// picked with a gtest filter.
class KuvShippedSettings : public KuvManageUnitsDialog {};

// Every settings file beside the programs names parsers that exist: in every unit system each
// measure's example shows its unit, never a bare number, and the dialog names no parser.
TEST_F(KuvShippedSettings, EveryShippedFileNamesRegisteredParsersAndShowsUnits)
{
    QStringList files;
    QDirIterator found(QStringLiteral(KUV_PROGRAM_DIR), {QStringLiteral("UnitConfig.xml"), QStringLiteral("SysUnit.xml")},
                       QDir::Files, QDirIterator::Subdirectories);
    while (found.hasNext()) {
        const QString file = found.next();
        // Test fixtures may name unknown parsers on purpose, so they are left out. The word is
        // looked for in the whole path, not just the file name.
        if (!file.contains(QLatin1String("fixtures")))
            files << file;
    }
    // Without this an empty search would let the test pass having checked no file.
    ASSERT_FALSE(files.isEmpty());
    // Matches text made only of digits, signs, separators and spaces: "1,237.5" matches, "1,237.5
    // mm" does not. The empty text matches as well.
    const QRegularExpression bareNumber(QStringLiteral("^[-+0-9.,\\s]*$"));
    for (const QString &shipped : files) {
        SCOPED_TRACE(qPrintable(shipped));
        // A copy: OK in the dialog would write the file it was opened on.
        QString file = path(QStringLiteral("UnitConfig.xml"));
        // QFile::copy refuses to overwrite, so the copy left by the previous round has to go
        // first. In the first round there is nothing to remove, so the result is not checked.
        QFile::remove(file);
        ASSERT_TRUE(QFile::copy(shipped, file));
        ASSERT_TRUE(KUVMgr::parseUnitConfigXMLFile(file, false));
        EXPECT_EQ(unknownUnitParserNames(), QStringList());
        WarningLog log;
        KUVUnitsMgrDlg dlg(file);
        // A child of a hidden window always reports itself as not visible, so the label check
        // below means something only once the dialog is shown.
        dlg.show();
        EXPECT_FALSE(dlg.findChild<QLabel *>(QStringLiteral("unknownParsersLabel"))->isVisible());
        ASSERT_EQ(dlg.m_unitSystemCmb->count(), 5);
        for (int system = 0; system < dlg.m_unitSystemCmb->count(); ++system) {
            dlg.m_unitSystemCmb->setCurrentIndex(system);
            for (int row = 0; row < dlg.m_model->rowCount(); ++row) {
                const QString text = cell(dlg, row);
                EXPECT_FALSE(text.isEmpty()) << system << " " << row;
                EXPECT_FALSE(bareNumber.match(text).hasMatch()) << system << " " << row << " " << qPrintable(text);
            }
        }
        dlg.reject();
    }
}

TEST_F(KuvShippedSettings, UnknownParsersAreNamedInTheDialogAndInOneLogLine)
{
    // The fixture names its parsers with the namespace, which the registry does not hold.
    QString file = load();
    // The comparison is exact and ordered: both names, once each, in this order. The label text
    // below joins them the same way with a comma and a space.
    EXPECT_EQ(unknownUnitParserNames(),
              QStringList({QStringLiteral("KUV::KFeetFractionalInchParser"), QStringLiteral("KUV::KMetricParser")}));
    // Has to exist before the dialog, so that a warning logged while the dialog is being built is
    // caught.
    WarningLog log;
    KUVUnitsMgrDlg dlg(file);
    dlg.show();
    auto *label = dlg.findChild<QLabel *>(QStringLiteral("unknownParsersLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_TRUE(label->text().contains(QStringLiteral("KUV::KFeetFractionalInchParser, KUV::KMetricParser")))
        << qPrintable(label->text());
    // Filtering by the phrase keeps unrelated Qt warnings out of the count. Two unknown parsers
    // must still give a single line, which begins with the file path in native separators.
    const QStringList said = WarningLog::lines().filter(QStringLiteral("parsers that do not exist"));
    ASSERT_EQ(said.size(), 1) << qPrintable(WarningLog::lines().join(QLatin1Char('\n')));
    EXPECT_TRUE(said.first().startsWith(QDir::toNativeSeparators(file))) << qPrintable(said.first());
    EXPECT_FALSE(said.first().contains(QLatin1Char('\n')));
    dlg.reject();
}

} // namespace kuvmanageunits_test
