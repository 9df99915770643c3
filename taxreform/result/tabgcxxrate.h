#pragma once
// The rate block of the project-information tab: one header row and one row per trade. The
// plain block computes its four columns from the conversion model (北京, 重庆, 云南, 辽宁); the
// configured block takes its columns from the province's rate-name dictionary and its rows from
// the trade tables of the regional special model.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

class TabGCXXRate : public YGZProjectManagerBase {
public:
    TabGCXXRate();
    ~TabGCXXRate() override;
    void setProject(YGZProject *project) override;
    virtual int rowCount() const;
    virtual int columnCount() const;
    virtual QString data(int row, int column) const;

private:
    void bidNodePass(YGZProject *project);
    void tradeSummaryPass(YGZProject *project);
    QStringList m_header;
    QList<QStringList> m_rows;
};

class TabGCXXRateConfig : public QObject, public TabGCXXRate {
public:
    explicit TabGCXXRateConfig(QObject *parent = nullptr);
    ~TabGCXXRateConfig() override;
    void setProject(YGZProject *project) override;
    int rowCount() const override;
    int columnCount() const override;
    QString data(int row, int column) const override;
    QMap<int, int> columnWidths() const { return m_columnWidths; }
    KTBModel conversionModel() const { return m_conversionModel; }

private:
    void loadRateNames();
    void loadTradeSummaryRates();
    void loadGCXXTradeRates();
    KTBModel regionalModel() const;
    QStringList m_columnTexts;
    QMap<QString, int> m_codeColumns;
    QMap<int, int> m_columnWidths;
    KTBModel m_conversionModel;
    QList<QStringList> m_rows;
};

// Two decimals and "%"; a text may end with "%"; a text that is no number reads 0.
QString gcxxPercentText(double value);
QString gcxxPercentText(const QString &text);
