#include "kvncommonfuncs.h"

bool sameStr(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

