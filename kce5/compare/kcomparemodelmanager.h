#pragma once
// The process-wide dictionary of the comparison model: standard element names and codes, their
// names and codes under the "08" (suffix 2) and "13" (suffix 3) naming schemes, the trade of each
// element and the display orders. Filled from the comparison-model reply; never cleared.
#include "service/kactionbase.h"

#include <QHash>
#include <QJsonArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

class KDOKCE5FILE_EXPORT KCompareModelManager : public QObject, public ILoadCompareModelObserver {
    Q_OBJECT
public:
    static KCompareModelManager *getInstance();
    static void freeInstance();

    void onLoadModelStatus(QJsonArray array) override;

    // Scheme 1 reads as 2 in the three name lookups.
    QString getStandElementName(const QString &name, int modelType, int scheme) const;
    QString getRealElementName(const QString &name, int modelType, int scheme) const;
    QString getTradeName(const QString &name, int modelType, int scheme) const;
    QString getTradeNameByStdName(const QString &name, int modelType) const;
    // -1 when absent.
    int getOrder(const QString &name, int modelType) const;
    QString getStdCodeByCode(QString code, int scheme) const;
    QString getCode(const QString &name) const;
    QString getElementCode(const QString &name) const;
    bool isTrade(const QString &name) const;
    bool hasChild(const QString &name) const;
    // The "pbsname" of the last array's entries whose "pname" is "分部分项", in array order.
    QStringList getTradeList() const;

protected:
    explicit KCompareModelManager(QObject *parent = nullptr);
    ~KCompareModelManager() override;

private:
    static KCompareModelManager *m_pInstance;
    static QMutex m_oMutex;

    QHash<QString, QString> m_mapStandName;
    QHash<QString, QString> m_mapTradeName;
    QHash<QString, QString> m_mapSchemeName;
    QHash<QString, int> m_mapOrder;
    QHash<QString, QString> m_mapCode;
    QStringList m_lstTrades;
    QHash<QString, QString> m_mapTradeByName;
    QHash<QString, QString> m_mapElementCode;
    QHash<QString, QString> m_mapStdCode;
    QJsonArray m_lastArray;
};
