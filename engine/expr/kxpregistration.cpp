/*
 * Keeps a fixed, ordered table of the built-in operators and functions and turns it into live
 * factory objects in two steps. First addBuiltinFunctionFactoryMaker stores a maker under the
 * table index of its factory class name; later registerBuiltinFunctions walks the table from the
 * first row to the last, calls the makers it finds and appends their factories to the process-wide
 * list behind functionFactories. The order of the resulting list therefore comes from the table
 * and not from the order in which makers arrive, but a maker has to arrive before the walk to take
 * part in it. The makers are shared state under one mutex, while the name index is built once and
 * then read without a lock. The built-in data types take a separate path that uses neither the
 * table nor the makers: each factory class is created and handed to registerDataFactoryClass.
 */
#include "kxpregistration.h"
#include "kxpdatafactory.h"
#include "kxpdatatypecenter.h"
#include "kxpengine.h"
#include "kxplistdata.h"
#include <QByteArray>
#include <QHash>
#include <cstring>
#include <memory>
#include <mutex>

// The list owns its factories, so pointers taken from it must not be used once it is gone; for the
// list functionFactories returns, that is at program exit.
KXPFunctionFactoryList::~KXPFunctionFactoryList()
{
    // Each factory is deleted through the interface pointer, which relies on a virtual destructor
    // in IKXPFunctionBaseFactory. The loop deletes every element it meets, so one factory may
    // stand in the list once and must have no other owner.
    for (IKXPFunctionBaseFactory *f : m_items)
        delete f;
}

// Takes ownership of factory and puts it behind those already there, so the order of calls is the
// order of the list. It does not look for duplicates and takes no lock; registerBuiltinFunctions
// calls it with the maker table's mutex held, which keeps two such walks from appending at once.
void KXPFunctionFactoryList::append(IKXPFunctionBaseFactory *factory)
{
    // A null factory is dropped silently, so a maker that returns null simply adds nothing and
    // code walking the list meets no null entry that came through here.
    if (factory)
        m_items.push_back(factory);
}

// Returns a reference, so that every caller works on the same list and the additions of one are
// seen by the others. The language guards only the creation of the static: appending while another
// thread appends or iterates needs a lock or an order of calls kept by the callers.
KXPFunctionFactoryList &functionFactories()
{
    // A function-local static is created once, safely from any thread, and deleted at exit.
    static KXPFunctionFactoryList list;
    // The reference stays valid until the statics are destroyed at exit. A caller may keep it, but
    // has to bind it to a reference, since the factories belong to this one object and a copy
    // would delete them a second time.
    return list;
}

namespace {

// The built-in operators and functions in registration order: the order decides overload
// resolution and duplicate-name checks in every function centre.
const KXPBuiltinFunctionEntry kBuiltinEntries[] = {
    {"CKXPPlusIOperatorFactory", "+", "", ftRightParamUnaryOperator, 80, 10},
    {"CKXPPlusInt64OperatorFactory", "+", "", ftRightParamUnaryOperator, 80, 17},
    {"CKXPPlusFOperatorFactory", "+", "", ftRightParamUnaryOperator, 80, 11},
    {"CKXPMinusIOperatorFactory", "-", "", ftRightParamUnaryOperator, 80, 10},
    {"CKXPMinusInt64OperatorFactory", "-", "", ftRightParamUnaryOperator, 80, 17},
    {"CKXPMinusFOperatorFactory", "-", "", ftRightParamUnaryOperator, 80, 11},
    {"CKXPAddDOperatorFactory", "+", "", ftBinaryOperator, 30, 14},
    {"CKXPAddIOperatorFactory", "+", "", ftBinaryOperator, 30, 10},
    {"CKXPAddInt64OperatorFactory", "+", "", ftBinaryOperator, 30, 17},
    {"CKXPAddUInt64OperatorFactory", "+", "", ftBinaryOperator, 30, 70},
    {"CKXPAddFOperatorFactory", "+", "", ftBinaryOperator, 30, 11},
    {"CKXPAddBlobOperatorFactory", "+", "", ftBinaryOperator, 30, 18},
    {"CKXPSubtractD2OperatorFactory", "-", "", ftBinaryOperator, 30, 11},
    {"CKXPSubtractD1OperatorFactory", "-", "", ftBinaryOperator, 30, 14},
    {"CKXPSubtractIOperatorFactory", "-", "", ftBinaryOperator, 30, 10},
    {"CKXPSubtractInt64OperatorFactory", "-", "", ftBinaryOperator, 30, 17},
    {"CKXPSubtractUInt64OperatorFactory", "-", "", ftBinaryOperator, 30, 70},
    {"CKXPSubtractFOperatorFactory", "-", "", ftBinaryOperator, 30, 11},
    {"CKXPMultiplyIOperatorFactory", "*", "", ftBinaryOperator, 50, 10},
    {"CKXPMultiplyInt64OperatorFactory", "*", "", ftBinaryOperator, 50, 17},
    {"CKXPMultiplyUInt64OperatorFactory", "*", "", ftBinaryOperator, 50, 70},
    {"CKXPMultiplyFOperatorFactory", "*", "", ftBinaryOperator, 50, 11},
    {"CKXPDivideIOperatorFactory", "div", "", ftBinaryOperator, 50, 10},
    {"CKXPDivideInt64OperatorFactory", "div", "", ftBinaryOperator, 50, 17},
    {"CKXPDivideUInt64OperatorFactory", "div", "", ftBinaryOperator, 50, 70},
    {"CKXPDivideFOperatorFactory", "/", "", ftBinaryOperator, 50, 11},
    {"CKXPModOperatorFactory", "mod", "%", ftBinaryOperator, 50, 10},
    {"CKXPPercentOperatorFactory", "%", "", ftLeftParamUnaryOperator, 70, 11},
    {"CKXPEqualIOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualInt64OperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualUInt64OperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualFOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualSOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualBOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualDOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPEqualNOperatorFactory", "=", "==", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualIOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualInt64OperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualUInt64OperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualFOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualSOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualBOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualDOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPNotEqualNOperatorFactory", "<>", "!=", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanIOperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanInt64OperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanUInt64OperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanFOperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanDOperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterThanSOperatorFactory", ">", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualIOperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualInt64OperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualUInt64OperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualFOperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualDOperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPGreaterEqualSOperatorFactory", ">=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanIOperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanInt64OperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanUInt64OperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanFOperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanDOperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessThanSOperatorFactory", "<", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualIOperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualInt64OperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualUInt64OperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualFOperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualDOperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPLessEqualSOperatorFactory", "<=", "", ftBinaryOperator, 10, 13},
    {"CKXPInBOperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInDOperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInFOperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInIOperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInInt64OperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInUInt64OperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPInSOperatorFactory", "In", "", ftBinaryOperator, 10, 13},
    {"CKXPIsOperatorFactory", "Is", "", ftBinaryOperator, 10, 13},
    {"CKXPLikeOperatorFactory", "Like", "", ftBinaryOperator, 10, 13},
    {"CKXPDateTimeCustomFuncFactory", "", "", ftFunction, 255, 0},
    {"CKXPTodayFuncFactory", "Today", "", ftFunction, 255, 0},
    {"CKXPNowFuncFactory", "Now", "", ftFunction, 255, 0},
    {"CKXPDateTimeOfFuncFactory", "DateTimeOf", "", ftFunction, 255, 0},
    {"CKXPDateOfFuncFactory", "DateOf", "", ftFunction, 255, 0},
    {"CKXPYearOfFuncFactory", "YearOf", "", ftFunction, 255, 0},
    {"CKXPMonthOfFuncFactory", "MonthOf", "", ftFunction, 255, 0},
    {"CKXPDayOfFuncFactory", "DayOf", "", ftFunction, 255, 0},
    {"CKXPDayOfTheYearFuncFactory", "DayOfTheYear", "", ftFunction, 255, 0},
    {"CKXPDayOfTheMonthFuncFactory", "DayOfTheMonth", "", ftFunction, 255, 0},
    {"CKXPDayOfTheWeekFuncFactory", "DayOfTheWeek", "", ftFunction, 255, 0},
    {"CKXPWeekOfFuncFactory", "WeekOf", "", ftFunction, 255, 0},
    {"CKXPDayOfWeekFuncFactory", "DayOfWeek", "", ftFunction, 255, 0},
    {"CKXPEncodeDateFuncFactory", "EncodeDate", "", ftFunction, 255, 0},
    {"CKXPIncDateCustomFuncFactory", "", "", ftFunction, 255, 0},
    {"CKXPIncYearFuncFactory", "IncYear", "", ftFunction, 255, 0},
    {"CKXPIncMonthFuncFactory", "IncMonth", "", ftFunction, 255, 0},
    {"CKXPIncDayFuncFactory", "IncDay", "", ftFunction, 255, 0},
    {"CKXPIncHourFuncFactory", "IncHour", "", ftFunction, 255, 0},
    {"CKXPIncMinuteFuncFactory", "IncMinute", "", ftFunction, 255, 0},
    {"CKXPIncSecondFuncFactory", "IncSecond", "", ftFunction, 255, 0},
    {"CKXPStrToDateTimeFuncFactory", "StrToDateTime", "", ftFunction, 255, 0},
    {"CKXPDateTimeToStrFuncFactory", "DateTimeToStr", "", ftFunction, 255, 0},
    {"CKXPDaysInAYearFuncFactory", "DaysInAYear", "", ftFunction, 255, 0},
    {"CKXPDaysInAMonthFuncFactory", "DaysInAMonth", "", ftFunction, 255, 0},
    {"CKXPStartOfAMonthFuncFactory", "StartOfAMonth", "", ftFunction, 255, 0},
    {"CKXPEndOfAMonthFuncFactory", "EndOfAMonth", "", ftFunction, 255, 0},
    {"CKXPFormatDateTimeFuncFactory", "FormatDateTime", "", ftFunction, 255, 0},
    {"CKXPDateBetweenCustomFuncFactory", "", "", ftFunction, 255, 0},
    {"CKXPMilliSecondsBetweenFuncFactory", "MilliSecondsBetween", "", ftFunction, 255, 0},
    {"CKXPSecondsBetweenFuncFactory", "SecondsBetween", "", ftFunction, 255, 0},
    {"CKXPMinutesBetweenFuncFactory", "MinutesBetween", "", ftFunction, 255, 0},
    {"CKXPHoursBetweenFuncFactory", "HoursBetween", "", ftFunction, 255, 0},
    {"CKXPWeeksBetweenFuncFactory", "WeeksBetween", "", ftFunction, 255, 0},
    {"CKXPDaysBetweenFuncFactory", "DaysBetween", "", ftFunction, 255, 0},
    {"CKXPMonthsBetweenFuncFactory", "MonthsBetween", "", ftFunction, 255, 0},
    {"CKXPYearsBetweenFuncFactory", "YearsBetween", "", ftFunction, 255, 0},
    {"CKXPWholeMonthCustomFuncFactory", "", "", ftFunction, 255, 0},
    {"CKXPDaysBeforeWholeMonthFuncFactory", "DaysBeforeWholeMonth", "", ftFunction, 255, 0},
    {"CKXPDaysAfterWholeMonthFuncFactory", "DaysAfterWholeMonth", "", ftFunction, 255, 0},
    {"CKXPWholeMonthBetweenFuncFactory", "WholeMonthBetween", "", ftFunction, 255, 0},
    {"CKXPListIFuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListInt64FuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListUInt64FuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListFFuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListSFuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListBFuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPListDFuncFactory", "List", "", ftFunction, 255, 0},
    {"CKXPSubListIFuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListInt64FuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListUInt64FuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListFFuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListSFuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListBFuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPSubListDFuncFactory", "SubList", "", ftFunction, 255, 0},
    {"CKXPGetListItemIFuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemInt64FuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemUInt64FuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemFFuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemSFuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemBFuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPGetListItemDFuncFactory", "GetListItem", "", ftFunction, 255, 0},
    {"CKXPSortListIFuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListInt64FuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListUInt64FuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListFFuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListSFuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListBFuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPSortListDFuncFactory", "SortList", "", ftFunction, 255, 0},
    {"CKXPAbsListIFuncFactory", "AbsList", "", ftFunction, 255, 0},
    {"CKXPAbsListInt64FuncFactory", "AbsList", "", ftFunction, 255, 0},
    {"CKXPAbsListUInt64FuncFactory", "AbsList", "", ftFunction, 255, 0},
    {"CKXPAbsListFFuncFactory", "AbsList", "", ftFunction, 255, 0},
    {"CKXPToOperatorFactory", "To", "", ftBinaryOperator, 50, 20},
    {"CKXPIsUniqueListIFuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListInt64FuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListUInt64FuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListFFuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListSFuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListBFuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPIsUniqueListDFuncFactory", "IsUnique", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemBFuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemIFuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemFFuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemInt64FuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemUInt64FuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemDFuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPRemoveListItemSFuncFactory", "RemoveListItem", "", ftFunction, 255, 0},
    {"CKXPDistinctListBFuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListFFuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListDFuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListIFuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListInt64FuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListUInt64FuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPDistinctListSFuncFactory", "Distinct", "", ftFunction, 255, 0},
    {"CKXPIIFIFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFInt64FuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFUInt64FuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFFFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFSFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFBlobFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFBFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFDFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListIFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListInt64FuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListUInt64FuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListFFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListDFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListSFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListBlobFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPIIFListBFuncFactory", "IIF", "", ftFunction, 255, 0},
    {"CKXPCaseIIFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFIFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSIFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBIFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDIFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64Int64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64UInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFUInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSUInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBUInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDUInt64FuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseIFFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64FFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64FFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFFFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSFFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBFFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDFFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseIDFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64DFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64DFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFDFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSDFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBDFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDDFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseISFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64SFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64SFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFSFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSSFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBSFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDSFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseIBlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64BlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64BlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFBlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSBlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBBlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDBlobFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseIBFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseInt64BFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseUInt64BFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseFBFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseSBFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseBBFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPCaseDBFuncFactory", "Case", "", ftFunction, 255, 0},
    {"CKXPIsSubStrFuncFactory", "IsSubStr", "", ftFunction, 255, 0},
    {"CKXPContainTextFuncFactory", "ContainText", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualIFuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualInt64FuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualUInt64FuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualBFuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualFFuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualDFuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrEqualSFuncFactory", "NullOrEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualBFuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualDFuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualFFuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualIFuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualInt64FuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualUInt64FuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrNotEqualSFuncFactory", "NullOrNotEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterThanIFuncFactory", "NullOrGreaterThan", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterThanInt64FuncFactory", "NullOrGreaterThan", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterThanUInt64FuncFactory", "NullOrGreaterThan", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterThanFFuncFactory", "NullOrGreaterThan", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterThanDFuncFactory", "NullOrGreaterThan", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterEqualDFuncFactory", "NullOrGreaterEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterEqualFFuncFactory", "NullOrGreaterEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterEqualIFuncFactory", "NullOrGreaterEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterEqualInt64FuncFactory", "NullOrGreaterEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrGreaterEqualUInt64FuncFactory", "NullOrGreaterEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrLessThanDFuncFactory", "NullOrLessThan", "", ftFunction, 255, 0},
    {"CKXPNullOrLessThanFFuncFactory", "NullOrLessThan", "", ftFunction, 255, 0},
    {"CKXPNullOrLessThanIFuncFactory", "NullOrLessThan", "", ftFunction, 255, 0},
    {"CKXPNullOrLessThanInt64FuncFactory", "NullOrLessThan", "", ftFunction, 255, 0},
    {"CKXPNullOrLessThanUInt64FuncFactory", "NullOrLessThan", "", ftFunction, 255, 0},
    {"CKXPNullOrLessEqualDFuncFactory", "NullOrLessEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrLessEqualFFuncFactory", "NullOrLessEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrLessEqualIFuncFactory", "NullOrLessEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrLessEqualInt64FuncFactory", "NullOrLessEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrLessEqualUInt64FuncFactory", "NullOrLessEqual", "", ftFunction, 255, 0},
    {"CKXPNullOrInListFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListIFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListInt64FuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListUInt64FuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListBFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListFFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListSFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrInListDFuncFactory", "NullOrInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListBFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListDFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListFFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListIFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListInt64FuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListUInt64FuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrNotInListSFuncFactory", "NullOrNotInList", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeBFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeDFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeFFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeIFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeInt64FuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeUInt64FuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIncludeSFuncFactory", "NullOrInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeBFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeDFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeFFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeIFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeInt64FuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeUInt64FuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrNotIncludeSFuncFactory", "NullOrNotInclude", "", ftFunction, 255, 0},
    {"CKXPNullOrIsSubStrFuncFactory", "NullOrIsSubStr", "", ftFunction, 255, 0},
    {"CKXPNullOrContainTextFuncFactory", "NullOrContainText", "", ftFunction, 255, 0},
    {"CKXPAndOperatorFactory", "And", "&&", ftBinaryOperator, 40, 13},
    {"CKXPOrOperatorFactory", "Or", "||", ftBinaryOperator, 20, 13},
    {"CKXPNotOperatorFactory", "Not", "!", ftRightParamUnaryOperator, 80, 13},
    {"CKXPXorOperatorFactory", "Xor", "", ftBinaryOperator, 20, 13},
    {"CKXPAbsFFuncFactory", "Abs", "", ftFunction, 255, 0},
    {"CKXPAbsIFuncFactory", "Abs", "", ftFunction, 255, 0},
    {"CKXPAbsInt64FuncFactory", "Abs", "", ftFunction, 255, 0},
    {"CKXPAbsUInt64FuncFactory", "Abs", "", ftFunction, 255, 0},
    {"CKXPExpFuncFactory", "Exp", "", ftFunction, 255, 0},
    {"CKXPLnFuncFactory", "Ln", "", ftFunction, 255, 0},
    {"CKXPLogFuncFactory", "Log", "", ftFunction, 255, 0},
    {"CKXPLgFuncFactory", "Lg", "", ftFunction, 255, 0},
    {"CKXPFracFuncFactory", "Frac", "", ftFunction, 255, 0},
    {"CKXPIntFuncFactory", "Int", "", ftFunction, 255, 0},
    {"CKXPInt64FuncFactory", "Int64", "", ftFunction, 255, 0},
    {"CKXPUInt64FuncFactory", "UInt64", "", ftFunction, 255, 0},
    {"CKXPCeilFuncFactory", "Ceil", "", ftFunction, 255, 0},
    {"CKXPCeilInt64FuncFactory", "CeilInt64", "", ftFunction, 255, 0},
    {"CKXPCeilUInt64FuncFactory", "CeilUInt64", "", ftFunction, 255, 0},
    {"CKXPFloorFuncFactory", "Floor", "", ftFunction, 255, 0},
    {"CKXPFloorInt64FuncFactory", "FloorInt64", "", ftFunction, 255, 0},
    {"CKXPFloorUInt64FuncFactory", "FloorUInt64", "", ftFunction, 255, 0},
    {"CKXPRoundFuncFactory", "Round", "", ftFunction, 255, 0},
    {"CKXPInt64RoundFuncFactory", "Int64Round", "", ftFunction, 255, 0},
    {"CKXPUInt64RoundFuncFactory", "UInt64Round", "", ftFunction, 255, 0},
    {"CKXPFRoundFuncFactory", "fRound", "", ftFunction, 255, 0},
    {"CKXPSqrFuncFactory", "Sqr", "", ftFunction, 255, 0},
    {"CKXPSqrtFuncFactory", "Sqrt", "", ftFunction, 255, 0},
    {"CKXPTruncFuncFactory", "Trunc", "", ftFunction, 255, 0},
    {"CKXPSinFuncFactory", "Sin", "", ftFunction, 255, 0},
    {"CKXPCosFuncFactory", "Cos", "", ftFunction, 255, 0},
    {"CKXPTanFuncFactory", "Tan", "", ftFunction, 255, 0},
    {"CKXPArcSinFuncFactory", "ArcSin", "", ftFunction, 255, 0},
    {"CKXPArcCosFuncFactory", "ArcCos", "", ftFunction, 255, 0},
    {"CKXPArcTanFuncFactory", "ArcTan", "", ftFunction, 255, 0},
    {"CKXPSindFuncFactory", "Sind", "", ftFunction, 255, 0},
    {"CKXPCosdFuncFactory", "Cosd", "", ftFunction, 255, 0},
    {"CKXPTandFuncFactory", "Tand", "", ftFunction, 255, 0},
    {"CKXPArcSindFuncFactory", "ArcSind", "", ftFunction, 255, 0},
    {"CKXPArcCosdFuncFactory", "ArcCosd", "", ftFunction, 255, 0},
    {"CKXPArcTandFuncFactory", "ArcTand", "", ftFunction, 255, 0},
    {"CKXPPiFuncFactory", "Pi", "", ftFunction, 255, 0},
    {"CKXPRadToDegFuncFactory", "RadToDeg", "rtod", ftFunction, 255, 0},
    {"CKXPDegToRadFuncFactory", "DegToRad", "dtor", ftFunction, 255, 0},
    {"CKXPRandomIFuncFactory", "Random", "", ftFunction, 255, 0},
    {"CKXPRandomInt64FuncFactory", "RandomInt64", "", ftFunction, 255, 0},
    {"CKXPRandomUInt64FuncFactory", "RandomUInt64", "", ftFunction, 255, 0},
    {"CKXPRandomFFuncFactory", "Random", "", ftFunction, 255, 0},
    {"CKXPRandomRangeFuncFactory", "RandomRange", "", ftFunction, 255, 0},
    {"CKXPPowerOperatorFactory", "^", "", ftBinaryOperator, 60, 11},
    {"CKXPBitAndOperatorFactory", "And", "", ftBinaryOperator, 40, 10},
    {"CKXPBitOrOperatorFactory", "Or", "", ftBinaryOperator, 20, 10},
    {"CKXPBitXorOperatorFactory", "Xor", "", ftBinaryOperator, 20, 10},
    {"CKXPBitNotOperatorFactory", "Not", "", ftRightParamUnaryOperator, 80, 10},
    {"CKXPBitShlOperatorFactory", "Shl", "<<", ftBinaryOperator, 40, 10},
    {"CKXPBitShrOperatorFactory", "Shr", ">>", ftBinaryOperator, 40, 10},
    {"CKXP64BitAndOperatorFactory", "64And", "", ftBinaryOperator, 40, 17},
    {"CKXP64BitOrOperatorFactory", "64Or", "", ftBinaryOperator, 20, 17},
    {"CKXP64BitXorOperatorFactory", "64Xor", "", ftBinaryOperator, 20, 17},
    {"CKXP64BitNotOperatorFactory", "64Not", "", ftRightParamUnaryOperator, 80, 17},
    {"CKXP64BitShlOperatorFactory", "64Shl", "", ftBinaryOperator, 40, 17},
    {"CKXP64BitShrOperatorFactory", "64Shr", "", ftBinaryOperator, 40, 17},
    {"CKXPIsNullFuncFactory", "IsNull", "", ftFunction, 255, 0},
    {"CKXPIsInvalidFuncFactory", "IsInvalid", "", ftFunction, 255, 0},
    {"CKXPIntegerCastFuncFactory", "Integer", "", ftFunction, 255, 0},
    {"CKXPInt64CastFuncFactory", "Int64", "", ftFunction, 255, 0},
    {"CKXPUInt64CastFuncFactory", "UInt64", "", ftFunction, 255, 0},
    {"CKXPFloatCastFuncFactory", "Float", "", ftFunction, 255, 0},
    {"CKXPStringCastFuncFactory", "String", "", ftFunction, 255, 0},
    {"CKXPBooleanCastFuncFactory", "Boolean", "", ftFunction, 255, 0},
    {"CKXPDateTimeCastFuncFactory", "DateTime", "", ftFunction, 255, 0},
    {"CKXPDummyFuncFactory", "Dummy", "", ftFunction, 255, 0},
    {"CKXPCoalesceIFuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceInt64FuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceUInt64FuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceFFuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceSFuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceBFuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCoalesceDFuncFactory", "Coalesce", "", ftFunction, 255, 0},
    {"CKXPCastIntegerFuncFactory", "CastInteger", "", ftFunction, 255, 0},
    {"CKXPCastInt64FuncFactory", "CastInt64", "", ftFunction, 255, 0},
    {"CKXPCastUInt64FuncFactory", "CastUInt64", "", ftFunction, 255, 0},
    {"CKXPCastFloatFuncFactory", "CastFloat", "", ftFunction, 255, 0},
    {"CKXPCastStringFuncFactory", "CastString", "", ftFunction, 255, 0},
    {"CKXPCastBooleanFuncFactory", "CastBoolean", "", ftFunction, 255, 0},
    {"CKXPCastDateTimeFuncFactory", "CastDateTime", "", ftFunction, 255, 0},
    {"CKXPSumStatFFuncFactory", "Sum", "", ftFunction, 255, 0},
    {"CKXPAverageStatFuncFactory", "Average", "", ftFunction, 255, 0},
    {"CKXPMaxStatFFuncFactory", "Max", "", ftFunction, 255, 0},
    {"CKXPMinStatFFuncFactory", "Min", "", ftFunction, 255, 0},
    {"CKXPCountStatFuncFactory", "Count", "", ftFunction, 255, 0},
    {"CKXPSumStatIFuncFactory", "Sum", "", ftFunction, 255, 0},
    {"CKXPMaxStatIFuncFactory", "Max", "", ftFunction, 255, 0},
    {"CKXPMinStatIFuncFactory", "Min", "", ftFunction, 255, 0},
    {"CKXPSumStatInt64FuncFactory", "Sum", "", ftFunction, 255, 0},
    {"CKXPMaxStatInt64FuncFactory", "Max", "", ftFunction, 255, 0},
    {"CKXPMinStatInt64FuncFactory", "Min", "", ftFunction, 255, 0},
    {"CKXPSumStatUInt64FuncFactory", "Sum", "", ftFunction, 255, 0},
    {"CKXPMaxStatUInt64FuncFactory", "Max", "", ftFunction, 255, 0},
    {"CKXPMinStatUInt64FuncFactory", "Min", "", ftFunction, 255, 0},
    {"CKXPConcatOperatorFactory", "+", "", ftBinaryOperator, 30, 12},
    {"CKXPUpperCaseFuncFactory", "UpperCase", "", ftFunction, 255, 0},
    {"CKXPLowerCaseFuncFactory", "LowerCase", "", ftFunction, 255, 0},
    {"CKXPTrimLeftFuncFactory", "TrimLeft", "", ftFunction, 255, 0},
    {"CKXPTrimRightFuncFactory", "TrimRight", "", ftFunction, 255, 0},
    {"CKXPTrimFuncFactory", "Trim", "", ftFunction, 255, 0},
    {"CKXPCopyFuncFactory", "Copy", "", ftFunction, 255, 0},
    {"CKXPReverseFuncFactory", "Reverse", "", ftFunction, 255, 0},
    {"CKXPReplaceFuncFactory", "Replace", "", ftFunction, 255, 0},
    {"CKXPRegExprReplaceFuncFactory", "RegExprReplace", "", ftFunction, 255, 0},
    {"CKXPPosFuncFactory", "Pos", "", ftFunction, 255, 0},
    {"CKXPLengthFuncFactory", "Length", "", ftFunction, 255, 0},
    {"CKXPIntToStrFuncFactory", "IntToStr", "", ftFunction, 255, 0},
    {"CKXPFloatToStrFuncFactory", "FloatToStr", "", ftFunction, 255, 0},
    {"CKXPStrToIntFuncFactory", "StrToInt", "", ftFunction, 255, 0},
    {"CKXPStrToFloatFuncFactory", "StrToFloat", "", ftFunction, 255, 0},
    {"CKXPSameTextFuncFactory", "SameText", "", ftFunction, 255, 0},
    {"CKXPOrdFuncFactory", "Ord", "", ftFunction, 255, 0},
    {"CKXPChrFuncFactory", "Chr", "", ftFunction, 255, 0},
    {"CKXPFormatFloatFuncFactory", "FormatFloat", "", ftFunction, 255, 0},
    {"CKXPFormatDateTimeFunc2Factory", "FormatDateTime", "", ftFunction, 255, 0},
    {"CKXPCHNNumFuncFactory", "CHNNum", "", ftFunction, 255, 0},
    {"CKXPCHNDateTimeFuncFactory", "CHNDateTime", "", ftFunction, 255, 0},
    {"CKXPRMBNumFuncFactory", "RMBNum", "", ftFunction, 255, 0},
    {"CKXPIsIntegerFuncFactory", "IsInteger", "", ftFunction, 255, 0},
    {"CKXPIsNumericFuncFactory", "IsNumeric", "", ftFunction, 255, 0},
    {"CKXPConcatFuncFactory", "Concat", "", ftFunction, 255, 0},
    {"CKXPConcatExFuncFactory", "ConcatEx", "", ftFunction, 255, 0},
    {"CKXPGetHZPYFuncFactory", "GetHZPY", "", ftFunction, 255, 0},
    {"CKXPExtractNumericFuncFactory", "ExtractNumeric", "", ftFunction, 255, 0},
    {"CKXPAnsiStrToUniStrFuncFactory", "AnsiStrToUniStr", "", ftFunction, 255, 0},
    {"CKXPUniStrToAnsiStrFuncFactory", "UniStrToAnsiStr", "", ftFunction, 255, 0},
};

// The number of rows, worked out from the array's size: 440 rows take 440 times the size of one
// row, and the division gives 440 back. This works because kBuiltinEntries is a true array here;
// on the pointer builtinFunctionEntries returns, the same division would be meaningless. It has to
// be a compile-time constant because it is also the size of MakerTable::makers.
constexpr int kBuiltinEntryCount = int(sizeof(kBuiltinEntries) / sizeof(kBuiltinEntries[0]));
// Stops the build when a row is added or lost by accident; whoever changes the table on purpose
// changes this number with it. Only the count is checked: two rows that swapped places or a
// misspelt class name pass unnoticed, although the first alters the registration order and the
// second makes the lookup by class name fail.
static_assert(kBuiltinEntryCount == 440, "the built-in list has 440 entries");

// Maps a factory class name to its row in kBuiltinEntries. The class name is the key because the
// operator or function name is not unique: "+" stands in row 0 for CKXPPlusIOperatorFactory and in
// row 7 for CKXPAddIOperatorFactory, and "Int64" belongs to both CKXPInt64FuncFactory and
// CKXPInt64CastFuncFactory.
const QHash<QByteArray, int> &builtinIndex()
{
    // The lambda runs once, on the first call, and threads that arrive meanwhile wait for it.
    // Afterwards the hash is const and is only read, which is why lookups take no lock.
    static const QHash<QByteArray, int> index = [] {
        QHash<QByteArray, int> h;
        // Makes room for all rows at once, so the hash does not have to grow and rehash while it
        // is filled.
        h.reserve(kBuiltinEntryCount);
        // The value stored is the row number itself, the same number that selects the slot in
        // MakerTable::makers. Inserting a key again replaces its value, so class names must be
        // unique in the table: with a repeated name the later row would win and the earlier one
        // could no longer be given a maker.
        for (int i = 0; i < kBuiltinEntryCount; ++i)
            h.insert(QByteArray(kBuiltinEntries[i].factoryClassName), i);
        return h;
    }();
    return index;
}

// The makers known so far, in an array parallel to kBuiltinEntries: makers[i] creates the factory
// that row i names. The array takes its size from the table, so a new row gets its slot without
// any change here, and a maker finds its row by class name when it is added, so moving rows does
// not mix up the pairs.
struct MakerTable {
    // Guards makers, which is written in addBuiltinFunctionFactoryMaker and read in
    // registerBuiltinFunctions, both with this mutex held. It is not recursive: code that runs
    // while it is held must not call either of these two functions again on the same thread.
    std::mutex mutex;
    // The empty braces set every slot to null, and null means that no maker has been added for
    // that row. A filled slot can be replaced by another maker but not emptied again, because
    // addBuiltinFunctionFactoryMaker refuses null.
    KXPFunctionFactoryMaker makers[kBuiltinEntryCount] = {};
};

// Gives access to the one maker table, which is created on first use. A maker can thus be added
// from the initialiser of a static object in any source file, whichever file the program
// initialises first. The function does not lock; whoever touches makers takes the table's mutex
// first.
MakerTable &makerTable()
{
    static MakerTable table;
    // Returned by reference because there must be one table only; the mutex inside also makes
    // MakerTable impossible to copy.
    return table;
}

// Creates one data type's factory class and hands it over to the registration. T needs a default
// constructor and must derive from IKXPDataFactoryClass. A refusal is expected as an exception,
// which passes on to the caller after the object is deleted; a normal return counts as accepted,
// and nothing else is checked.
template <class T> void registerBuiltinDataType()
{
    // On a refused registration the class is still ours to delete.
    std::unique_ptr<IKXPDataFactoryClass> c(new T);
    // Passes the pointer while c still owns it. Passing c.release() here instead would leave
    // nobody to delete the object if the call threw.
    registerDataFactoryClass(c.get());
    // Reached only when the registration returned normally, and from then on the object belongs to
    // the other side. Without this line c would delete, at the end of the function, an object that
    // has just been registered. The returned pointer is dropped on purpose.
    c.release();
}

} // namespace

// Points at row 0 of the table. There is no end marker after the last row, so a reader takes the
// length from builtinFunctionEntryCount. The rows are constant and live as long as the program,
// and they are there whether or not a maker was added: finding a row here does not mean that its
// factory exists.
const KXPBuiltinFunctionEntry *builtinFunctionEntries() { return kBuiltinEntries; }

// The number of rows in the table, the same before and after registration. It is not the length of
// the list functionFactories returns, which lacks the rows without a maker and may hold factories
// from elsewhere.
int builtinFunctionEntryCount() { return kBuiltinEntryCount; }

// Finds the row of a factory class, or -1 for a null or unknown name. The match is exact,
// including case, and is made on the class name alone: "CKXPAddIOperatorFactory" gives 7, while
// "+" gives -1 although several rows carry that operator. A result other than -1 is a valid index
// into the rows builtinFunctionEntries returns.
int builtinFunctionEntryIndex(const char *factoryClassName)
{
    // Has to come before the lookup, because strlen below reads through the pointer.
    if (!factoryClassName)
        return -1;
    // fromRawData wraps the caller's characters without copying them. That is enough here, as the
    // temporary key is only compared during the lookup and is gone when the statement ends. The -1
    // must be given explicitly: without it value would return 0 for an unknown name, which is the
    // valid row of CKXPPlusIOperatorFactory.
    return builtinIndex().value(QByteArray::fromRawData(factoryClassName, int(std::strlen(factoryClassName))), -1);
}

// Remembers how to create the factory of one table row; the maker itself is not called until
// registerBuiltinFunctions runs. Calls may come in any order and from several threads: a maker for
// CKXPAddFOperatorFactory goes to slot 10 and one for CKXPAddIOperatorFactory to slot 7, so the
// second is registered first even if it was added last. A maker added after the walk has no effect
// until another walk.
bool addBuiltinFunctionFactoryMaker(const char *factoryClassName, KXPFunctionFactoryMaker maker)
{
    // Looked up before the mutex is taken. The name index does not change once it is built and
    // needs no protection, so the lock covers nothing but the store.
    const int index = builtinFunctionEntryIndex(factoryClassName);
    // A negative index would write in front of the array, and a null maker would empty a slot that
    // may already be filled; both are refused with false and leave the table as it was. An upper
    // bound needs no test, since the index numbers the same rows that give makers its size.
    if (index < 0 || !maker)
        return false;
    MakerTable &table = makerTable();
    // The same mutex is held by registerBuiltinFunctions during its whole walk. A call made from
    // another thread at that time waits here, stores its maker after the walk has ended and so is
    // not part of it.
    std::lock_guard<std::mutex> lock(table.mutex);
    // Replaces without notice a maker added earlier under the same name: the last one before the
    // walk counts. A factory the earlier maker has already created stays in the list.
    table.makers[index] = maker;
    // Says that the maker is stored, also when it replaced another one; it does not say that a
    // factory has been created.
    return true;
}

// Registers the factory classes of the built-in data types one after another, first the
// single-value types and then the list types. A refusal that throws ends the sequence: if the
// String class were refused, the seven classes before it would stay registered and those from
// Boolean on would be missing. Nothing here remembers an earlier call, so a second one creates new
// objects and offers them all again, and what happens then is up to registerDataFactoryClass.
void CKXPEngine::registerBuiltinDataTypes()
{
    registerBuiltinDataType<CKXPNullDataFactoryClass>();
    registerBuiltinDataType<CKXPIntegerDataFactoryClass>();
    registerBuiltinDataType<CKXPInt64DataFactoryClass>();
    registerBuiltinDataType<CKXPUInt64DataFactoryClass>();
    registerBuiltinDataType<CKXPGUIDDataFactoryClass>();
    registerBuiltinDataType<CKXPFloatDataFactoryClass>();
    registerBuiltinDataType<CKXPDateTimeDataFactoryClass>();
    registerBuiltinDataType<CKXPStringDataFactoryClass>();
    registerBuiltinDataType<CKXPBooleanDataFactoryClass>();
    registerBuiltinDataType<CKXPInterfaceDataFactoryClass>();
    registerBuiltinDataType<CKXPBlobDataFactoryClass>();
    registerBuiltinDataType<CKXPUnknownDataFactoryClass>();
    // The list types start here and follow the order of the single-value types above. Blob and
    // Unknown have no list class in this sequence, so there are ten classes here against twelve
    // above. A new type that also comes as a list needs a line in both groups.
    registerBuiltinDataType<CKXPNullListDataFactoryClass>();
    registerBuiltinDataType<CKXPIntegerListDataFactoryClass>();
    registerBuiltinDataType<CKXPInt64ListDataFactoryClass>();
    registerBuiltinDataType<CKXPUInt64ListDataFactoryClass>();
    registerBuiltinDataType<CKXPGUIDListDataFactoryClass>();
    registerBuiltinDataType<CKXPFloatListDataFactoryClass>();
    registerBuiltinDataType<CKXPDateTimeListDataFactoryClass>();
    registerBuiltinDataType<CKXPStringListDataFactoryClass>();
    registerBuiltinDataType<CKXPBooleanListDataFactoryClass>();
    registerBuiltinDataType<CKXPInterfaceListDataFactoryClass>();
}

// Creates the factories of all rows that have a maker and appends them in table order. Rows
// without one leave no gap in the list: with makers for rows 0, 7 and 10 alone, the three
// factories follow each other directly, so a position in the list is not a row number. Neither the
// makers nor the list are cleared, so each further call creates and appends a complete second set;
// it is meant to be preceded by the adding of makers and called once.
void CKXPEngine::registerBuiltinFunctions()
{
    MakerTable &table = makerTable();
    // Held for the whole walk, so that the set of makers cannot change halfway through. The makers
    // run under this lock too and therefore must not add makers or start the registration
    // themselves, as the thread would then wait for itself. If a maker throws, the lock is
    // released and the factories appended up to that point remain in the list.
    std::lock_guard<std::mutex> lock(table.mutex);
    // The shared list is extended and not rebuilt: factories appended earlier keep their places in
    // front of the built-in ones. The mutex above keeps a second walk away from the list, but not
    // other code that reaches it through functionFactories.
    KXPFunctionFactoryList &list = functionFactories();
    // Only classes whose code is linked in have a maker; the others keep their place empty.
    for (int i = 0; i < kBuiltinEntryCount; ++i)
        if (KXPFunctionFactoryMaker maker = table.makers[i])
            list.append(maker());
}
