#pragma once
// The report bundle: one file holding a template with the data of every source of its data
// store, so a report opens later without its databases. The data travels as temporary model
// tables; loaded sources are model data sources over them, kept alive by the builder.
#include "krtcommonexport.h"
#include "krtwrappers.h"
#include "ktb/ktbhandles.h"
#include <QString>
#include <QVector>

class KRTCOMMON_EXPORT CKRTReportBuilder {
public:
    CKRTReportBuilder();
    CKRTReportBuilder(const CKRTReportBuilder &) = delete;
    CKRTReportBuilder &operator=(const CKRTReportBuilder &) = delete;
    ~CKRTReportBuilder();

    KRTDataStore dataStore() const { return m_dataStore; }
    KRTMetaData metaData() const { return m_metaData; }
    void setDataStore(const KRTDataStore &store);
    void setMetaData(const KRTMetaData &metaData);
    // The template's parameters; setParams merges the given ones into them.
    KRTParameters params() const;
    void setParams(const KRTParameters &params);

    // A zip-compressed bundle file.
    void saveToFile(const QString &path);
    // A bundle file, zipped or plain XML. Template and data store are replaced only when the
    // whole file has been read; a failure leaves both as they were, and a file too large for the
    // memory left raises the report error naming it.
    void loadFromFile(const QString &path);
    // The bundle as uncompressed XML with the root "Report"; setXMLString reads such a text
    // (an empty text does nothing).
    QString xmlString();
    void setXMLString(const QString &text);

    // The most bytes a bundle file, and its unzipped entry, may hold (1 GiB at first).
    static qint64 maxEntrySize();
    static void setMaxEntrySize(qint64 bytes);

private:
    void loadFile(const QString &path);

    KRTDataStore m_dataStore;
    KRTMetaData m_metaData;
    QVector<KTBTable> m_tables; // back the loaded sources
};

// Saves a bundle of the data store and the template, with the parameters merged into the
// template's own.
KRTCOMMON_EXPORT void saveReportToFile(const KRTDataStore &store, const KRTMetaData &metaData,
                                       const KRTParameters &params, const QString &path);
