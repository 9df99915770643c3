#pragma once
// Fee-file loaders: for one bid node and one side (business tax 0, VAT 1) they find the fee file
// that applies in the fee-file template, record its path and name on the bid node and append its
// fee lines to "Summary" of the conversion model.
#include "ygzproject.h"
#include "ktb/ktb.h"
#include <QObject>
#include <QString>

namespace YGZ {

class YGZFYLoader : public YGZProjectManagerBase {
public:
    YGZFYLoader();
    ~YGZFYLoader() override;

    YGZProject *project() const override { return YGZProjectManagerBase::project(); }
    void setProject(YGZProject *project) override;
    virtual void readBidNode();
    virtual QString feeFilePath();
    virtual void loadFeeFile();

    void setBidNodeID(int bidNodeID);
    void setUnitModel(const KTBModel &unitModel) { m_unitModel = unitModel; }
    // readConfigFolder, loadFeeFile, writeFeeFileName.
    void load();
    void readConfigFolder();
    void writeFeeFileName();

    int bidNodeID() const { return m_bidNodeID; }
    int rateType() const { return m_rateType; }
    QString feeFileName() const { return m_feeFileName; }

    // The template lookup: the regional special model's template first, then the conversion
    // model's; the first path of an existing file, else empty.
    QString findFeeFile(const QString &nameField);
    // The first applicable row's file below the configuration folder; empty when no row applies
    // or its name is no plain file name.
    QString matchTemplate(const KTBTable &rows, const QString &nameField);
    // The value of one variable of "varDict"; -1 for every failure.
    int varDictValue(int id);

    // A template's file name must name a file inside the province folder.
    static bool isPlainFileName(const QString &name);

protected:
    // The configuration folder joined with a plain file name; empty for any other name.
    QString pathInConfigFolder(const QString &name) const;

    KTBModel m_model;
    KTBModel m_unitModel;
    QString m_configFolder;
    int m_bidNodeID = -1;
    int m_rateType = 0;
    int m_dbID = -1;
    int m_normTradeID = -1;
    int m_tradeSummaryID = -1;
    QString m_feeFileName;
};

class YGZYYSFYLoader : public YGZFYLoader {
public:
    YGZYYSFYLoader() { m_rateType = 0; }
    QString feeFilePath() override;
};

class YGZZZSFYLoader : public YGZFYLoader {
public:
    YGZZZSFYLoader() { m_rateType = 1; }
    QString feeFilePath() override;
};

// The variants of Xinjiang and Gansu: a regional special model with a "QJXX" row decides by the
// template row flagged "预算价" alone.
class YGZFYLoaderXJ : public QObject, public YGZFYLoader {
    Q_OBJECT
public:
    explicit YGZFYLoaderXJ(QObject *parent = nullptr) : QObject(parent) {}

protected:
    QString provinceRulePath(const QString &nameField);
};

class YGZFYLoaderXJ_YYS : public YGZFYLoaderXJ {
    Q_OBJECT
public:
    explicit YGZFYLoaderXJ_YYS(QObject *parent = nullptr) : YGZFYLoaderXJ(parent) { m_rateType = 0; }
    QString feeFilePath() override;
};

class YGZFYLoaderXJ_ZZS : public YGZFYLoaderXJ {
    Q_OBJECT
public:
    explicit YGZFYLoaderXJ_ZZS(QObject *parent = nullptr) : YGZFYLoaderXJ(parent) { m_rateType = 1; }
    QString feeFilePath() override;
};

} // namespace YGZ
