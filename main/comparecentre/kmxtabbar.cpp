#include "kmxtabbar.h"

#include "compare/kcompareresources.h"
#include "compare/results/kdiffresultcommon.h"

#include <QIcon>

#include <mutex>

// Outside any namespace, as the resource initialiser requires.
static void initTabResourceData()
{
    Q_INIT_RESOURCE(kmxcomparetab);
}

namespace kcomparetab {

void initResources()
{
    // The images live in a static library: nothing pulls their initialiser in by itself.
    static std::once_flag once;
    std::call_once(once, initTabResourceData);
    kcompare::initResources();
    kdiffresult::initResources();
}

} // namespace kcomparetab

KMXTabBar::KMXTabBar(QWidget *parent) : QTabBar(parent)
{
    kcomparetab::initResources();
    connect(this, &QTabBar::tabCloseRequested, this, &KMXTabBar::slt_closeTab);
}

KMXTabBar::~KMXTabBar() = default;

void KMXTabBar::slt_newTab(QString strUuid, QString strProName, QString strIon)
{
    // The index the new tab is about to get.
    m_mapTabUuid.insert(count(), strUuid);
    const int index = addTab(QIcon(strIon), strProName);
    if (!tabsClosable())
        setTabsClosable(true);
    setCurrentIndex(index);
}

void KMXTabBar::slt_closeTab(int index) { Q_EMIT sig_closeWidget(m_mapTabUuid.value(index)); }

void KMXTabBar::slt_showTab(QAction *) {}

void KMXTabBar::endCompareTab(const QString &uuid)
{
    int found = -1;
    for (auto it = m_mapTabUuid.cbegin(); it != m_mapTabUuid.cend(); ++it) {
        if (it.value() == uuid) {
            found = it.key();
            break;
        }
    }
    if (found < 0)
        return;
    // The map is renumbered before the tab goes, so that the bar's own signals during the removal
    // already see the indices of the remaining tabs.
    QMap<int, QString> renumbered;
    for (auto it = m_mapTabUuid.cbegin(); it != m_mapTabUuid.cend(); ++it) {
        if (it.key() < found)
            renumbered.insert(it.key(), it.value());
        else if (it.key() > found)
            renumbered.insert(it.key() - 1, it.value());
    }
    m_mapTabUuid = renumbered;
    removeTab(found);
}
