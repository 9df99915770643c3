#pragma once
// The report template: its bands with their grids, the shared pools, options, page setting,
// border setting, watermark, design-time data and parameters, read and written as one "Report"
// document, plain or zipped.
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include <QByteArray>
#include <QString>
#include <memory>

class CKRTCellExprFormatPool;
class CKRTCellFormatPool;
class CKRTCellOptionPool;
class CKRTDetailBand;
class CKRTMetaDataOptions;
class CKRTMetaDataStore;
class CKRTPageBands;
class CKRTPageSetting;
class CKRTParameters;
class CKRTRimSetting;
class CKRTWaterMark;

class CKRTMetaData : public KInterfaceObject, public IKRTMetaData2, public IXMLPersistent {
public:
    static const QString engineVersionText;
    // Deepest element nesting a template document may have.
    static constexpr int maxNesting = 256;
    // Largest template file read.
    static constexpr qint64 maxFileSize = qint64(256) << 20;

    explicit CKRTMetaData(int reportItemType = 0);
    ~CKRTMetaData() override;
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    QString description() override { return m_description; }
    IKRTDetailBand *detailBand() override;
    QString engineVersion() override { return engineVersionText; }
    QString name() override { return m_name; }
    IKRTOptions *options() override;
    IKRTPageBands *pageBands() override;
    IKRTPageSetting *pageSetting() override;
    QString version() override { return m_version; }
    QString xML() override;
    KRTHorzAlignment horzAlignment() override { return m_horzAlignment; }
    void setHorzAlignment(KRTHorzAlignment value) override { m_horzAlignment = value; }
    void setDescription(const QString &text) override { m_description = text; }
    void setName(const QString &text) override { m_name = text; }
    void setVersion(const QString &text) override { m_version = text; }
    // Empty text changes nothing; a text that is no whole document raises and changes nothing.
    void setXML(const QString &text) override;
    IKRTDataStore *metaDataStore() override;
    IKRTParameters *metaParameters() override;
    bool canSort() override { return m_canSort; }
    void setCanSort(bool value) override { m_canSort = value; }
    // Plain or zipped; a cut, damaged or oversized file raises and changes nothing.
    void loadFromFile(const QString &path) override;
    // Through a temporary file in the same folder: a failed write raises with the path and
    // leaves an old file whole.
    void saveToFile(const QString &path) override;
    IKRTWaterMark *waterMark() override;
    IKRTDetailBand *body() override { return detailBand(); }
    IKRTPageBand *header(KRTPageDisplayType display, KRTPageBandType band) override;
    IKRTPageBand *footer(KRTPageDisplayType display, KRTPageBandType band) override;
    IKRTRimSetting *rimSetting() override;
    void setRimSetting(IKRTRimSetting *setting) override;

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

    // The document as file bytes (4-space indent), and the whole load from file bytes.
    QByteArray fileBytes();
    void loadFromBytes(const QByteArray &bytes);

    CKRTDetailBand *detailBandObj() const { return m_detailBand.get(); }
    CKRTPageBands *pageBandsObj() const { return m_pageBands.get(); }
    CKRTMetaDataOptions *optionsObj() const { return m_options.get(); }
    CKRTPageSetting *pageSettingObj() const { return m_pageSetting.get(); }
    CKRTWaterMark *waterMarkObj() const { return m_waterMark; }
    CKRTRimSetting *rimSettingObj() const { return m_rimSetting; }
    CKRTParameters *parametersObj() const { return m_parameters; }
    CKRTMetaDataStore *metaDataStoreObj() const { return m_metaDataStore; }
    CKRTCellExprFormatPool *exprFormatPool() const { return m_exprFormatPool.get(); }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    // Loads the document, or on any failure puts the template back as it was and raises.
    void loadDocument(const QDomDocument &doc);

    std::unique_ptr<CKRTCellExprFormatPool> m_exprFormatPool;
    std::unique_ptr<CKRTCellFormatPool> m_formatPool;
    std::unique_ptr<CKRTCellOptionPool> m_optionPool;
    CKRTWaterMark *m_waterMark = nullptr;
    QString m_description;
    std::unique_ptr<CKRTDetailBand> m_detailBand;
    QString m_name;
    std::unique_ptr<CKRTMetaDataOptions> m_options;
    std::unique_ptr<CKRTPageBands> m_pageBands;
    std::unique_ptr<CKRTPageSetting> m_pageSetting;
    CKRTRimSetting *m_rimSetting = nullptr;
    QString m_version;
    bool m_canSort = true;
    CKRTMetaDataStore *m_metaDataStore = nullptr;
    CKRTParameters *m_parameters = nullptr;
    KRTHorzAlignment m_horzAlignment = KRTHorzAlignment(0);
};

// The document of template text; bad XML, no root or a nesting deeper than the cap raises.
QDomDocument krtParseTemplateDocument(const QByteArray &bytes);
