/*
 * Declares the adapters through which clients drive the viewers, as a few base classes with thin
 * subclasses for single widgets. The bases fix how a coordinate becomes a screen point: the 2D and
 * 3D ones ask their proxy, the 5D one truncates the numbers it is given. Commands that a base
 * cannot serve in general have empty bodies there, and a subclass overrides those its widget
 * supports. The proxies are fetched from the control during construction and are not owned.
 */
#pragma once
// The products' viewers: 2D canvases, 3D model views, the 5D viewer and the time-line grid. Each
// viewer widget implements a proxy interface (katproxyinterfaces.h) through which model
// coordinates become screen points and viewer commands are passed on.
#include "katinterfaces.h"

// Forward declarations are enough, as the header just stores and returns pointers to these types;
// the casts in the source file need the full definitions.
class IK2DViewerProxy;
class IK3DViewerProxy;
class IKSLV5DProxy;
class IKSLV5DTimeLineGridProxy;
class QWidget;

// Base of the 2D canvases. Pointer and key commands work for any control with an IK2DViewerProxy,
// while the editor commands answer with nothing, false or an empty text. A client thus gets no
// error for a command its canvas does not support, and cannot tell that case from an empty result.
class KATK2DViewerAdapter : public IK2DViewer {
    Q_OBJECT
public:
    // Q_INVOKABLE lets the adapter be created through its meta-object. Throws when the control
    // does not implement IK2DViewerProxy.
    Q_INVOKABLE explicit KATK2DViewerAdapter(QObject *pControl);
    // Returns the interface's meta-object and not that of the concrete class. Subclasses inherit
    // this, so every 2D adapter here presents the same IK2DViewer commands.
    QMetaObject interfaceMetaObject() const override { return IK2DViewer::staticMetaObject; }

    void mouseUp(double xPos, double yPos, QString btnType, QString keyCode) override;
    void mouseDown(double xPos, double yPos, QString btnType, QString keyCode) override;
    // The key is held down around the click.
    void click(double xPos, double yPos, QString btnType, QString keyCode) override;
    void dblClick(double xPos, double yPos, QString btnType, QString keyCode) override;
    void mouseMove(double xPos, double yPos) override;
    void keyDown(QString keyCode) override;
    void keyUp(QString keyCode) override;
    QString getAttributes(QString) override { return QString(); }
    void loadEdit(int) override {}
    void close() override {}
    void loadFirstArragementText() override {}
    void autoTestClick(QString, double, double) override {}
    bool editCurrentSelectedBar() override { return false; }
    bool jumpNext() override { return false; }
    QString getCurrentBarInfo() override { return QString(); }
    void loadButton(int) override {}

protected:
    // Not virtual: a subclass may choose another way to deliver input, but the conversion itself
    // belongs to the viewer's proxy.
    QPoint screenPoint(double x, double y);
    QWidget *viewer() const;
    IK2DViewerProxy *proxy() const { return m_proxy; }

private:
    // Points into the control itself, through its interface, so it must not be deleted here and is
    // valid just as long as the control lives. Not null once the constructor has finished.
    IK2DViewerProxy *m_proxy;
};

// The 3D counterpart of KATK2DViewerAdapter, with the depth coordinate passed to the proxy. As
// there, click is the command that holds the key; the other pointer commands ignore their key
// code.
class KATK3DViewerAdapter : public IK3DViewer {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATK3DViewerAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IK3DViewer::staticMetaObject; }

    void mouseUp(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void mouseDown(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void wheelRoll(int delta) override;
    void click(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void rightclick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void dblClick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void mouseMove(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void keyDown(QString keyCode) override;
    void keyUp(QString keyCode) override;
    // Unlike the 2D base, this asks the proxy for every 3D viewer, and the reply can describe
    // several objects.
    QString getAttributes(QString indexText) override;

protected:
    QPoint screenPoint(double x, double y, double z);

private:
    IK3DViewerProxy *m_proxy;
};

// Needs no proxy, so its constructor accepts any control. The client must supply x and y as screen
// positions already, and z has no influence. The image and rendering commands do nothing useful
// until a subclass such as KATKHRModelViewerUIAdapter overrides them.
class KATK5DViewerAdapter : public IK5DViewer {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATK5DViewerAdapter(QObject *pControl) : IK5DViewer(pControl) {}
    QMetaObject interfaceMetaObject() const override { return IK5DViewer::staticMetaObject; }

    void mouseUp(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void mouseDown(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void wheelRoll(int delta) override;
    void click(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void rightclick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void dblClick(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void mouseMove(double xPos, double yPos, double zPos, QString btnType, QString keyCode) override;
    void keyDown(QString keyCode) override;
    void keyUp(QString keyCode) override;
    // Returns without writing a file and without an error.
    void SaveImage(QString) override {}
    int CompImage(QString, QString) override;
    void SetMouseState(QString) override {}
    QString GetScenceScreenPos() override { return QString(); }
    void SetRenderClear(bool) override {}

    // The model coordinate taken as the screen point, truncated.
    static QPoint screenPoint(double x, double y);
};

// Accepts each time-line command and does nothing, so it works for a control without any proxy.
// KATKHRSim4dModuleAdapter fills in the two simulation data commands and keeps the two indicator
// commands empty.
class KATTimeLinerAdapter : public ITimeLiner {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATTimeLinerAdapter(QObject *pControl) : ITimeLiner(pControl) {}
    QMetaObject interfaceMetaObject() const override { return ITimeLiner::staticMetaObject; }
    void SetSimlateData(QString, QString) override {}
    QString GetSimlateData() override { return QString(); }
    void SetSimlateDataIndicator(QString) override {}
    void SetSimlateTimeIndicator(QString) override {}
};

// Replaces click alone; pressing, releasing, moving and double-clicking still take the base
// class's route.
class KATKWBPolyEditorAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBPolyEditorAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // A Qt press event delivered to the canvas itself.
    void click(double xPos, double yPos, QString btnType, QString keyCode) override;
};

// Takes over the press-event click of KATKWBPolyEditorAdapter, so a change there changes this
// editor too.
class KATKUJPolyEditorForSectionAdapter : public KATKWBPolyEditorAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKUJPolyEditorForSectionAdapter(QObject *pControl) : KATKWBPolyEditorAdapter(pControl) {}
};

class KATKRBVectorDrawingParamEditorAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKRBVectorDrawingParamEditorAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // Index 0 makes the viewer lay itself out (it answers a point for the origin).
    void loadEdit(int editIndex) override;
};

// Shares the handling of index 0 with its base class and adds nothing of its own.
class KATKNUVectorDrawingParamEditorAdapter : public KATKRBVectorDrawingParamEditorAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKNUVectorDrawingParamEditorAdapter(QObject *pControl) : KATKRBVectorDrawingParamEditorAdapter(pControl) {}
};

// Passes the editor commands that the 2D base leaves empty to the proxy. getAttributes, close and
// loadButton are not among them and keep their empty answers.
class KATKHBNMEditorAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBNMEditorAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    void loadEdit(int editIndex) override;
    void loadFirstArragementText() override;
    void autoTestClick(QString sButton, double dPosX, double dPosY) override;
    bool editCurrentSelectedBar() override;
    bool jumpNext() override;
    QString getCurrentBarInfo() override;
};

class KATKHBCustomBarPicAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBCustomBarPicAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // A Qt press event delivered to the canvas itself.
    void click(double xPos, double yPos, QString btnType, QString keyCode) override;
};

// close works by way of the proxy's attributes, yet getAttributes is not overridden, so a client
// still reads an empty text from it.
class KATCKOCLoginAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATCKOCLoginAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // Asks the login view to close itself.
    void close() override;
};

// Behaves exactly like KATK2DViewerAdapter. Q_OBJECT and the invokable constructor give it a
// meta-object of its own, through which it can be told apart and created.
class KATKZWVectorDrawingViewerAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKZWVectorDrawingViewerAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
};

class KATKKWBAxisGridViewerAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKKWBAxisGridViewerAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
};

// Clicks and moves go to the canvas as Qt events, while mouseDown, mouseUp and dblClick keep the
// base route. A sequence that mixes them therefore reaches the widget in two different ways.
class KATKRBSBEViewerAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKRBSBEViewerAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // A Qt press event delivered to the canvas itself.
    void click(double xPos, double yPos, QString btnType, QString keyCode) override;
    void mouseMove(double xPos, double yPos) override;
    QString getAttributes(QString indexText) override;
    // At the pointer's own place.
    void sendWheel(int delta) override;
};

class KATKWBPlateSetParamEditor : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBPlateSetParamEditor(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    void loadEdit(int editIndex) override;
};

// Press, release, click and move are sent as system input. dblClick and the key commands are not
// overridden and still address the control as in the base class.
class KATKHBGJFColumnGraphicsView : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBGJFColumnGraphicsView(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    // System input at the point: these views watch the real pointer.
    void mouseUp(double xPos, double yPos, QString btnType, QString keyCode) override;
    void mouseDown(double xPos, double yPos, QString btnType, QString keyCode) override;
    void click(double xPos, double yPos, QString btnType, QString keyCode) override;
    void mouseMove(double xPos, double yPos) override;
    void loadEdit(int editIndex) override;
};

// Swaps two commands of its base: loadEdit is switched off, and loadButton takes over the call to
// the proxy. The system-level pointer input is inherited.
class KATKXEProjWorkDiagramView : public KATKHBGJFColumnGraphicsView {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKXEProjWorkDiagramView(QObject *pControl) : KATKHBGJFColumnGraphicsView(pControl) {}
    void loadEdit(int) override {}
    void loadButton(int editIndex) override;
};

// Adds loadEdit to the 2D base, passing the index on unchecked; the pointer commands stay those of
// the base.
class KATKHBNMWallBarEditorGraphicsViewAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBNMWallBarEditorGraphicsViewAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
    void loadEdit(int editIndex) override;
};

class KATKOCPolyEditorAdapter : public KATK2DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKOCPolyEditorAdapter(QObject *pControl) : KATK2DViewerAdapter(pControl) {}
};

// No behaviour beyond KATK3DViewerAdapter, and the same holds for the other direct subclasses of
// it below. The control must still implement IK3DViewerProxy, or construction fails.
class KATKHRViewAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHRViewAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

class KATKKUJSectionLoftingModelViewAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKKUJSectionLoftingModelViewAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

class KATKcQtModelViewerAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKcQtModelViewerAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

class KATKWBViewWidgetAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKWBViewWidgetAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

class KATKcQtViewAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKcQtViewAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

// Written without the KAT prefix of its neighbours. The meta-object reports the class name exactly
// as spelled, so a rename would change what a lookup by name finds.
class KUJSectionPaintViewerAdapter : public KATK3DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KUJSectionPaintViewerAdapter(QObject *pControl) : KATK3DViewerAdapter(pControl) {}
};

// Adds image, mouse mode and rendering commands through an IKSLV5DProxy, which the control must
// implement. Pointer commands remain those of the 5D base: the proxy is not asked to convert their
// coordinates.
class KATKHRModelViewerUIAdapter : public KATK5DViewerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHRModelViewerUIAdapter(QObject *pControl);
    // Files must lie below the folder roots.
    void SaveImage(QString strFileName) override;
    // Both files are tested before the comparison, and the result is the proxy's own number,
    // passed on unchanged.
    int CompImage(QString strFileNameOrg, QString strFileNameAim) override;
    // Only "rotate" and "pan".
    void SetMouseState(QString strCommand) override;
    QString GetScenceScreenPos() override;
    void SetRenderClear(bool bOpenRendState) override;

protected:
    IKSLV5DProxy *proxy() const { return m_proxy; }

private:
    // Kept apart from the pointer commands, which never read it. Like the other proxies it is a
    // view of the control, not owned.
    IKSLV5DProxy *m_proxy;
};

// Hands the mouse mode to the proxy without limiting the words and ignores SetRenderClear.
// SaveImage and CompImage are inherited together with their folder check.
class KATKHRAutoLayBrickDlgAdapter : public KATKHRModelViewerUIAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHRAutoLayBrickDlgAdapter(QObject *pControl) : KATKHRModelViewerUIAdapter(pControl) {}
    void SetMouseState(QString strCommand) override;
    void SetRenderClear(bool) override {}
};

// Unlike its base, this requires a proxy on the control, here IKSLV5DTimeLineGridProxy, and throws
// from the constructor when it is missing.
class KATKHRSim4dModuleAdapter : public KATTimeLinerAdapter {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHRSim4dModuleAdapter(QObject *pControl);
    void SetSimlateData(QString strDataStart, QString strDataEnd) override;
    QString GetSimlateData() override;

private:
    IKSLV5DTimeLineGridProxy *m_proxy;
};

// Stands outside the viewer families: it has no coordinates and no pointer input, just two calls
// passed to the painter interface of the control.
class KATKHBBarPainterWidgetAdapter : public IVdeditor {
    Q_OBJECT
public:
    Q_INVOKABLE explicit KATKHBBarPainterWidgetAdapter(QObject *pControl);
    QMetaObject interfaceMetaObject() const override { return IVdeditor::staticMetaObject; }
    // The index is not passed on: the painter always starts at its first edit.
    void firstedit(int editIndex = 0) override;
    int firstlistview() override;

private:
    // The word class in this declaration also introduces the type, in the surrounding global
    // namespace and not as a nested class, so it needs no forward declaration at the top.
    class IKHBAutoTestBarPainter *m_painter;
};
