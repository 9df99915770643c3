#pragma once
// The unit configuration dialog: how one measure of the current unit system is shown (unit,
// rounding and its increment, symbol, six display switches). Internal to the library; the
// manage-units dialog runs it modally.
#include "uiextends/korvanframe.h"

#include <QString>

class QLabel;
class KorvanCheckBox;
class KorvanComboBox;
class KorvanLineEdit;

namespace KUV {

class KMeasure;

class KUVUnitConfigDlg : public KorvanFrame {
    Q_OBJECT
public:
    KUVUnitConfigDlg(int unitSystemIndex, int classifyCode, QString title, QWidget *parent = nullptr);
    ~KUVUnitConfigDlg() override;

    // The increment check OK applies: up to fifteen digits, a ".", up to twelve decimals, one
    // leading "+"; the text is read with the current digit format's separators. An increment
    // that reads as zero is refused too: the parsers divide by it.
    static bool isValidIncrement(const QString &text);
    bool incrementValid() const;

public Q_SLOTS:
    void done(int rsltCode) override;
    void unitChanged(int index);
    void roundingChanged(int index);
    void unitSystemChanged(int index);
    void refreshUnitsChkData();
    void refreshRoundingchkData(int index = -1);
    void refreshUnitSystemchkData(int AUnitIndex);
    void refreshCheckBoxState();

private:
    void createWidgets();
    void loadData();

public:
    int m_unitSystemIndex;
    int m_classifyCode;
    KorvanCheckBox *m_useProjectSettingChk = nullptr;
    QLabel *m_unitsLabel = nullptr;
    KorvanComboBox *m_unitsCmb = nullptr;
    QLabel *m_roundingLabel = nullptr;
    KorvanComboBox *m_roundingCmb = nullptr;
    QLabel *m_incrementLabel = nullptr;
    KorvanLineEdit *m_incrementEdit = nullptr;
    QLabel *m_unitSymbolLabel = nullptr;
    KorvanComboBox *m_unitSymbolCmb = nullptr;
    KorvanCheckBox *m_suppressTrail0Chk = nullptr;
    KorvanCheckBox *m_suppress0FeetChk = nullptr;
    KorvanCheckBox *m_showPlusChk = nullptr;
    KorvanCheckBox *m_useDigitGroupChk = nullptr;
    KorvanCheckBox *m_suppressSpaceChk = nullptr;
    KMeasure *m_measure = nullptr;
};

} // namespace KUV
