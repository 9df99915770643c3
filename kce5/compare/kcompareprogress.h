#pragma once
// How the steps of a comparison report progress: each step object owns a delegate that carries
// its percent, and the controller passes the values on to the views through the observer.
#include "kdokce5file_global.h"

#include <QObject>
#include <QString>

class KDOKCE5FILE_EXPORT KCompareProgressDelegate : public QObject {
    Q_OBJECT
public:
    explicit KCompareProgressDelegate(QObject *parent = nullptr);
    ~KCompareProgressDelegate() override;

    // The last value set; -1 before any.
    int value() const { return m_nValue; }

Q_SIGNALS:
    void valueChanged(int value);

public Q_SLOTS:
    void setValue(int v);

private:
    int m_nValue = -1;
};

class KDOKCE5FILE_EXPORT ICompareProgressObserver {
public:
    ICompareProgressObserver(const ICompareProgressObserver &) = default;
    ICompareProgressObserver &operator=(const ICompareProgressObserver &) = default;
    virtual ~ICompareProgressObserver();
    // The project id is the data source's, not the file name.
    virtual void onProgressValueChanged(const QString &projectId, int value) = 0;

protected:
    ICompareProgressObserver() = default;
};

// Writes every value as a debug line; for trying the controller by hand.
class KDOKCE5FILE_EXPORT KCETest : public ICompareProgressObserver {
public:
    KCETest() = default;
    void onProgressValueChanged(const QString &projectId, int value) override;
};

// A test entry of the library; does nothing.
extern "C" KDOKCE5FILE_EXPORT void gTestCompare();
