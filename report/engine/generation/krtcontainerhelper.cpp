/*
 * Converts page settings into device pixels and lays out the pages of a container with them.
 * Measurements pass through toPixels, and settings and options come from the metadata, or from
 * defaults when it is absent. A page made by newPage holds its header grid at index 0, its footer
 * grid at 1 and body grids from 2 on, and the body accessors hide that shift of two. newPage also
 * records the current page, which the header, footer and newBodyGrid calls use when given no page.
 */
#include "krtcontainerhelper.h"
#include "krtattribs.h"
#include "krtmetadata.h"
#include "krtoptions.h"
#include "krtpagecontainer.h"
#include "krtpagesetting.h"
#include "krtprevmatrix.h"
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace {

// Computes v * mul / div in 64 bits, rounding to nearest with halves away from zero; div must be
// positive. Negative products are negated first because integer division truncates: 100 * 96 / 254
// gives 38 and -100 gives -38.
int helperMulDiv(qint64 v, qint64 mul, qint64 div)
{
    const qint64 p = v * mul;
    return int(p >= 0 ? (p + div / 2) / div : -((-p + div / 2) / div));
}

} // namespace

CKRTContainerHelper::CKRTContainerHelper(CKRTMetaData *meta, CKRTPageContainer *container)
    : m_meta(meta), m_container(container)
{
    // The reprint option is copied once, here; changing it later does not reach the container.
    if (m_container)
        m_container->containerAttribs().setBoolValue(2, option(otAllowRePrint) != 0);
}

int CKRTContainerHelper::logicalDpi()
{
    // Screens exist only under a GUI application, so a console process, or one without a primary
    // screen, falls back to 96.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *screen = QGuiApplication::primaryScreen())
            return int(std::lround(screen->logicalDotsPerInchX()));
    return 96;
}

// 254 tenths equal one logical inch, so at 96 dpi 254 becomes 96.
int CKRTContainerHelper::toPixels(int tenths) { return helperMulDiv(tenths, logicalDpi(), 254); }

CKRTPageSetting *CKRTContainerHelper::setting() const
{
    // One default object is shared by all helpers, so callers get a non-null pointer but must not
    // modify it.
    static CKRTPageSetting defaults;
    return m_meta && m_meta->pageSettingObj() ? m_meta->pageSettingObj() : &defaults;
}

int CKRTContainerHelper::option(int type) const
{
    return m_meta && m_meta->optionsObj() ? m_meta->optionsObj()->optionObj(type)->asInteger() : 0;
}

int CKRTContainerHelper::leftMargin() const
{
    CKRTPageSetting *s = setting();
    // Binding space is added before conversion so rounding happens once: 4 + 4 tenths at 96 dpi
    // give 3 pixels, while converting separately would give 2 + 2.
    return toPixels(s->leftMargin() + (s->bindSide() == bstLeft ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::rightMargin() const
{
    CKRTPageSetting *s = setting();
    return toPixels(s->rightMargin() + (s->bindSide() == bstRight ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::topMargin() const
{
    CKRTPageSetting *s = setting();
    return toPixels(s->topMargin() + (s->bindSide() == bstTop ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::bottomMargin() const
{
    CKRTPageSetting *s = setting();
    return toPixels(s->bottomMargin() + (s->bindSide() == bstBottom ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::paperWidth() const
{
    CKRTPageSetting *s = setting();
    // Width and height trade places unless the orientation is portrait: 2100 by 2970 turned at 96
    // dpi is 1123 pixels wide.
    return toPixels(s->orientation() == poPortrait ? s->paperWidth() : s->paperHeight());
}

int CKRTContainerHelper::paperHeight() const
{
    CKRTPageSetting *s = setting();
    return toPixels(s->orientation() == poPortrait ? s->paperHeight() : s->paperWidth());
}

int CKRTContainerHelper::printableWidth() const
{
    CKRTPageSetting *s = setting();
    const int paper = s->orientation() == poPortrait ? s->paperWidth() : s->paperHeight();
    const bool bind = s->bindSide() == bstLeft || s->bindSide() == bstRight;
    // Subtracts in tenths and rounds once, so it can differ by a pixel from the converted parts:
    // 2100 less margins of 4 and 4 gives 791, whereas 794 - 2 - 2 is 790.
    return toPixels(paper - s->leftMargin() - s->rightMargin() - (bind ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::printableHeight() const
{
    CKRTPageSetting *s = setting();
    const int paper = s->orientation() == poPortrait ? s->paperHeight() : s->paperWidth();
    const bool bind = s->bindSide() == bstTop || s->bindSide() == bstBottom;
    return toPixels(paper - s->topMargin() - s->bottomMargin() - (bind ? s->bindLineSpace() : 0));
}

int CKRTContainerHelper::columnSpacing() const { return toPixels(option(otColumnSpace)); }

int CKRTContainerHelper::pageCount() const { return m_container->pageCount(); }

CKRTPage *CKRTContainerHelper::page(int k) const { return m_container->pageAt(k); }

// An out-of-range page counts as having no body grids, which also makes bodyGrid return null for
// it.
int CKRTContainerHelper::bodyGridCount(int k) const
{
    if (k < 0 || k >= pageCount())
        return 0;
    const int n = page(k)->gridCount();
    return n > 2 ? n - 2 : 0;
}

CKRTPrevMatrix *CKRTContainerHelper::bodyGrid(int k, int g) const
{
    if (g < 0 || g >= bodyGridCount(k))
        return nullptr;
    return page(k)->gridAt(g + 2);
}

CKRTPrevMatrix *CKRTContainerHelper::pageHeaderGrid(CKRTPage *p) const
{
    p = p ? p : m_current;
    return p && p->gridCount() > 0 ? p->gridAt(0) : nullptr;
}

CKRTPrevMatrix *CKRTContainerHelper::pageFooterGrid(CKRTPage *p) const
{
    p = p ? p : m_current;
    return p && p->gridCount() > 1 ? p->gridAt(1) : nullptr;
}

// Considers every grid on the page, so with no body grids this is the footer or header. The page
// index is not checked here.
CKRTPrevMatrix *CKRTContainerHelper::lastGrid(int k) const
{
    CKRTPage *p = page(k);
    return p->gridCount() > 0 ? p->gridAt(p->gridCount() - 1) : nullptr;
}

QRect CKRTContainerHelper::gridRect(int k, int g) const
{
    CKRTPrevMatrix *grid = bodyGrid(k, g);
    if (!grid)
        return QRect();
    // A QRect built from two corners includes both, so width() is the grid's total plus one.
    return QRect(QPoint(grid->left(), grid->top()),
                 QPoint(grid->left() + grid->totalSize(0), grid->top() + grid->totalSize(1)));
}

// Subtracts only body grid g, not its siblings, plus header, footer and one pixel: 1000 - 600 - 30
// - 50 - 1 leaves 319. A missing grid counts as 0, and the result goes negative when the content
// is too tall.
int CKRTContainerHelper::remainingHeight(int k, int g) const
{
    CKRTPrevMatrix *grid = bodyGrid(k, g);
    CKRTPage *p = page(k);
    const int body = grid ? grid->totalSize(1) : 0;
    const int footer = pageFooterGrid(p) ? pageFooterGrid(p)->totalSize(1) : 0;
    const int header = pageHeaderGrid(p) ? pageHeaderGrid(p)->totalSize(1) : 0;
    return printableHeight() - body - footer - header - 1;
}

CKRTPage *CKRTContainerHelper::newPage()
{
    CKRTPage *p = m_container->appendPage();
    const int n = m_container->pageCount();
    const int s = m_step;
    CKRTPageAttribs &a = p->pageAttribs();
    a.setIntValue(0, n);
    // n already includes the new page. With a step of 3, page 4 stores 4 / 3 = 1 and 4 % 3 + 1 =
    // 2; a step of zero or less stores n and 1, avoiding division by zero.
    a.setIntValue(1, s <= 0 ? n : n / s);
    a.setIntValue(2, s <= 0 ? 1 : n % s + 1);
    a.setIntValue(3, s);
    // Clears grids the page may arrive with, last first so the remaining indexes stay valid, then
    // appends header, footer and first body grid in the order the accessors expect.
    for (int i = p->gridCount() - 1; i >= 0; --i)
        p->deleteGrid(i);
    for (int i = 0; i < 3; ++i)
        p->appendGrid()->setBoundLineColor(option(otBodyLineColor));
    m_current = p;
    return p;
}

CKRTPrevMatrix *CKRTContainerHelper::newBodyGrid(CKRTPage *p)
{
    p = p ? p : m_current;
    CKRTPrevMatrix *grid = p->appendGrid();
    grid->setBoundLineColor(option(otBodyLineColor));
    return grid;
}

void CKRTContainerHelper::applyBodyLines()
{
    const int left = option(otBodyLeftLineWidth);
    const int top = option(otBodyTopLineWidth);
    const int right = option(otBodyRightLineWidth);
    const int bottom = option(otBodyBottomLineWidth);
    for (int k = 0; k < pageCount(); ++k)
        for (int g = 0; g < bodyGridCount(k); ++g)
            bodyGrid(k, g)->applyRimLines(top, left, bottom, right);
}

// Shifts the grid relative to its present position, so calling it twice moves it twice. On odd
// page rows with symmetric margins the side margins swap, binding space included. An alignment
// outside the handled ones leaves the horizontal position alone.
void CKRTContainerHelper::placeGrid(int pageRow, CKRTPrevMatrix *grid) const
{
    grid->setTop(grid->top() + topMargin());
    const bool swap = setting()->symPageMargin() && pageRow % 2 == 1;
    const int side = swap ? rightMargin() : leftMargin();
    const int align = m_meta ? int(m_meta->horzAlignment()) : 0;
    // Negative when the grid is wider than the printable area; right and centre alignment then
    // pull it leftwards.
    const int free = printableWidth() - grid->totalSize(0);
    if (align == haGeneral || align == haLeft)
        grid->setLeft(grid->left() + side);
    else if (align == haRight)
        grid->setLeft(grid->left() + free + side);
    else if (align == haCenter)
        grid->setLeft(grid->left() + free / 2 + side);
}

// Stores the resolved geometry in pixels: paper sizes are already turned for orientation and
// margins already contain the binding space.
void CKRTContainerHelper::writePageSetting(CKRTPage *p, int pageRow) const
{
    CKRTPageSetting *s = setting();
    CKRTPageSetting &out = p->pageSetting();
    const bool swap = s->symPageMargin() && pageRow % 2 == 1;
    out.setPaperNum(m_meta ? s->paperNum() : 256);
    out.setPaperWidth(paperWidth());
    out.setPaperHeight(paperHeight());
    out.setTopMargin(topMargin());
    out.setLeftMargin(swap ? rightMargin() : leftMargin());
    out.setRightMargin(swap ? leftMargin() : rightMargin());
    out.setBottomMargin(bottomMargin());
    out.setBindLineSpace(toPixels(s->bindLineSpace()));
    // The swap is already applied to the margins above, so the flag is cleared to keep it from
    // being applied again.
    out.setSymPageMargin(false);
    out.setOrientation(s->orientation());
    out.setBindSide(s->bindSide());
}
