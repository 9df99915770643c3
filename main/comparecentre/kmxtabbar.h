#pragma once
// A tab strip whose tabs stand for comparison windows: each tab carries the window's id and shows
// a project name with an icon. The owner adds and removes tabs; a close request only reports the
// tab's id, the tab stays until the owner ends it.
#include <QMap>
#include <QString>
#include <QTabBar>

class QAction;

namespace kcomparetab {
// The images of the comparison's page and of its tab strip, and those it shares with the
// comparison window.
void initResources();
} // namespace kcomparetab

class KMXTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit KMXTabBar(QWidget *parent = nullptr);
    ~KMXTabBar() override;

    // Removes the first tab carrying uuid; an unknown id changes nothing.
    void endCompareTab(const QString &uuid);
    // The id stored for a tab index; empty when there is none.
    QString tabUuid(int index) const { return m_mapTabUuid.value(index); }
    const QMap<int, QString> &tabUuids() const { return m_mapTabUuid; }

Q_SIGNALS:
    void sig_closeWidget(QString strUuid);

public Q_SLOTS:
    void slt_newTab(QString strUuid, QString strProName, QString strIon);
    void slt_closeTab(int index);
    void slt_showTab(QAction *a);

private:
    QMap<int, QString> m_mapTabUuid;
};
