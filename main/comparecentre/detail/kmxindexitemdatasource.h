#pragma once
// What the index item selector lists: the names of one comparison's indices of a trade.
#include <QString>
#include <QStringList>

class KMXIndexItemDataSource {
public:
    virtual void load(const QString &windowId, const QString &trade) = 0;
    virtual int count() = 0;
    virtual QString text(int i) = 0;

protected:
    // Not virtual: the owner deletes the concrete class, never through this one.
    ~KMXIndexItemDataSource() = default;
};

// The quantity indices of one trade over every project of a comparison.
class KMXQuantityIndexItemDataSource final : public KMXIndexItemDataSource {
public:
    KMXQuantityIndexItemDataSource() = default;
    ~KMXQuantityIndexItemDataSource() = default;

    // An unknown window id keeps the names loaded before.
    void load(const QString &windowId, const QString &trade) override;
    int count() override;
    QString text(int i) override;

private:
    void sortNames();

    QString m_strWindowId;
    QStringList m_lstNames;
};
