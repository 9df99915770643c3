// The unit configuration dialog on the real widgets: filling from the measure, another unit,
// OK in place, Cancel, and the increment it refuses.
#include "../kuvdialogfixture.h"
#include "kuvdigitgroup.h"
#include "kuvfuncmgr.h"
#include "uiextends/korvanbasicwidgets.h"

#include <QTest>

namespace kuvunitconfigdlg_test {

using namespace KUV;

// The tests act on the dialog's own widgets and then read the model, so what the dialog shows and
// what it has written are checked separately. Dialogs are closed with done() and no event loop is
// run, so a test can go on at once with the result.
class KuvUnitConfigDialog : public kuvdialogfixture::DialogSettings {
protected:
    void SetUp() override
    {
        // The order matters: the base fixture is set up first, then the settings are loaded, and
        // only then does the manager have a measure to hand out. A failed ASSERT here keeps the
        // test body from running on a null measure.
        DialogSettings::SetUp();
        load();
        // Length (Basic Information) of the Standard Metric system: feet-inch first, millimetres second.
        measure = KUVMgr::curConfigMeasure(0);
        ASSERT_NE(measure, nullptr);
        ASSERT_EQ(measure->getCurUnitIndex(), 0);
    }

    static QStringList items(const QComboBox *box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }

    // Writes two digits per check box, enabled then checked: a box that is enabled but not ticked
    // gives "10 ". The order of the boxes must stay the same as the order of the settings in
    // switches(), because the tests compare the two strings whole.
    static QString boxes(const KUVUnitConfigDlg &dlg)
    {
        QString out;
        for (const KorvanCheckBox *b : {dlg.m_useProjectSettingChk, dlg.m_suppressTrail0Chk, dlg.m_suppress0FeetChk,
                                        dlg.m_showPlusChk, dlg.m_useDigitGroupChk, dlg.m_suppressSpaceChk})
            out += QStringLiteral("%1%2 ").arg(b->isEnabled()).arg(b->isChecked());
        return out;
    }

    // The model's side of boxes(), in the same format and order. A switch added to one of the two
    // must be added to the other at the same place.
    static QString switches(const KUnit *u)
    {
        QString out;
        for (const KCheckBoxSetting *s : {u->getUseProjectSetting(), u->getSuppressTrail0(), u->getSuppress0Feet(),
                                          u->getShowPlusForPosValue(), u->getUseDigitGroup(), u->getSuppressSpace()})
            out += QStringLiteral("%1%2 ").arg(s->enable).arg(s->checked);
        return out;
    }

    // Borrowed from the loaded configuration, so the tests read and change it but do not delete
    // it.
    KMeasure *measure = nullptr;
};

TEST_F(KuvUnitConfigDialog, FillsFromTheMeasureAndRefillsForAnotherUnit)
{
    KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length (Basic Information)"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Length (Basic Information) Format"));
    // The list follows the order of the units in the measure, so a row in the box can be used as a
    // unit index in the model.
    EXPECT_EQ(items(dlg.m_unitsCmb), QStringList({QStringLiteral("Feet and fractional inches"), QStringLiteral("Millimeters")}));
    EXPECT_EQ(dlg.m_unitsCmb->currentIndex(), 0);
    EXPECT_EQ(dlg.m_roundingCmb->currentIndex(), 0);
    EXPECT_TRUE(dlg.m_incrementEdit->isReadOnly());
    EXPECT_EQ(dlg.m_incrementEdit->text(), QStringLiteral("0.0625"));
    // "None" comes first, ahead of the unit's real symbols, so symbol index 0 means that no symbol
    // is shown.
    EXPECT_EQ(items(dlg.m_unitSymbolCmb), QStringList({QStringLiteral("None"), QStringLiteral("'")}));
    EXPECT_EQ(dlg.m_unitSymbolCmb->currentIndex(), 0);
    EXPECT_EQ(boxes(dlg), switches(measure->getUnit(0)));

    // Choosing a row signals the dialog, which refills rounding, increment, symbols and boxes from
    // the other unit. The model's current unit stays at 0 meanwhile, as the end of the test shows.
    dlg.m_unitsCmb->setCurrentIndex(1);
    const KUnit *mm = measure->getUnit(1);
    EXPECT_EQ(items(dlg.m_roundingCmb), mm->getRoundDescriptionArray());
    EXPECT_EQ(dlg.m_roundingCmb->currentIndex(), mm->getCurRoundIndex());
    EXPECT_FALSE(dlg.m_incrementEdit->isReadOnly());
    EXPECT_EQ(items(dlg.m_unitSymbolCmb), QStringList({QStringLiteral("None"), QStringLiteral("mm")}));
    EXPECT_EQ(dlg.m_unitSymbolCmb->currentIndex(), mm->getCurUnitSymbolIndex());
    EXPECT_EQ(boxes(dlg), switches(mm));
    // Guards the comparison above: if both units had the same switches, boxes that were never
    // refilled would pass as well.
    ASSERT_NE(switches(mm), switches(measure->getUnit(0)));

    // Back on a read-only rounding option the edit shows that option's increment again.
    dlg.m_roundingCmb->setCurrentIndex(0);
    EXPECT_TRUE(dlg.m_incrementEdit->isReadOnly());
    EXPECT_EQ(dlg.m_incrementEdit->text(), QStringLiteral("0.0625"));
    // Nothing but the symbol choice reached the model.
    EXPECT_EQ(measure->getCurUnitIndex(), 0);
    // The dialog now stands on rounding 0, but the unit still holds 1, since a rounding choice is
    // written only on OK.
    EXPECT_EQ(mm->getCurRoundIndex(), 1);
}

TEST_F(KuvUnitConfigDialog, OkChangesTheModelInPlaceCancelOnlyKeepsTheSymbol)
{
    // A snapshot of the settings to compare with after Cancel. The first dialog leaves the symbol
    // alone, because a symbol choice would survive Cancel and change the snapshot.
    const QString unchanged = heldState();
    {
        KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
        dlg.m_unitsCmb->setCurrentIndex(1);
        dlg.m_incrementEdit->setText(QStringLiteral("0.5"));
        dlg.m_suppressTrail0Chk->setChecked(false);
        dlg.done(QDialog::Rejected);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(heldState(), unchanged);

    {
        KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
        // The symbol goes into the unit as soon as it is chosen, so index 1 is still there after
        // the rejection.
        dlg.m_unitSymbolCmb->setCurrentIndex(1);
        dlg.done(QDialog::Rejected);
    }
    EXPECT_EQ(measure->getUnit(0)->getCurUnitSymbolIndex(), 1);

    KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
    dlg.show();
    dlg.m_unitsCmb->setCurrentIndex(1);
    dlg.m_incrementEdit->clear();
    // Sends real key events, so the text passes through the edit's own input handling, which
    // setText would partly bypass. The edit is cleared first so that "0.5" is the whole text.
    QTest::keyClicks(dlg.m_incrementEdit, QStringLiteral("0.5"));
    ASSERT_TRUE(dlg.m_suppressTrail0Chk->isEnabled());
    const bool trail0 = dlg.m_suppressTrail0Chk->isChecked();
    // Flips whatever state the settings hold, so OK has a real change to carry over in either
    // case.
    dlg.m_suppressTrail0Chk->setChecked(!trail0);
    dlg.m_unitSymbolCmb->setCurrentIndex(0);
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(prompts.isEmpty()) << prompts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // Fetched only after OK, because accepting is what moves the measure from unit 0 to unit 1.
    const KUnit *mm = measure->getCurUnit();
    EXPECT_EQ(measure->getCurUnitIndex(), 1);
    EXPECT_EQ(mm->getCurUnitSymbolIndex(), 0);
    EXPECT_EQ(mm->getSuppressTrail0()->checked, !trail0);
    EXPECT_DOUBLE_EQ(mm->getDrecision(), 0.5);
    // The option "0.01" shows no increment: its own stays as it was.
    EXPECT_EQ(mm->getCurRound()->increment, QString());
    // OK also has to renew the example text, so it is compared with a conversion made now, under
    // the new unit, increment and symbol.
    EXPECT_EQ(measure->getExampleDisplayValue(),
              getKUVFuncMgr()->storeToDisplay(0, measure->getExampleValue().toDouble(), -1, false, false, false, false, false));
}

TEST_F(KuvUnitConfigDialog, ReadOnlyIncrementIsNeverCheckedAndGoesBackOnOk)
{
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    {
        KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
        ASSERT_TRUE(dlg.m_incrementEdit->isReadOnly());
        // The decimal comma belongs to the display only: the edit shows "0,0625", while the model
        // keeps "0.0625" with a point after OK.
        EXPECT_EQ(dlg.m_incrementEdit->text(), QStringLiteral("0,0625"));
        dlg.done(QDialog::Accepted);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(measure->getUnit(0)->getRound(0)->increment, QStringLiteral("0.0625"));
        EXPECT_DOUBLE_EQ(measure->getUnit(0)->getDrecision(), 0.0625);
    }
    KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
    // setText writes into a read-only edit too. A zero would be refused in an editable edit, but
    // here OK passes without a prompt because a read-only increment is not checked.
    dlg.m_incrementEdit->setText(QStringLiteral("-0"));
    dlg.done(QDialog::Accepted);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(prompts.isEmpty());
}

TEST_F(KuvUnitConfigDialog, RefusedIncrementPromptsAndKeepsTheDialogOpen)
{
    const QString unchanged = heldState();
    KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
    dlg.show();
    dlg.m_unitsCmb->setCurrentIndex(1);
    ASSERT_FALSE(dlg.m_incrementEdit->isReadOnly());
    // Zero, a zero fraction, a negative number, a blank inside the digits, sixteen digits and a
    // number with a unit behind it are all refused.
    const QString refused[] = {QStringLiteral("0"), QStringLiteral("0/16"), QStringLiteral("-5"),
                               QStringLiteral("1 000"), QString(16, QLatin1Char('9')), QStringLiteral("5 mm")};
    for (const QString &text : refused) {
        // Emptied for each text, so the single prompt counted below belongs to this text. The same
        // dialog is used throughout and must stay usable after each refusal.
        prompts.clear();
        dlg.m_incrementEdit->setText(text);
        dlg.done(QDialog::Accepted);
        ASSERT_EQ(prompts.size(), 1) << text.toStdString();
        EXPECT_EQ(prompts.at(0), QStringLiteral("Invalid input, please input again."));
        EXPECT_TRUE(dlg.isVisible()) << text.toStdString();
        EXPECT_NE(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(heldState(), unchanged);

    // A decimal comma reads through the digit format.
    KUVMgr::setCurDigitFormat(QStringLiteral(","), QStringLiteral("."));
    // The prompt of the last refused text is still in the list and would fail the check for an
    // empty one.
    prompts.clear();
    dlg.m_incrementEdit->setText(QStringLiteral("0,5"));
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(measure->getCurUnit()->getDrecision(), 0.5);
}

TEST_F(KuvUnitConfigDialog, UnitWithoutSymbolsDisablesTheList)
{
    KUnit *feet = measure->getUnit(0);
    // The container holds bare pointers: the symbols are deleted first and the list is cleared at
    // once, before the dialog reads it.
    qDeleteAll(*feet->unitSymbolContainer());
    feet->unitSymbolContainer()->clear();
    KUVUnitConfigDlg dlg(2, 0, QStringLiteral("Length"));
    EXPECT_FALSE(dlg.m_unitSymbolCmb->isEnabled());
    EXPECT_EQ(dlg.m_unitSymbolCmb->count(), 0);
    dlg.done(QDialog::Accepted);
    // An empty combo box has the current index -1, and OK leaves that same value in the unit.
    EXPECT_EQ(feet->getCurUnitSymbolIndex(), -1);

    // A classify code the configuration lacks leaves an empty dialog that OK cannot apply.
    KUVUnitConfigDlg missing(2, 99, QStringLiteral("Nothing"));
    EXPECT_EQ(missing.m_unitsCmb->count(), 0);
    missing.done(QDialog::Accepted);
    EXPECT_NE(missing.result(), QDialog::Accepted);
}

} // namespace kuvunitconfigdlg_test
