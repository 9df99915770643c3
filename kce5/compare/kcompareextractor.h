#pragma once
// The open step of a comparison: a work folder for the project, the pricing file unpacked into
// it (or a bid XML document converted), and the project facts read into the data source.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>

class KCompareDataSource;
class KCompareProgressDelegate;

class KDOKCE5FILE_EXPORT KCompareExtractor : public QObject {
    Q_OBJECT
public:
    explicit KCompareExtractor(KCompareDataSource *dataSource = nullptr);
    ~KCompareExtractor() override;

    void setDataSource(KCompareDataSource *dataSource) { m_pDataSource = dataSource; }
    KCompareDataSource *dataSource() const { return m_pDataSource; }
    KCompareProgressDelegate *progressDelegate() const { return m_pDelegate; }
    // 0 opened; 1 unreadable archive or unwritable file; 2 no model, estimate type not 1 or
    // tables missing; 3 engine exception; 17 model not opened; -1 no XML converter; 20 no data
    // source.
    int result() const { return m_nResult; }
    QString workFolder() const { return m_strWorkFolder; }

    Q_INVOKABLE void openCurCompareFile();

Q_SIGNALS:
    void sig_finished();

private:
    KCompareDataSource *m_pDataSource = nullptr;
    QString m_strMainModel;
    QString m_strWorkFolder;
    QString m_strUnzipFolder;
    int m_nResult = 0;
    KCompareProgressDelegate *m_pDelegate = nullptr;
};
