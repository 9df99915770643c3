#pragma once
// The conversion interface of the library: stored values of a measure (named by its classify
// code) to display texts under the current unit settings and back. Conversions report no errors
// of their own: a missing parser or a text they cannot read gives "", 0 or false.
#include "kuvexport.h"
#include <QString>

namespace KUV {

class KUVMgr;
class KCommonUnitCommand;

class KUV_EXPORT KUVFuncMgr {
public:
    KUVFuncMgr();
    KUVFuncMgr(const KUVFuncMgr &);
    KUVFuncMgr &operator=(const KUVFuncMgr &);
    virtual ~KUVFuncMgr();

    QString storeToDisplay(int classifyCode, double value, int storeCode, bool appendDefaultSymbol, bool noSymbol,
                           bool noDigitGroup, bool fullPrecision, bool noPlus);
    QString storeToDisplay(bool &ownSymbol, int classifyCode, double value, int storeCode, bool appendDefaultSymbol,
                           bool noSymbol, bool noDigitGroup, bool fullPrecision, bool noPlus);
    double displayToStore(int classifyCode, QString text, int storeCode);
    bool checkDisplay(int classifyCode, QString text);
    QString getUnitSymbol(int classifyCode, bool emptyForCode11);
    QString exprToStore(int classifyCode, QString expression, int unused, bool keepImperialTexts);
    double decimalValueToStore(int classifyCode, double value, int storeCode);
    int getCurUnitIndexOfCurConfigOfMeasure(int classifyCode);
    bool isANum(int classifyCode, QString text, bool rejectFractionForms);

    // Parses path unless it is the one loaded last (an empty path always parses); always true.
    static bool parseUnitConfigXMLFile(QString path, bool digitFormatOverride);

    // Digits, minus, digits, slash, digits (or one of the two halves), spaces around the signs.
    static bool isExpr(QString text);

private:
    QString removeUnitSymbol(int classifyCode, QString text);
    // The command of a classify code, kept until the settings change.
    KCommonUnitCommand *command(int classifyCode);
    QString formatted(bool *ownSymbol, int classifyCode, double value, int storeCode, bool appendDefaultSymbol,
                      bool noSymbol, bool noDigitGroup, bool fullPrecision, bool noPlus);
};

} // namespace KUV

// The manager object and the conversion manager, each created once per process.
extern "C" {
KUV_EXPORT KUV::KUVMgr *getKUVMgr();
KUV_EXPORT KUV::KUVFuncMgr *getKUVFuncMgr();
}
