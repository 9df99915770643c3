#pragma once
// Toolbars and tabs as a user sees them: a toolbar is named by the buttons it shows, a tab widget
// or tab bar by its tab texts, and a page (or the widget in a tab) is reached by its tab's text.
#include "katfindadapters.h"
#include "katvirtualadapters.h"

class KATQToolBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQToolBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    // The shown buttons' captions (or names) joined by "|".
    QString caption() override;
    // The shown children and their descendants; separators and plain containers are not listed.
    int children(ILocator *list) override;
};

class KATQTabWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString name() override;
    // One container per enabled tab; the current page's descendants follow its container.
    int children(ILocator *list) override;
};

class KATQTabBarFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabBarFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString name() override;
    // The widgets on the left of the enabled tabs, when the current tab has one.
    int children(ILocator *list) override;
};

// A page, or a tab's widget, captioned by its tab's text, which the parent finder assigns.
class KATQTabWidgetContainerFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabWidgetContainerFindAdapter(QObject *pControl, QString caption = QString())
        : KATQWidgetFindAdapter(pControl), m_containerCaption(caption)
    {
    }
    QString caption() override { return m_containerCaption; }
    int children(ILocator *list) override;
    void setContainerCaption(const QString &caption) { m_containerCaption = caption; }

private:
    QString m_containerCaption;
};

class KATQTabBarContainerFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQTabBarContainerFindAdapter(QObject *pControl, QString caption = QString())
        : KATQWidgetFindAdapter(pControl), m_containerCaption(caption)
    {
    }
    QString caption() override { return m_containerCaption; }
    int children(ILocator *list) override;
    void setContainerCaption(const QString &caption) { m_containerCaption = caption; }

private:
    QString m_containerCaption;
};

class KATQToolBarAdapter : public KATVirtualToolBarAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQToolBarAdapter(QObject *pControl) : KATVirtualToolBarAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IToolBar::staticMetaObject; }
    // Clicks the first tool button whose text contains the name (case-sensitive).
    void select(QString strANameArr) override;
};
