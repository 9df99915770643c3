#pragma once
// The workbook the report engine writes its pages into: the binary xls form with xls true,
// else the xlsx form.
#include "kvntableviewexport.h"

class KXlsxBook;

KVNTABLEVIEW_EXPORT KXlsxBook *createXLSBook(bool xls);
