#pragma once
// The workbook the report engine writes its pages into. Every book is the xlsx form: with
// xls true the caller gets the same book (the old binary form is not written).
#include "kvntableviewexport.h"

class KXlsxBook;

KVNTABLEVIEW_EXPORT KXlsxBook *createXLSBook(bool xls);
