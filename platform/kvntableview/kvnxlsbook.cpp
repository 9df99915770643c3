/*
 * Creates the workbook with new; the caller receives the raw pointer.
 */
#include "kvnxlsbook.h"
#include "kxlsxbook.h"

KXlsxBook *createXLSBook(bool xls) { return new KXlsxBook(xls ? KXlsxBook::Xls : KXlsxBook::Xlsx); }
