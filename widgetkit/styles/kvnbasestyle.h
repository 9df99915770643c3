#pragma once
// The kit's proxy styles: the abstract base, the factories the theme engine creates them
// through, and their registration. Callers include "styles/kvnbasestyle.h".
#include "kvnstylesexport.h"
#include "themeengine/kvnthemeengine.h"

#include <QProxyStyle>

class KVNSTYLES_EXPORT KVNBaseStyle : public QProxyStyle {
    Q_OBJECT
public:
    // A null base builds on the application's style.
    explicit KVNBaseStyle(QStyle *base = nullptr);
    ~KVNBaseStyle() override;

    // Takes over from the style this one replaces whatever the widget's owner set on it.
    Q_INVOKABLE virtual void propertyCopy(QStyle *replaced) = 0;
};

template <class T>
class KVNStyleFactoryTemplate : public IKVNStyleFactory {
public:
    QStyle *createStyle() override { return new T(); }
};

// Registers one factory per style kind with the theme engine; a second call registers new
// factories in place of the first.
KVNSTYLES_EXPORT void initRegistStyleFactory();
