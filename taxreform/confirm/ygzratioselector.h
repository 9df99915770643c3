#pragma once
// Lookups in the ratio catalogue of a model ("RatioCatalog", "Ratio"), the base of the pages'
// ratio managers that keep their confirmed options as named entries, and the Chongqing manager
// that finds a trade's overhead rate from a mapper name, a category and a location.
#include "core/ygzproject.h"
#include "ktb/ktb.h"
#include <QList>
#include <QObject>
#include <QString>

namespace YGZ {

class YGZRatioSelector : public QObject {
    Q_OBJECT
public:
    explicit YGZRatioSelector(QObject *parent = nullptr);
    ~YGZRatioSelector() override;

    virtual void setModel(const KTBModel &model);
    KTBModel model() const { return m_model; }

    QList<int> childCatalogs(int parent) const;
    QString catalogDescription(int catalog) const;
    QList<int> ratios(int catalog) const;
    QString ratioDescription(int ratio) const;
    double ratioValue(int ratio) const;
    int catalogByDescription(const QString &description) const;

private:
    KTBModel m_model;
};

struct RatioEntry {
    QString name;
    QString value;
    int kind = 0;
};

class YGZRatioManager : public QObject, public YGZProjectManagerBase {
    Q_OBJECT
public:
    explicit YGZRatioManager(QObject *parent = nullptr);
    ~YGZRatioManager() override;

    void setProject(YGZProject *project) override;
    virtual void refresh();
    virtual void loadEntries();

    const QList<RatioEntry *> &entryList() const { return entries; }

protected:
    QList<RatioEntry *> entries;
    YGZRatioSelector selector;
    int currentCatalog = -1;
    int entryCount = 0;
};

} // namespace YGZ

class YGZRatioManagerQC : public YGZ::YGZRatioManager {
    Q_OBJECT
public:
    explicit YGZRatioManagerQC(QObject *parent = nullptr) : YGZ::YGZRatioManager(parent) {}

    void loadEntries() override;

    void setProjectName(const QString &text) { setValue(0, text); }
    void setRegion(const QString &text) { setValue(1, text); }
    void setFloorArea(const QString &text) { setValue(2, text); }
    void setCategory(const QString &text) { setValue(3, text); }
    void setLocation(const QString &text) { setValue(4, text); }
    QString projectName() const { return value(0); }
    QString region() const { return value(1); }
    QString floorArea() const { return value(2); }
    QString category() const { return value(3); }
    QString location() const { return value(4); }

    int catalogIdOf(const QString &text) const { return selector.catalogByDescription(text); }
    // In percent; 0 when no catalogue, sub-catalogue or ratio matches.
    double overheadRate(const QString &mapperName) const;

private:
    void setValue(int index, const QString &text);
    QString value(int index) const;
};
