#include "krtgridfixture.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krterrors.h"
#include "kvnxml/kvnxml.h"

namespace {

const QString kFixCells = QStringLiteral("Cells");
const QString kFixCell = QStringLiteral("Cell");
const QString kFixRow = QStringLiteral("Row");
const QString kFixCol = QStringLiteral("Col");
const QString kFixMerged = QStringLiteral("IsMerged");

} // namespace

KRTGridTestCell::KRTGridTestCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, CKRTMatrix *owner)
    : CKRTViewCell(formatPool, optionPool)
{
    setOwner(owner);
}

void KRTGridTestCell::loadFromXML(const QDomElement &element)
{
    CKRTViewCell::loadFromXML(element);
    setIsMerged(readBoolFromXMLAttr(element, kFixMerged, false));
    if (formatObj())
        formatObj()->loadFromXML(element);
    if (optionObj())
        optionObj()->loadFromXML(element);
}

void KRTGridTestCell::saveToXML(QDomElement &element)
{
    CKRTViewCell::saveToXML(element);
    writeBoolToXMLAttr(element, kFixMerged, isMerged(), false);
    if (formatObj())
        formatObj()->saveToXML(element);
    if (optionObj())
        optionObj()->saveToXML(element);
}

KRTGridTestMatrix::KRTGridTestMatrix(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool, int colCount,
                                     int rowCount)
    : CKRTViewMatrix(formatPool, optionPool, 0, 0)
{
    // Counted here, where the factory below makes the cells.
    setColCount(colCount);
    setRowCount(rowCount);
}

CKRTCell *KRTGridTestMatrix::createCell(CKRTCellFormatPool *formatPool, CKRTCellOptionPool *optionPool)
{
    return new KRTGridTestCell(formatPool, optionPool, this);
}

void KRTGridTestMatrix::merge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CKRTViewMatrix::merge(left, top, right, bottom);
    for (int r = top; r <= bottom && r < rowCount(); ++r)
        for (int c = left; c <= right && c < colCount(); ++c)
            if (auto *cell = dynamic_cast<CKRTViewCell *>(cellObj(c, r)))
                cell->setIsMerged(r != top || c != left);
}

void KRTGridTestMatrix::unMerge(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    CKRTViewMatrix::unMerge(left, top, right, bottom);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right && c < colCount(); ++c)
            if (auto *cell = dynamic_cast<CKRTViewCell *>(cellObj(c, r)))
                cell->setIsMerged(false);
}

void KRTGridTestMatrix::saveToXMLNode(QDomElement &element)
{
    CKRTViewMatrix::saveToXMLNode(element);
    QDomElement cells = addChild(element, kFixCells);
    // A cell that writes nothing of its own is left out, and its element serves the next cell:
    // a grid of new cells makes no element per cell.
    QDomElement child;
    for (int r = 0; r < rowCount(); ++r)
        for (int c = 0; c < colCount(); ++c) {
            CKRTCell *cell = cellObj(c, r);
            if (!cell)
                continue;
            if (child.isNull() || child.hasChildNodes())
                child = element.ownerDocument().createElement(kFixCell);
            cell->saveToXML(child);
            if (child.attributes().count() == 0)
                continue;
            writeIntToXMLAttr(child, kFixRow, r, 0);
            writeIntToXMLAttr(child, kFixCol, c, 0);
            cells.appendChild(child);
            child = QDomElement();
        }
    if (!cells.hasChildNodes())
        element.removeChild(cells);
}

void KRTGridTestMatrix::loadFromXMLNode(const QDomElement &element)
{
    const QDomElement cells = findChildNode(element, kFixCells);
    // Positions are read before the grid changes, so a bad one leaves it as it was.
    for (QDomElement e = cells.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        readIntAttrStrict(e, kFixRow, 0);
        readIntAttrStrict(e, kFixCol, 0);
    }
    CKRTViewMatrix::loadFromXMLNode(element);
    for (QDomElement e = cells.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const int r = readIntAttrStrict(e, kFixRow, 0);
        const int c = readIntAttrStrict(e, kFixCol, 0);
        if (r < 0 || r >= rowCount() || c < 0 || c >= colCount())
            continue;
        if (CKRTCell *cell = cellObj(c, r))
            cell->loadFromXML(e);
    }
}

QDomDocument krtParseGridDocument(const QByteArray &xml)
{
    QDomDocument doc;
    QString error;
    int line = 0, column = 0;
    if (!doc.setContent(xml, &error, &line, &column) || doc.documentElement().isNull())
        krtError(QStringLiteral("XML 文档已损坏（第 %1 行第 %2 列）：%3").arg(line).arg(column).arg(error), -1);
    return doc;
}
