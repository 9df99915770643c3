// Precompiled for the large targets: the standard and Qt headers nearly every source includes
// anyway. Qt modules are taken only where the target's include path has them.
#ifndef KTB_PCH_H
#define KTB_PCH_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<QString>)
#include <QBuffer>
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>
#include <QVector>
#endif

#if __has_include(<QWidget>)
#include <QWidget>
#endif

#endif
