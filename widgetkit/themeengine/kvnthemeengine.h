#pragma once
// The theme engine: theme name to style-sheet and look-values files per widget class, the kit's
// proxy styles through registered factories, and re-styling of the widgets that asked when the
// theme changes. GUI thread only. Callers include "themeengine/kvnthemeengine.h".
#include "kvnthemeengineexport.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <map>
#include <vector>

class QSettings;
class QStyle;
class QWidget;

// The kinds of the kit's proxy styles.
enum StyleType {
    FramelessWindowStyle = 0,
    SpinBoxStyle = 1,
    SliderStyle = 2,
    ScrollStyle = 3,
};

class KVNTHEMEENGINE_EXPORT IKVNStyleFactory {
public:
    IKVNStyleFactory();
    IKVNStyleFactory(const IKVNStyleFactory &other);
    IKVNStyleFactory &operator=(const IKVNStyleFactory &other);
    // A new style that the caller owns.
    virtual QStyle *createStyle() = 0;
    virtual ~IKVNStyleFactory();
};

class KVNTHEMEENGINE_EXPORT IKVNThemeEngine {
public:
    IKVNThemeEngine();
    IKVNThemeEngine(const IKVNThemeEngine &other);
    IKVNThemeEngine &operator=(const IKVNThemeEngine &other);

    // The style sheet of the object's class (Latin-1 text); registers the object.
    virtual QString getQssString(QObject *object) = 0;
    virtual QString getQssFileName(QObject *object) = 0;
    virtual void setCurrentTheme(QString name) = 0;
    // The look-values file of the object's class; registers a widget.
    virtual QString getIniFilePath(QObject *object) = 0;
    // A new style of the type, or null when no factory is registered for it.
    virtual QStyle *getStyle(StyleType type, QWidget *widget) = 0;
    virtual void registStyleFactory(StyleType type, IKVNStyleFactory *factory) = 0;
    virtual void themeChanged() = 0;

protected:
    ~IKVNThemeEngine();
};

#define IKVNThemeEngine_iid "IKVNThemeEngine"
Q_DECLARE_INTERFACE(IKVNThemeEngine, IKVNThemeEngine_iid)

class KVNTHEMEENGINE_EXPORT CKVNThemeEngine : public QObject, public IKVNThemeEngine {
    Q_OBJECT
    Q_INTERFACES(IKVNThemeEngine)
public:
    CKVNThemeEngine();
    ~CKVNThemeEngine() override;

    QString getQssString(QObject *object) override;
    QString getQssFileName(QObject *object) override;
    void setCurrentTheme(QString name) override;
    QString getIniFilePath(QObject *object) override;
    QStyle *getStyle(StyleType type, QWidget *widget) override;
    void registStyleFactory(StyleType type, IKVNStyleFactory *factory) override;

    QString currentTheme() const { return m_currentTheme; }
    // The theme ini that is open (empty before the first theme).
    QString themeIniPath() const;
    bool isRegistered(const QObject *object) const;
    bool isStyled(const QWidget *widget) const;

Q_SIGNALS:
    void themeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString classKey(const QObject *object) const;
    QString themeFolder() const;
    void registerObject(QObject *object, bool filter);
    void forget(QObject *object);
    void releaseStyle(QStyle *style);
    bool styleInUse(const QStyle *style) const;
    void sweepRetired();
    void restyle();

    QString m_currentTheme;
    QSettings *m_settings = nullptr;
    std::vector<QObject *> m_registered;
    std::map<StyleType, IKVNStyleFactory *> m_factories;
    std::map<QWidget *, StyleType> m_styled;
    // The style last handed out or installed for each styled widget; released once replaced.
    std::map<QWidget *, QPointer<QStyle>> m_issued;
    // Replaced styles waiting until no widget uses them.
    std::vector<QPointer<QStyle>> m_retired;
    bool m_sweepPending = false;
};

// The process-wide engine, created on first use with the theme "Default".
KVNTHEMEENGINE_EXPORT IKVNThemeEngine *KVNThemeEngine();
KVNTHEMEENGINE_EXPORT QString getQssString(QObject *object);
KVNTHEMEENGINE_EXPORT QString getQssFileName(QObject *object);
KVNTHEMEENGINE_EXPORT QString getIniFilePath(QObject *object);
KVNTHEMEENGINE_EXPORT void setCurrentTheme(QString name);
KVNTHEMEENGINE_EXPORT QStyle *getStyle(StyleType type, QWidget *widget);
KVNTHEMEENGINE_EXPORT void registStyleFactory(StyleType type, IKVNStyleFactory *factory);
