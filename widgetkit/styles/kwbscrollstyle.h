#pragma once
// The kit's scroll style: the widget library's scroll-bar style with the theme's look values.
#include "kvnstylesexport.h"
#include "kvnwidget/kvnkitwidgets.h"

// Its meta-object names QProxyStyle as its base, as the kit's class lists expect.
#ifdef Q_MOC_RUN
class KVNSTYLES_EXPORT KWBScrollStyle : public QProxyStyle {
#else
class KVNSTYLES_EXPORT KWBScrollStyle : public KVNScrollStyle {
#endif
    Q_OBJECT
public:
    // A given ini file that exists is loaded; otherwise the theme's look-values file.
    explicit KWBScrollStyle(QObject *parent = nullptr, bool flag = true, QString iniPath = QString());
    ~KWBScrollStyle() override;

    void loadStyleIniFile(const QString &path) override;
};
