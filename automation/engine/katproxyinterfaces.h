#pragma once
// The interfaces the products' own widgets implement so that the engine can drive what it cannot
// see inside: viewers turn model coordinates into screen points and take commands only they
// understand; an image-roll item clicks itself. A widget declares them with Q_INTERFACES, and
// the engine reaches them with qobject_cast.
#include <QHash>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVector>

class IK2DViewerProxy {
public:
    virtual ~IK2DViewerProxy() = default;
    virtual void toScreenPoint(double x, double y, QPoint &out) = 0;
    virtual QHash<QString, QString> attributes(const QString &text) = 0;
    virtual void loadEdit(int editIndex) = 0;
    virtual void loadFirstArragementText() = 0;
    virtual void autoTestClick(const QString &button, double x, double y) = 0;
    virtual bool editCurrentSelectedBar() = 0;
    virtual bool jumpNext() = 0;
    virtual QHash<QString, QStringList> currentBarInfo() = 0;
};

class IK3DViewerProxy {
public:
    virtual ~IK3DViewerProxy() = default;
    virtual void toScreenPoint(double x, double y, double z, QPoint &out) = 0;
    virtual QVector<QHash<QString, QString>> attributes(const QString &text) = 0;
};

class IKSLV5DProxy {
public:
    virtual ~IKSLV5DProxy() = default;
    virtual void saveImage(const QString &fileName) = 0;
    virtual int compareImage(const QString &reference, const QString &candidate) = 0;
    virtual void setMouseState(const QString &command) = 0;
    virtual QString sceneScreenPos() = 0;
    virtual void setRenderClear(bool open) = 0;
};

class IKSLV5DTimeLineGridProxy {
public:
    virtual ~IKSLV5DTimeLineGridProxy() = default;
    virtual void setSimulateData(const QString &start, const QString &end) = 0;
    virtual QString simulateData() = 0;
};

class IKWBImageRollItemClick {
public:
    virtual ~IKWBImageRollItemClick() = default;
    virtual void click() = 0;
};

Q_DECLARE_INTERFACE(IK2DViewerProxy, "kat.IK2DViewerProxy")
Q_DECLARE_INTERFACE(IK3DViewerProxy, "kat.IK3DViewerProxy")
Q_DECLARE_INTERFACE(IKSLV5DProxy, "kat.IKSLV5DProxy")
Q_DECLARE_INTERFACE(IKSLV5DTimeLineGridProxy, "kat.IKSLV5DTimeLineGridProxy")
Q_DECLARE_INTERFACE(IKWBImageRollItemClick, "kat.IKWBImageRollItemClick")

// The bar painter's test interface; its first operation is not used.
class IKHBAutoTestBarPainter {
public:
    virtual ~IKHBAutoTestBarPainter() = default;
    virtual void reserved() = 0;
    virtual void firstEdit(int editIndex) = 0;
    virtual int firstListView() = 0;
};

Q_DECLARE_INTERFACE(IKHBAutoTestBarPainter, "kat.IKHBAutoTestBarPainter")
