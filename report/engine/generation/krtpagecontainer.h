#pragma once
// Result pages and the containers that hold the pages of one report with their shared format
// pool, and lists of containers numbered as one run of pages; both are kept in files as XML,
// plain or zipped.
#include "ikrtengine.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "krtattribs.h"
#include "krtpagesetting.h"
#include "krtprevformat.h"
#include "krtprevmatrix.h"
#include "krtpreviewevents.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class CKRTImage;
class CKRTMetaData;
class CKRTPageContainer;
class QDomDocument;
class QXmlStreamReader;
namespace krtpagexml {
class Writer;
}

class CKRTPage : public KNoRefInterfaceObject, public IKRTPage, public IXMLPersistent {
public:
    explicit CKRTPage(CKRTPageContainer *owner);
    CKRTPage(const CKRTPage &) = delete;
    CKRTPage &operator=(const CKRTPage &) = delete;
    ~CKRTPage() override;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    IKRTPrevMatrix *addGrid() override { return appendGrid(); }
    void clear() override { m_grids.clear(); }
    void Delete(int32_t index) override { deleteGrid(index); }
    IKRTAttribs *attribs() override { return &m_attribs; }
    int32_t gridCount() override { return int32_t(m_grids.size()); }
    IKRTPrevMatrix *grids(int32_t index) override { return gridAt(index); }
    IKRTPageSetting *setting() override { return &m_setting; }
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    CKRTPrevMatrix *appendGrid();
    // Outside the list: "存取访问越界！".
    CKRTPrevMatrix *gridAt(int index) const;
    void deleteGrid(int index);
    CKRTPageContainer *owner() const { return m_owner; }
    CKRTPageSetting &pageSetting() { return m_setting; }
    CKRTPageAttribs &pageAttribs() { return m_attribs; }
    // loadFromXMLNode over the page element the reader stands on.
    void loadFromXmlStream(QXmlStreamReader &reader);
    // saveToXMLNode as text, into the page element the writer has open.
    void writeXml(krtpagexml::Writer &writer);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    CKRTPageContainer *m_owner;
    CKRTPageSetting m_setting;
    CKRTPageAttribs m_attribs;
    std::vector<std::unique_ptr<CKRTPrevMatrix>> m_grids;
};

class CKRTPageContainer : public KInterfaceObject, public IKRTPageContainer, public IXMLPersistent {
public:
    CKRTPageContainer();
    CKRTPageContainer(const CKRTPageContainer &) = delete;
    CKRTPageContainer &operator=(const CKRTPageContainer &) = delete;
    ~CKRTPageContainer() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    IKRTPage *addPage() override { return appendPage(); }
    IKRTAttribs *attribs() override { return &m_attribs; }
    IKRTCellFormats *cellFormats() override { return &m_formats; }
    QString name() override { return m_name; }
    int32_t pageCount() override { return int32_t(m_pages.size()); }
    IKRTPage *pages(int32_t index) override { return pageAt(index); }
    IKRTWaterMark *waterMark() override;
    IKRTMetaData *metaData() override { return m_metaData; }
    void clear() override { m_pages.clear(); }
    void Delete(int32_t index) override { deletePage(index); }
    // A missing file, a file of another kind or a damaged one raises; the container then keeps
    // what it had.
    void loadFromFile(const QString &fileName) override;
    void loadFromOleData(const QVariant &) override {}
    // Written to a temporary file and renamed; a failed write raises and keeps the old file.
    void saveToFile(const QString &fileName, KRTFileFormat format) override;
    void saveToOleData(QVariant &, KRTFileFormat) override {}
    void setName(const QString &name) override { m_name = name; }
    void setWaterMark(IKRTWaterMark *waterMark) override;
    IKRTAllocNewPaperEvent *onAllocNewPaper() override;
    void setOnAllocNewPaper(IKRTAllocNewPaperEvent *event) override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    void setMetaData(IKRTMetaData *metaData);
    CKRTPage *appendPage();
    CKRTPage *pageAt(int index) const;
    void deletePage(int index);
    int indexOfPage(const CKRTPage *page) const;
    void notifyAllocNewPaper();
    CKRTPrevCellFormats &formats() { return m_formats; }
    CKRTPageContainerAttribs &containerAttribs() { return m_attribs; }
    const CKRTImage *backImage() const { return m_backImage.get(); }

    // The file's bytes in either form, and reading them back.
    QByteArray fileBytes(KRTFileFormat format);
    void loadFromBytes(const QByteArray &bytes);
    // loadFromXMLNode in one pass over the container element the reader stands on. False, or a
    // raise, when that pass cannot give the same result (a reader error, or pages before the
    // formats they refer to): the container is then partly read and must be restored.
    bool loadFromXmlStream(QXmlStreamReader &reader);
    // saveToXMLNode as text, into the container element the writer has open.
    void writeXml(krtpagexml::Writer &writer);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    IKRTWaterMark *m_waterMark = nullptr;
    IKRTMetaData *m_metaData = nullptr;
    QString m_name;
    std::unique_ptr<CKRTImage> m_backImage;
    CKRTPageContainerAttribs m_attribs;
    CKRTPrevCellFormats m_formats;
    std::vector<std::unique_ptr<CKRTPage>> m_pages;
    IKRTAllocNewPaperEvent *m_event = nullptr;
};

class CKRTPageContainers : public KInterfaceObject, public IKRTPageContainers, public IXMLPersistent {
public:
    CKRTPageContainers() = default;
    CKRTPageContainers(const CKRTPageContainers &) = delete;
    CKRTPageContainers &operator=(const CKRTPageContainers &) = delete;
    ~CKRTPageContainers() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t count() override { return int32_t(m_items.size()); }
    // std::out_of_range outside the list.
    IKRTPageContainer *items(int32_t index) override;
    IKRTPageContainer *itemsByPageIndex(int32_t index) override;
    IKRTPage *pageByIndex(int32_t index) override;
    int32_t pageCount() override;
    // A null container or one that is no engine container is ignored.
    void add(IKRTPageContainer *container) override;
    void clear() override;
    void Delete(int32_t index) override;
    void loadFromFile(const QString &fileName) override;
    void loadFromOleData(const QVariant &) override {}
    void saveToFile(const QString &fileName, KRTFileFormat format) override;
    void saveToOleData(QVariant &, KRTFileFormat) override {}
    void setPageMacro(bool enabled, int32_t first) override;
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // The container holding a running page index and the page's index in it; none and -1 when
    // no container holds it.
    CKRTPageContainer *containerOfPage(int index, int &local) const;
    QByteArray fileBytes(KRTFileFormat format);
    void loadFromBytes(const QByteArray &bytes);

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    std::vector<CKRTPageContainer *> m_items;
};

// One page with where it was found, for the preview's flat page index.
struct CKRTPageInfo {
    CKRTPage *page = nullptr;
    CKRTPageContainer *container = nullptr;
    CKRTPageContainers *list = nullptr;
};

class CKRTPageInfos {
public:
    void addAllPagesOfContainer(CKRTPageContainer *container);
    void addAllPagesOfList(CKRTPageContainers *list);
    const CKRTPageInfo *infoAt(int index) const;
    int count() const { return int(m_infos.size()); }
    void clear() { m_infos.clear(); }

private:
    std::vector<std::unique_ptr<CKRTPageInfo>> m_infos;
};
