/*
 * Appends ten fixed colours in a fixed order, without clearing the list first, so it should arrive
 * empty.
 */
#include "ikmxhistogramdatasource.h"

void fillChartPalette(QVector<QColor> &palette)
{
    static const char *const colours[] = {"#006092", "#65d1de", "#ff9314", "#e44957", "#23a4ba",
                                          "#089f81", "#e89098", "#de9965", "#ab4c3d", "#348791"};
    for (const char *c : colours)
        palette.append(QColor(QLatin1String(c)));
}
