#pragma once
// The design-time description of the data a template expects: tables over data sources whose
// fields have a name and a data type and no records, read from and written to the template.
#include "ikrttemplate.h"
#include "krtdatasource.h"
#include "krtdatastore.h"
#include "krttable.h"
#include <QDomElement>

class CKRTMetaFieldSchema : public CKRTFieldSchema {
public:
    CKRTMetaFieldSchema() = default;

    bool caseSensitive() override { return false; }
    KRTDataType dataType() override { return m_dataType; }
    QString displayName() override { return m_displayName; }
    KRTFieldKind fieldKind() override { return rfkData; }
    QString fieldName() override { return m_fieldName; }
    void setFieldName(const QString &name) override { m_fieldName = name; }
    // The field's position in its source, set when it is loaded.
    uint8_t index() override { return m_index; }
    QString masterDataSourceName() override { return QString(); }
    bool visible() override { return true; }

    QString asString(CKRTRecord *) override { return QString(); }
    double asFloat(CKRTRecord *) override { return 0.0; }
    int32_t asInteger(CKRTRecord *) override { return 0; }
    bool asBoolean(CKRTRecord *) override { return false; }
    QVariant asVariant(CKRTRecord *) override { return QVariant(); }
    bool isNull(CKRTRecord *) override { return false; }
    int64_t asInt64(CKRTRecord *) override { return 0; }
    uint64_t asUInt64(CKRTRecord *) override { return 0; }
    GUID asGUID(CKRTRecord *) override { return GUID{}; }

    void setDataType(KRTDataType type) { m_dataType = type; }
    void setDisplayName(const QString &name) { m_displayName = name; }
    void setIndex(uint8_t index) { m_index = index; }

private:
    QString m_fieldName;
    KRTDataType m_dataType = KRTDataType(0);
    QString m_displayName;
    uint8_t m_index = 0;
};

class CKRTMetaDataSource : public CKRTDataSource {
public:
    CKRTMetaDataSource() = default;
};

class CKRTMetaTable : public CKRTTable, public IXMLPersistent {
public:
    explicit CKRTMetaTable(IKRTDataSource *dataSource) : CKRTTable(dataSource) {}
    K_FORWARD_IUNKNOWN(CKRTTable)

    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};

class CKRTMetaDataStore : public CKRTDataStore, public IXMLPersistent {
public:
    CKRTMetaDataStore() = default;
    K_FORWARD_IUNKNOWN(CKRTDataStore)

    // Only design-time data sources are taken.
    void add(IKRTDataSource *dataSource, const QString &name, const QString &displayName) override;

    // Replaces the tables (relations stay); a damaged element raises and leaves the store as
    // it was.
    void loadFromXMLNode(const QDomElement &element) override;
    void saveToXMLNode(QDomElement &element) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;
};
