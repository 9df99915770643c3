#pragma once
// The three bases every adapter stands on: a control adapter offers commands over one driven
// object, a find adapter tells the locator about one object. Registered adapter classes have an
// invokable constructor taking exactly one QObject*, since the registry makes them through the
// meta-object system.
#include <QMetaObject>
#include <QObject>
#include <QRect>
#include <QString>

class IFindAdapter;

class IControlAdapter : public QObject {
    Q_OBJECT
public:
    // The command interface whose slots (and those of its bases below QObject) are the commands.
    virtual QMetaObject interfaceMetaObject() const = 0;
    virtual QObject *object() const = 0;
    virtual bool enabled() = 0;
};

// The base of every control adapter, with the bodies of the base commands.
class IControl : public IControlAdapter {
    Q_OBJECT
public:
    explicit IControl(QObject *control);
    ~IControl() override;

    QObject *object() const override;
    // The adapter deletes the driven object with itself (wrappers made for one request).
    void setOwnsObject(bool owns) { m_ownsObject = owns; }
    bool ownsObject() const { return m_ownsObject; }

public Q_SLOTS:
    virtual bool find();
    virtual void rightClick();
    virtual void dbClick();
    virtual void active();
    virtual void sendKey(QString strACAKey);
    virtual void sendWheel(int delta);
    bool enabled() override;

public:
    // Not a command: edit adapters answer readOnly with it.
    virtual bool isReadOnly();

    [[noreturn]] static void notImplemented();
    [[noreturn]] static void throwAdapterException(const QString &message);
    // The property's value as text; "" when the object has no such property.
    static QString readPropertyText(const QObject *object, const char *name);

private:
    QObject *m_object;
    bool m_ownsObject = false;
};

// The list a locator step works on; find adapters add the adapters of their children to it.
class ILocator {
public:
    virtual ~ILocator();
    // -1 for a null adapter or one already listed, else 0.
    virtual int add(IFindAdapter *adapter) = 0;
    virtual int count() const = 0;
    virtual IFindAdapter *at(int index) const = 0;
    virtual void deleteAll() = 0;
};

class IFindAdapter : public QObject {
    Q_OBJECT
public:
    virtual QObject *object() const = 0;
    virtual QString caption() = 0;
    virtual QRect rect() = 0;
    virtual QString className() = 0;
    // Trims the caller's text in place before comparing.
    virtual bool match(QString &text, bool partial) = 0;
    virtual QString name() = 0;
    virtual void setName(const QString &name) = 0;
    virtual bool isVisible() = 0;
    virtual bool isEnabled() = 0;
    virtual QObject *control() = 0;
    virtual int children(ILocator *list) = 0;
    virtual QString property(const QString &name) = 0;
    virtual bool isVirtual() = 0;
    virtual void setOwnsObject(bool owns) = 0;
};

// Stands for a part of a widget, or a native window, that has no object of its own.
class KATVirtualControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool isEnabled() { return true; }
    virtual bool isVisible() { return true; }
    virtual void setFocus() {}
};
