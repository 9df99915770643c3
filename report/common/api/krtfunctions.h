#pragma once
// The report's stateless value functions: data types and their mappings, edit styles, quoting,
// the stored text form of cell images and the mapping of alignments to Qt.
#include "krtcommonexport.h"
#include "krtenums.h"
#include "ktbtypeinterfaces.h"
#include "kvntableview/keditstyle.h"
#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <qnamespace.h>

class QImage;

namespace krt {

KRTCOMMON_EXPORT KRTDataType baseDataTypeIncludeDateTimeOf(KRTDataType type);
// As above, but a date-time counts as a number.
KRTCOMMON_EXPORT KRTDataType baseDataTypeOf(KRTDataType type);
KRTCOMMON_EXPORT bool dataTypeIsList(KRTDataType type);
KRTCOMMON_EXPORT bool dataTypeIsRecord(KRTDataType type);
KRTCOMMON_EXPORT quint8 krtDataTypeToKXPDataType(KRTDataType type);
KRTCOMMON_EXPORT KRTDataType kxpDataTypeToKRTDataType(quint8 type);
KRTCOMMON_EXPORT KTBDataType krtDataTypeToKTBDataType(KRTDataType type);
// The display name; a type without one gives the default type's name.
KRTCOMMON_EXPORT QString dataTypeDisplayName(KRTDataType type);
// The types that have a display name, in the order pickers list them.
KRTCOMMON_EXPORT int displayDataTypeCount();
KRTCOMMON_EXPORT KRTDataType displayDataType(int index);

KRTCOMMON_EXPORT KEditStyle krtCellToGridEditStyle(KRTCellEditStyle style);

KRTCOMMON_EXPORT QString quoteString(const QString &text, char quote);
KRTCOMMON_EXPORT QString dequotedString(const QString &text, char quote);
KRTCOMMON_EXPORT QString delQuoteAddEqual(const QString &text);
KRTCOMMON_EXPORT QString addQuoteDelEqual(const QString &text);

KRTCOMMON_EXPORT bool isImageEmpty(const QImage *image);
KRTCOMMON_EXPORT QString imagePath(const QString &storedText);
KRTCOMMON_EXPORT QByteArray imageData(const QString &storedText);
KRTCOMMON_EXPORT QString imageClassName(const QString &fileName);
KRTCOMMON_EXPORT void pictureToText(QByteArray &data, const QString &fileName, const QImage &image);
KRTCOMMON_EXPORT QString graphicText(const QImage &image, const QString &fileName);
// Decodes image bytes; data that is truncated, of no known kind or larger than the size cap
// raises a report error instead of giving an empty picture.
KRTCOMMON_EXPORT QImage pictureFromData(const QByteArray &data);
// Sides above what the painter can address are refused whatever the pixel cap says.
constexpr int kMaxPictureSide = 32767;
// The most pixels a picture may have before it is decoded (100 megapixels at first).
KRTCOMMON_EXPORT qint64 maxPicturePixels();
KRTCOMMON_EXPORT void setMaxPicturePixels(qint64 pixels);

KRTCOMMON_EXPORT Qt::Alignment krtAlignmentToQtAlignment(KRTHorzAlignment horz, KRTVertAlignment vert);

} // namespace krt
