/*
 * Stores rim options, each a cell range with four side values and an enabled flag, and works out
 * the rims a block of cells gets from them. CKRTRimSetting holds one reference to each list entry
 * and gives it up on removal, clearing or destruction. calcCellRims() draws each enabled option
 * around the outline of the cells it covers and merges the options by taking the largest value per
 * side. Both classes clone themselves and go to and from XML, and a failed load leaves the
 * existing list untouched.
 */
#include "krtrimsetting.h"
#include "kvnxml/kvnxml.h"
#include <QDomElement>
#include <algorithm>
#include <stdexcept>

namespace {

const QString kRimEnabled = QStringLiteral("Enabled");
const QString kRimLeft = QStringLiteral("Left");
const QString kRimRight = QStringLiteral("Right");
const QString kRimTop = QStringLiteral("Top");
const QString kRimBottom = QStringLiteral("Bottom");
const QString kRimCaption = QStringLiteral("Caption");
const QString kRimRangeLeft = QStringLiteral("RangeLeft");
const QString kRimRangeRight = QStringLiteral("RangeRight");
const QString kRimRangeTop = QStringLiteral("RangeTop");
const QString kRimRangeBottom = QStringLiteral("RangeBottom");
const QString kRimOptionTag = QStringLiteral("TKRTRimOption");

} // namespace

CKRTRimOption::~CKRTRimOption() = default;

HRESULT CKRTRimOption::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTRimOption) {
        *out = static_cast<IKRTRimOption *>(this);
        // The caller receives a counted reference and has to release it.
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

IKRTRimOption *CKRTRimOption::clone()
{
    CKRTRimOption *copy = new CKRTRimOption;
    copy->m_caption = m_caption;
    copy->m_enabled = m_enabled;
    copy->m_left = m_left;
    copy->m_top = m_top;
    copy->m_right = m_right;
    copy->m_bottom = m_bottom;
    QRect rect;
    range(rect);
    copy->setRange(rect);
    // The copy is handed over with one reference, which belongs to the caller.
    copy->AddRef();
    return copy;
}

void CKRTRimOption::range(QRect &rect)
{
    // QRect keeps its four coordinates exactly, whatever width they make.
    rect.setCoords(m_rangeLeft, m_rangeTop, m_rangeRight, m_rangeBottom);
}

void CKRTRimOption::setRange(const QRect &rect)
{
    int left, top, right, bottom;
    rect.getCoords(&left, &top, &right, &bottom);
    // Left and top are raised to at least 1, while right and bottom are taken as given. A range of
    // (-1, 0) to (4, 6) is kept as (1, 1) to (4, 6).
    m_rangeLeft = std::max(left, 1);
    m_rangeTop = std::max(top, 1);
    m_rangeRight = right;
    m_rangeBottom = bottom;
}

void CKRTRimOption::loadFromXMLNode(const QDomElement &e)
{
    setEnabled(readBoolFromXMLAttr(e, kRimEnabled, false));
    setLeft(uint8_t(readIntFromXMLAttr(e, kRimLeft, 0)));
    setRight(uint8_t(readIntFromXMLAttr(e, kRimRight, 0)));
    setTop(uint8_t(readIntFromXMLAttr(e, kRimTop, 0)));
    setBottom(uint8_t(readIntFromXMLAttr(e, kRimBottom, 0)));
    setCaption(readStrFromXMLAttr(e, kRimCaption, QString()));
    // Bounds from a file stay as written: older files hold -1 for "from the first".
    m_rangeLeft = readIntFromXMLAttr(e, kRimRangeLeft, 0);
    m_rangeRight = readIntFromXMLAttr(e, kRimRangeRight, 0);
    m_rangeTop = readIntFromXMLAttr(e, kRimRangeTop, 0);
    m_rangeBottom = readIntFromXMLAttr(e, kRimRangeBottom, 0);
}

void CKRTRimOption::saveToXMLNode(QDomElement &e)
{
    writeBoolToXMLAttr(e, kRimEnabled, m_enabled, false);
    writeIntToXMLAttr(e, kRimLeft, m_left, 0);
    writeIntToXMLAttr(e, kRimRight, m_right, 0);
    writeIntToXMLAttr(e, kRimTop, m_top, 0);
    writeIntToXMLAttr(e, kRimBottom, m_bottom, 0);
    // Always written, as the user set it.
    e.setAttribute(kRimCaption, m_caption);
    writeIntToXMLAttr(e, kRimRangeLeft, m_rangeLeft, 0);
    writeIntToXMLAttr(e, kRimRangeRight, m_rangeRight, 0);
    writeIntToXMLAttr(e, kRimRangeTop, m_rangeTop, 0);
    writeIntToXMLAttr(e, kRimRangeBottom, m_rangeBottom, 0);
}

CKRTRimSetting::~CKRTRimSetting() { clear(); }

HRESULT CKRTRimSetting::_QueryInterface(REFIID iid, void **out)
{
    if (iid == IID_IKRTRimSetting) {
        *out = static_cast<IKRTRimSetting *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IXMLPersistent) {
        *out = static_cast<IXMLPersistent *>(this);
        AddRef();
        return S_OK;
    }
    return KInterfaceObject::_QueryInterface(iid, out);
}

void CKRTRimSetting::clear()
{
    // The list is emptied before any option is released, so code run by a release sees an empty
    // setting and no half-released entries.
    std::vector<CKRTRimOption *> options;
    options.swap(m_options);
    for (CKRTRimOption *option : options)
        option->Release();
}

IKRTRimSetting *CKRTRimSetting::clone()
{
    CKRTRimSetting *copy = new CKRTRimSetting;
    // The reference is taken before anything can fail, so the Release() in the handler destroys
    // the copy, and its destructor then frees the options cloned so far.
    copy->AddRef();
    try {
        // With the space reserved, push_back() cannot fail after clone() has returned a reference
        // that nothing else holds yet.
        copy->m_options.reserve(m_options.size());
        // Options are cloned too, so changing one in the copy does not affect this setting.
        for (CKRTRimOption *option : m_options)
            copy->m_options.push_back(static_cast<CKRTRimOption *>(option->clone()));
    } catch (...) {
        copy->Release();
        throw;
    }
    return copy;
}

// The returned pointer is borrowed and lasts only while the option is held. Use items() for a
// counted one. A negative index is tested first, before the cast to size_t would make it large.
CKRTRimOption *CKRTRimSetting::optionObj(int index) const
{
    if (index < 0 || size_t(index) >= m_options.size())
        throw std::out_of_range("rim option index out of range");
    return m_options[size_t(index)];
}

IKRTRimOption *CKRTRimSetting::items(int32_t index)
{
    CKRTRimOption *option = optionObj(index);
    option->AddRef();
    return option;
}

int32_t CKRTRimSetting::addRimOption(IKRTRimOption *option)
{
    // A null pointer and a foreign implementation both give null here and are refused before the
    // list changes.
    CKRTRimOption *object = dynamic_cast<CKRTRimOption *>(option);
    if (!object)
        throw std::invalid_argument("not a rim option of this engine");
    // Growing first means that nothing can fail once the reference has been taken.
    m_options.reserve(m_options.size() + 1);
    object->AddRef();
    // The object itself is stored, not a copy, so later changes made by its holder show up in
    // calcCellRims(). Adding it twice makes two entries, each with its own reference.
    m_options.push_back(object);
    return int32_t(m_options.size() - 1);
}

CKRTRimOption *CKRTRimSetting::addNewRimOption()
{
    m_options.reserve(m_options.size() + 1);
    CKRTRimOption *option = new CKRTRimOption;
    option->AddRef();
    m_options.push_back(option);
    // Borrowed: the one reference taken belongs to the list.
    return option;
}

int32_t CKRTRimSetting::removeRimOption(IKRTRimOption *option)
{
    for (size_t i = 0; i < m_options.size(); ++i) {
        if (static_cast<IKRTRimOption *>(m_options[i]) == option) {
            CKRTRimOption *gone = m_options[i];
            // Erased before the release, so the list does not hold a pointer to a destroyed
            // option. Later options move down one index, and if the option was added twice only
            // the first entry goes.
            m_options.erase(m_options.begin() + std::ptrdiff_t(i));
            gone->Release();
            return int32_t(i);
        }
    }
    return -1;
}

// The cells must come row by row with cellsPerRow in each, since neighbours are found by position
// in the list. An empty list or a width of zero or less returns the input unchanged, which also
// keeps the modulo below from dividing by zero.
KRTCellRims CKRTRimSetting::calcCellRims(const KRTCellRims &cells, int32_t cellsPerRow)
{
    KRTCellRims result = cells;
    if (cellsPerRow <= 0 || cells.empty())
        return result;
    const size_t n = size_t(cellsPerRow);
    std::vector<char> inside(cells.size());
    for (CKRTRimOption *option : m_options) {
        if (!option->enabled())
            continue;
        // Each option starts from the input cells, not from the result so far, so options do not
        // disturb each other and their order does not matter.
        KRTCellRims work = cells;
        for (size_t i = 0; i < work.size(); ++i) {
            // Coverage is decided by the cell's own column and row, not by its position in the
            // list, so the block may start anywhere in the grid.
            inside[i] = option->contains(work[i].col, work[i].row);
            if (inside[i]) {
                work[i].left = option->left();
                work[i].top = option->top();
                work[i].right = option->right();
                work[i].bottom = option->bottom();
            }
        }
        for (size_t i = 0; i < work.size(); ++i) {
            // A side shared by two covered cells is inside the range and gets no rim. With two
            // covered cells side by side and all sides 2, the left one keeps left 2 and right 0,
            // the right one left 0 and right 2.
            if (i >= n && inside[i] && inside[i - n]) {
                work[i].top = 0;
                work[i - n].bottom = 0;
            }
            // The modulo test skips the first cell of each row, whose predecessor in the list is
            // the end of the row above and not a neighbour.
            if (i % n > 0 && inside[i] && inside[i - 1]) {
                work[i].left = 0;
                work[i - 1].right = 0;
            }
        }
        for (size_t i = 0; i < work.size(); ++i) {
            if (!inside[i])
                continue;
            // The larger value wins, so a zeroed inner side cannot erase a rim that was already
            // there. An incoming right of 3 stays 3 under an option with right 1.
            result[i].left = std::max(result[i].left, work[i].left);
            result[i].top = std::max(result[i].top, work[i].top);
            result[i].right = std::max(result[i].right, work[i].right);
            result[i].bottom = std::max(result[i].bottom, work[i].bottom);
        }
    }
    return result;
}

void CKRTRimSetting::saveToXMLNode(QDomElement &element)
{
    clearNodes(element);
    for (CKRTRimOption *option : m_options) {
        QDomElement child = addChild(element, kRimOptionTag);
        option->saveToXMLNode(child);
    }
}

void CKRTRimSetting::loadFromXMLNode(const QDomElement &element)
{
    // Read whole before the list is replaced.
    std::vector<CKRTRimOption *> loaded;
    try {
        // Every child element is read as an option, whatever its tag.
        for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            loaded.reserve(loaded.size() + 1);
            CKRTRimOption *option = new CKRTRimOption;
            option->AddRef();
            // The option is in the list before it is parsed, so the handler below releases it as
            // well if its loading throws.
            loaded.push_back(option);
            option->loadFromXMLNode(child);
        }
    } catch (...) {
        for (CKRTRimOption *option : loaded)
            option->Release();
        throw;
    }
    clear();
    // After clear() the list is empty, so the swap hands over the new options with their
    // references and leaves nothing in the local vector to release.
    m_options.swap(loaded);
}
