#pragma once
// Windows and window-like panels: how the locator sees inside them, and the form commands.
#include "katfindadapters.h"
#include "katvirtualadapters.h"

// Menu bar, central widget, toolbars, docked docks and other panels, status bar last.
class KATQMainWindowFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMainWindowFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    int children(ILocator *list) override;
};

class KATQDialogFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDialogFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
};

class KATQDockWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDockWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Form"); }
    int children(ILocator *list) override;
};

class KATQMdiSubWindowFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMdiSubWindowFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Form"); }
};

class KATKWBFuncImageWidgetFindAdapter : public KATQWidgetFindAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBFuncImageWidgetFindAdapter(QObject *pControl) : KATQWidgetFindAdapter(pControl) {}
    QString typeName() override { return QStringLiteral("Form"); }
    QString name() override { return QStringLiteral("KWBFuncImageWidget"); }
    int children(ILocator *list) override { return list->count(); }
};

class KATQFormAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQFormAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
};

class KATQDialogAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDialogAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
};

// Docks and sub-windows are no windows while they sit inside their main window or area.
class KATQDockWidgetAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQDockWidgetAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
    void close() override;
    void active() override;
};

class KATQMdiSubWindowAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATQMdiSubWindowAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
    void close() override;
    void active() override;
};

class KATKWBFuncImageWidgetAdapter : public KATVirtualFormAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBFuncImageWidgetAdapter(QObject *pControl) : KATVirtualFormAdapter(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IForm::staticMetaObject; }
    // The panel draws its close mark 20 pixels in from its top-right corner.
    void close() override;
};

namespace kat {

// The form adapter serves windows only; other widgets get no match.
int windowDistance(QObject *object);

} // namespace kat
