#pragma once
#include <QtGlobal>

#if defined(KWINMSG_LIBRARY)
#define KWINMSG_EXPORT Q_DECL_EXPORT
#else
#define KWINMSG_EXPORT Q_DECL_IMPORT
#endif
