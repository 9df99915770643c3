#pragma once
// The engine's counted list of texts, and small list text helpers of the model and the
// query language.
#include "kinterfaceobject.h"
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>

// {6B0C3E52-9A17-4D2E-B8F1-3C75E0A4D912}
constexpr GUID IID_IKTBStringList = {0x6B0C3E52, 0x9A17, 0x4D2E, {0xB8, 0xF1, 0x3C, 0x75, 0xE0, 0xA4, 0xD9, 0x12}};

// Positions are 0-based; a position out of range raises code 50 except in removeAt.
struct IKTBStringList : IUnknown {
    virtual int32_t add(const QString &text) = 0; // the new count
    virtual void clear() = 0;
    virtual void removeAt(int32_t index) = 0; // out of range does nothing
    virtual void exchange(int32_t a, int32_t b) = 0;
    virtual int32_t indexOf(const QString &text) = 0; // exact; -1 when absent
    virtual void insert(int32_t index, const QString &text) = 0; // 0 <= index <= count
    virtual void move(int32_t from, int32_t to) = 0;
    virtual void remove(const QString &text) = 0; // the first exact match, if any
    virtual int32_t count() = 0;
    virtual QString items(int32_t index) = 0;

protected:
    ~IKTBStringList() = default;
};

class CKTBStringList : public KInterfaceObject, public IKTBStringList {
public:
    CKTBStringList() = default;
    explicit CKTBStringList(const QStringList &texts) : m_texts(texts) {}
    K_FORWARD_IUNKNOWN(KInterfaceObject)

    int32_t add(const QString &text) override;
    void clear() override;
    void removeAt(int32_t index) override;
    void exchange(int32_t a, int32_t b) override;
    int32_t indexOf(const QString &text) override;
    void insert(int32_t index, const QString &text) override;
    void move(int32_t from, int32_t to) override;
    void remove(const QString &text) override;
    int32_t count() override;
    QString items(int32_t index) override;

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    QStringList m_texts;
};

// Appends every entry of source, in order, to target.
void appendStringList(QStringList &target, IKTBStringList *source);
// Cuts text at the commas outside quotes, parentheses and square brackets; each piece trimmed.
void splitTopLevel(const QString &text, QStringList &parts);

// A list the query language writes back as text.
struct KDelimitedList {
    QStringList items;
    QChar delimiter = QLatin1Char(',');
    bool trimItems = false;
    bool skipEmpty = false;

    // Items joined by the delimiter and one space.
    QString text() const;
};
