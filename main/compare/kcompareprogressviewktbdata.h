#pragma once
// The progress list's data over the comparison model's OpenFiles table: one row per record.
#include "ikcompareprogressdatasource.h"

#include "ktb/ktbhandles.h"

#include <QObject>

class KDiffDataSource;

class KCompareProgressViewKtbData : public QObject, public IKCompareProgressDataSource {
    Q_OBJECT
public:
    explicit KCompareProgressViewKtbData(QObject *parent = nullptr);

    // Binds OpenFiles of the window's model; a missing table leaves no rows.
    void init(KDiffDataSource *source);

    int count() override;
    QString name(int row) override;
    int percent(int row) override;
    bool isError(int row) override;
    QString errorText(int row) override;

    QString filePath(int row);
    QString uuid(int row);
    void setPercent(int row, int value);
    void setUuid(int row, const QString &id);
    void setFinished(int row, bool finished);
    void setError(int row, int code);
    // The first row whose uuid is exactly the id; -1 when none.
    int indexOfUuid(const QString &id);
    // True without a table and for an empty one.
    bool isAllFinished();

private:
    KTBRecord record(int row);

    KDiffDataSource *m_source = nullptr;
    KTBModel m_model;
    KTBTable m_table;
};
