#include "kvnthemeengine.h"

#include "../kvnkitfiles.h"
#include "kvncommon/kvncommonfuncs.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QSet>
#include <QSettings>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <memory>

IKVNStyleFactory::IKVNStyleFactory() = default;
IKVNStyleFactory::IKVNStyleFactory(const IKVNStyleFactory &) = default;
IKVNStyleFactory &IKVNStyleFactory::operator=(const IKVNStyleFactory &) = default;
IKVNStyleFactory::~IKVNStyleFactory() = default;

IKVNThemeEngine::IKVNThemeEngine() = default;
IKVNThemeEngine::IKVNThemeEngine(const IKVNThemeEngine &) = default;
IKVNThemeEngine &IKVNThemeEngine::operator=(const IKVNThemeEngine &) = default;
IKVNThemeEngine::~IKVNThemeEngine() = default;

namespace {

// Implemented by the kit's own styles (KVNBaseStyle): takes over what the widget's owner set on
// the replaced style. Found through the meta-object so that this library needs no style code.
void copyProperties(QStyle *fresh, QStyle *replaced)
{
    if (fresh && fresh->inherits("KVNBaseStyle"))
        QMetaObject::invokeMethod(fresh, "propertyCopy", Qt::DirectConnection, Q_ARG(QStyle *, replaced));
}

} // namespace

CKVNThemeEngine::CKVNThemeEngine()
{
    setCurrentTheme(QStringLiteral("Default"));
}

CKVNThemeEngine::~CKVNThemeEngine()
{
    delete m_settings;
}

QString CKVNThemeEngine::themeIniPath() const
{
    return m_settings ? m_settings->fileName() : QString();
}

QString CKVNThemeEngine::themeFolder() const
{
    QString folder = extractFilePath(themeIniPath());
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString CKVNThemeEngine::classKey(const QObject *object) const
{
    if (!object || !m_settings)
        return QString();
    const QString name = QString::fromLatin1(object->metaObject()->className());
    if (m_settings->contains(name))
        return name;
    const QStringList keys = m_settings->allKeys();
    for (const QString &key : keys) {
        if (!key.contains(QLatin1Char('/')) && object->inherits(key.toLatin1().constData()))
            return key;
    }
    return QString();
}

bool CKVNThemeEngine::isRegistered(const QObject *object) const
{
    return std::find(m_registered.begin(), m_registered.end(), object) != m_registered.end();
}

bool CKVNThemeEngine::isStyled(const QWidget *widget) const
{
    return m_styled.count(const_cast<QWidget *>(widget)) != 0;
}

void CKVNThemeEngine::registerObject(QObject *object, bool filter)
{
    if (!object || isRegistered(object))
        return;
    m_registered.push_back(object);
    if (filter || object->isWidgetType()) {
        object->installEventFilter(this);
    }
    if (!object->isWidgetType()) {
        // Qt sends no destroy event to plain objects: they leave through their signal, so an
        // object born later at the same address registers afresh.
        connect(object, &QObject::destroyed, this, [this](QObject *gone) { forget(gone); });
    }
    const int slot = object->metaObject()->indexOfSlot("onThemeChanged()");
    if (slot < 0) {
        qDebug("theme engine: %s has no slot onThemeChanged()", object->metaObject()->className());
        return;
    }
    connect(this, SIGNAL(themeChanged()), object, SLOT(onThemeChanged()));
}

QString CKVNThemeEngine::getQssFileName(QObject *object)
{
    const QString key = classKey(object);
    if (key.isEmpty())
        return QString();
    const QString value = m_settings->value(key).toString();
    if (value.isEmpty() || kvnkit::climbsOut(value))
        return QString();
    return themeFolder() + QStringLiteral("/Qss/") + value;
}

QString CKVNThemeEngine::getIniFilePath(QObject *object)
{
    if (object && object->isWidgetType())
        registerObject(object, true);
    const QString key = classKey(object);
    if (key.isEmpty())
        return QString();
    const QString value = m_settings->value(key).toString();
    if (value.isEmpty() || kvnkit::climbsOut(value))
        return QString();
    return themeFolder() + QStringLiteral("/Ini/") + value;
}

QString CKVNThemeEngine::getQssString(QObject *object)
{
    registerObject(object, true);
    const QString path = getQssFileName(object);
    if (path.isEmpty())
        return QString();
    return QString::fromLatin1(kvnkit::readWholeFile(path));
}

QStyle *CKVNThemeEngine::getStyle(StyleType type, QWidget *widget)
{
    if (widget) {
        if (!m_styled.count(widget))
            widget->installEventFilter(this);
        m_styled[widget] = type;
    }
    const auto found = m_factories.find(type);
    if (found == m_factories.end() || !found->second)
        return nullptr;
    QStyle *style = found->second->createStyle();
    if (widget) {
        // The engine looks after the style from now on: it is released when a theme change
        // replaces it or the widget goes; one handed out before and left unused goes too.
        QPointer<QStyle> &issued = m_issued[widget];
        QPointer<QStyle> previous = issued;
        issued = style;
        if (previous && previous != style)
            releaseStyle(previous);
    }
    return style;
}

void CKVNThemeEngine::registStyleFactory(StyleType type, IKVNStyleFactory *factory)
{
    m_factories[type] = factory;
}

void CKVNThemeEngine::setCurrentTheme(QString name)
{
    if (name == m_currentTheme)
        return;
    if (!m_currentTheme.isEmpty() && m_settings) {
        delete m_settings;
        m_settings = nullptr;
    }
    m_currentTheme = name;
    auto iniOf = [](const QString &theme) {
        return exePath() + QStringLiteral("res/Theme_") + theme + QLatin1Char('/') + theme + QStringLiteral(".ini");
    };
    const QString path = iniOf(name);
    // An oversized ini gives empty settings, as a missing one does.
    QString opened = kvnkit::iniFileUsable(path) ? path : QString();
    if (opened.isEmpty()) {
        // The shipped theme keeps the title bars and close buttons a theme without files would
        // take from frames and message boxes.
        const QString shipped = QStringLiteral("Default");
        const QString fallback = iniOf(shipped);
        if (name != shipped && kvnkit::iniFileUsable(fallback))
            opened = fallback;
        // Said once per theme: every widget that asks for its files would repeat it otherwise.
        static QSet<QString> warned;
        if (!warned.contains(name)) {
            warned.insert(name);
            if (opened.isEmpty())
                qWarning("The theme \"%s\" cannot be read from %s; the kit's windows take the application palette's colours",
                         qPrintable(name), qPrintable(QDir::toNativeSeparators(path)));
            else
                qWarning("The theme \"%s\" cannot be read from %s; the kit's windows take the theme \"%s\"",
                         qPrintable(name), qPrintable(QDir::toNativeSeparators(path)), qPrintable(shipped));
        }
    }
    m_settings = new QSettings(opened, QSettings::IniFormat);
    m_settings->sync();
    Q_EMIT themeChanged();
    restyle();
}

void CKVNThemeEngine::restyle()
{
    // Keys first: installing a style can run code that asks the engine again.
    std::vector<QWidget *> widgets;
    widgets.reserve(m_styled.size());
    for (const auto &entry : m_styled)
        widgets.push_back(entry.first);
    for (QWidget *widget : widgets) {
        const auto styled = m_styled.find(widget);
        if (styled == m_styled.end())
            continue;
        if (widget->property("persistentTheme").toBool())
            continue;
        QStyle *fresh = nullptr;
        const auto factory = m_factories.find(styled->second);
        if (factory != m_factories.end() && factory->second)
            fresh = factory->second->createStyle();
        QPointer<QStyle> &issued = m_issued[widget];
        QStyle *replaced = issued ? issued.data() : widget->style();
        copyProperties(fresh, replaced);
        QPointer<QStyle> old = issued;
        widget->setStyle(fresh);
        issued = fresh;
        if (old && old != fresh)
            releaseStyle(old);
    }
}

void CKVNThemeEngine::releaseStyle(QStyle *style)
{
    if (!style)
        return;
    m_retired.push_back(style);
    if (m_sweepPending)
        return;
    // Checked and deleted from the event loop, never while Qt may still be inside a call of the
    // style; one that some widget still uses waits for a later sweep.
    m_sweepPending = true;
    QMetaObject::invokeMethod(this, [this]() { sweepRetired(); }, Qt::QueuedConnection);
}

bool CKVNThemeEngine::styleInUse(const QStyle *style) const
{
    if (style == QApplication::style())
        return true;
    for (const auto &entry : m_issued) {
        if (entry.second == style)
            return true;
    }
    const QWidgetList all = QApplication::allWidgets();
    for (QWidget *w : all) {
        if (w->style() == style)
            return true;
        // Under a style sheet a widget shows a wrapper whose base cannot be seen: one that was
        // given a style of its own may still build on this one, unless it is a widget of the
        // engine's whose current style is known.
        if (w->testAttribute(Qt::WA_SetStyle) && w->style()->inherits("QStyleSheetStyle")) {
            const auto issued = m_issued.find(w);
            if (issued == m_issued.end() || !issued->second)
                return true;
        }
    }
    return false;
}

void CKVNThemeEngine::sweepRetired()
{
    m_sweepPending = false;
    std::vector<QPointer<QStyle>> still;
    std::vector<QStyle *> unused;
    for (const QPointer<QStyle> &style : m_retired) {
        if (!style || std::find(unused.begin(), unused.end(), style.data()) != unused.end())
            continue;
        if (styleInUse(style))
            still.push_back(style);
        else
            unused.push_back(style);
    }
    m_retired.swap(still);
    for (QStyle *style : unused)
        delete style;
}

void CKVNThemeEngine::forget(QObject *object)
{
    m_registered.erase(std::remove(m_registered.begin(), m_registered.end(), object), m_registered.end());
    if (!object->isWidgetType())
        return;
    auto *widget = static_cast<QWidget *>(object);
    m_styled.erase(widget);
    const auto issued = m_issued.find(widget);
    QPointer<QStyle> style;
    if (issued != m_issued.end()) {
        style = issued->second;
        m_issued.erase(issued);
    }
    if (style)
        releaseStyle(style);
    else if (!m_retired.empty() && !m_sweepPending) {
        // A gone widget may have been the last user of a retired style.
        m_sweepPending = true;
        QMetaObject::invokeMethod(this, [this]() { sweepRetired(); }, Qt::QueuedConnection);
    }
}

bool CKVNThemeEngine::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Destroy && watched->isWidgetType()) {
        watched->removeEventFilter(this);
        forget(watched);
    }
    return QObject::eventFilter(watched, event);
}

namespace {

std::unique_ptr<CKVNThemeEngine> &engineInstance()
{
    static std::unique_ptr<CKVNThemeEngine> engine;
    return engine;
}

CKVNThemeEngine *engine()
{
    std::unique_ptr<CKVNThemeEngine> &instance = engineInstance();
    if (!instance)
        instance.reset(new CKVNThemeEngine);
    return instance.get();
}

} // namespace

IKVNThemeEngine *KVNThemeEngine()
{
    return engine();
}

QString getQssString(QObject *object)
{
    return engine()->getQssString(object);
}

QString getQssFileName(QObject *object)
{
    return engine()->getQssFileName(object);
}

QString getIniFilePath(QObject *object)
{
    return engine()->getIniFilePath(object);
}

void setCurrentTheme(QString name)
{
    engine()->setCurrentTheme(name);
}

QStyle *getStyle(StyleType type, QWidget *widget)
{
    return engine()->getStyle(type, widget);
}

void registStyleFactory(StyleType type, IKVNStyleFactory *factory)
{
    engine()->registStyleFactory(type, factory);
}
