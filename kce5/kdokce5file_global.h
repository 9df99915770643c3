#ifndef KDOKCE5FILE_GLOBAL_H
#define KDOKCE5FILE_GLOBAL_H

#include <QtCore/qglobal.h>

// Classes of the pricing-file library that the main program uses are exported; everything else
// stays hidden.
#if defined(KDOKCE5FILE_LIBRARY)
#define KDOKCE5FILE_EXPORT Q_DECL_EXPORT
#else
#define KDOKCE5FILE_EXPORT Q_DECL_IMPORT
#endif

#endif
