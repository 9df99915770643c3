#include "kvnxlsbook.h"
#include "kxlsxbook.h"

KXlsxBook *createXLSBook(bool) { return new KXlsxBook; }
