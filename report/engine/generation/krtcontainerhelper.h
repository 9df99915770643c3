#pragma once
// The paper of a report in pixels and the layout of its result pages: grid 0 is the page
// header, grid 1 the page footer, grids 2 and on the body grids. Sizes are worked out in tenths
// of a millimetre from the template's page setting and converted to pixels once.
#include <QRect>

class CKRTMetaData;
class CKRTPage;
class CKRTPageContainer;
class CKRTPageSetting;
class CKRTPrevMatrix;

class CKRTContainerHelper {
public:
    CKRTContainerHelper(CKRTMetaData *meta, CKRTPageContainer *container);

    // v tenths of a millimetre at the desktop's logical horizontal dpi, rounded.
    static int toPixels(int tenths);
    static int logicalDpi();

    int leftMargin() const;
    int rightMargin() const;
    int topMargin() const;
    int bottomMargin() const;
    int paperWidth() const;
    int paperHeight() const;
    int printableWidth() const;
    int printableHeight() const;
    int columnSpacing() const;

    int pageCount() const;
    CKRTPage *page(int k) const;
    CKRTPage *currentPage() const { return m_current; }
    int bodyGridCount(int k) const;
    CKRTPrevMatrix *bodyGrid(int k, int g) const;
    CKRTPrevMatrix *pageHeaderGrid(CKRTPage *page = nullptr) const;
    CKRTPrevMatrix *pageFooterGrid(CKRTPage *page = nullptr) const;
    CKRTPrevMatrix *lastGrid(int k) const;
    QRect gridRect(int k, int g) const;
    int remainingHeight(int k, int g) const;

    CKRTPage *newPage();
    CKRTPrevMatrix *newBodyGrid(CKRTPage *page = nullptr);
    void applyBodyLines();
    void placeGrid(int pageRow, CKRTPrevMatrix *grid) const;
    void writePageSetting(CKRTPage *page, int pageRow) const;

private:
    CKRTPageSetting *setting() const;
    int option(int type) const;

    CKRTMetaData *m_meta;
    CKRTPageContainer *m_container;
    CKRTPage *m_current = nullptr;
    int m_step = 1;
};
