/*
 * Shows the outcome of a comparison on three stacked pages, from charts through bars to the detail
 * of one item, and exports it to a workbook. A notice from the board with this page's window id
 * fills the charts and asks for the page to be brought to the front. One button serves two
 * purposes: on the charts it opens the bars, on the later pages it exports, and the slots that
 * change the page also swap its caption and connection. Choosing a bar item opens the detail.
 */
#include "kmxcompareresultwidget.h"

#include "comparecentre/charts/kmxhistogramview.h"
#include "comparecentre/detail/kmxcomparebarwidget.h"
#include "comparecentre/detail/kmxcomparehistogramsources.h"
#include "comparecentre/detail/kmxcompareindexdetail.h"
#include "comparecentre/kmxtabbar.h"

#include "compare/kcompareexceldatasource.h"
#include "compare/kexportcompareresult.h"
#include "global/kglobalfuncs.h"
#include "kshellwindows.h"
#include "global/kglobalvars.h"
#include "noticeboard.h"

#include <QFrame>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

KMXCompareResultWidget::KMXCompareResultWidget(const QString &compareWinId, QWidget *parent)
    : QWidget(parent), m_pStackedLayout(new QStackedLayout), m_strCompareWinID(compareWinId)
{
    kcomparetab::initResources();
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint);
    setObjectName(QStringLiteral("resultWidget"));
    // The page's background once over the whole page: tiled, the 635 x 365 gradient shows its
    // seams across the charts, and the frame one pixel short of the page let the tab's green show
    // below it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#resultWidget{border-image:url(:/images/Resources/hxdb-background635.png);}"));

    auto *mianFrame = new QFrame(this);
    mianFrame->setObjectName(QStringLiteral("mianFrame"));
    mianFrame->setGeometry(0, 0, 990, 573);
    mianFrame->setStyleSheet(QStringLiteral("QFrame#mianFrame{border-image:url(:/images/Resources/hxdb-background635.png);}"));

    m_pHistogramView = new KMXHistogramView(nullptr, 80);
    m_pHistogramView->setFixedSize(990, 461);
    m_pBarWidget = new KMXCompareBarWidget(this, compareWinId, true);
    m_pBarWidget->setFixedSize(990, 461);
    m_pIndexDetail = new KMXCompareIndexDetail(this, compareWinId);
    m_pIndexDetail->setFixedSize(990, 461);
    m_pStackedLayout->setContentsMargins(0, 0, 0, 0);
    m_pStackedLayout->setSpacing(0);
    // Page numbers follow this order: 0 the charts, 1 the bars, 2 the detail. slot_checkAllInfo,
    // slot_selectItem and slot_returnWidget rely on them.
    m_pStackedLayout->addWidget(m_pHistogramView);
    m_pStackedLayout->addWidget(m_pBarWidget);
    m_pStackedLayout->addWidget(m_pIndexDetail);

    auto *bottomFrame = new QFrame(mianFrame);
    bottomFrame->setObjectName(QStringLiteral("bottomFrame"));
    bottomFrame->setFixedSize(990, 113);
    bottomFrame->setStyleSheet(QStringLiteral("QFrame#bottomFrame{background:transparent;}"));
    m_startCompareBtn = new QPushButton(QStringLiteral("查看详细对比"), bottomFrame);
    m_startCompareBtn->setObjectName(QStringLiteral("m_startCompareBtn"));
    m_startCompareBtn->setGeometry(830, 30, 120, 40);
    m_startCompareBtn->setCursor(Qt::PointingHandCursor);
    m_startCompareBtn->setStyleSheet(QStringLiteral(
        "QPushButton#m_startCompareBtn{border:0px;font: 14px 宋体;color: rgb(255, 255, 255);background-image: url(:/images/Resources/com-btn.png);}"
        "QPushButton#m_startCompareBtn:hover{border:0px;font: 14px 宋体;color: rgb(255, 255, 255);background-image: url(:/images/Resources/com-btn_hover.png);}"));

    auto *frameLayout = new QVBoxLayout(mianFrame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(0);
    // Joining the stack to the frame's layout makes its three pages children of mianFrame,
    // including the chart view, which was created without a parent.
    frameLayout->addLayout(m_pStackedLayout);
    frameLayout->addWidget(bottomFrame);

    connect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareResultWidget::slot_checkAllInfo);
    connect(m_pBarWidget, &KMXCompareBarWidget::itemSelected, this, &KMXCompareResultWidget::slot_selectItem);
    if (NoticeBoard *board = g_pNoticeBoard)
        connect(board, &NoticeBoard::sig_startResultWidget, this, &KMXCompareResultWidget::slot_changeResultWidget);
}

KMXCompareResultWidget::~KMXCompareResultWidget() = default;

int KMXCompareResultWidget::currentPage() const { return m_pStackedLayout->currentIndex(); }

void KMXCompareResultWidget::slot_returnWidget()
{
    const int page = m_pStackedLayout->currentIndex();
    // On page 0 there is nothing to go back to. From the detail, page 2, the stack returns to 1
    // and the button still exports; only the step from 1 to 0 restores the caption and connection
    // that slot_checkAllInfo changed.
    if (page <= 0)
        return;
    m_pStackedLayout->setCurrentIndex(page - 1);
    if (page != 1)
        return;
    m_startCompareBtn->setText(QStringLiteral("查看详细对比"));
    Q_EMIT sig_changeendBtn(m_strCompareWinID);
    // This mirrors slot_checkAllInfo, so that just one of the two actions hangs on the button.
    // Changing one side alone would let a click do both or neither.
    connect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareResultWidget::slot_checkAllInfo);
    disconnect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareResultWidget::slot_exportCompareResult);
}

void KMXCompareResultWidget::slot_changeResultWidget(const QString &strWidgetID, const QString &)
{
    // The reply's address is not needed: the results are drawn from the comparison's own jobs.
    if (strWidgetID != m_strCompareWinID)
        return;
    // The source is made once, on the first notice for this window; a repeated notice leaves the
    // charts as they are.
    if (!m_pHistogramView->dataSource()) {
        m_pHistogramView->setDataSource(new KMXHistogramCompareDataSource(m_strCompareWinID), true);
        m_pHistogramView->reloadData();
    }
    // Shown again only where it is the page in front: on a later page it would cover that page.
    if (m_pStackedLayout->currentIndex() == 0)
        m_pHistogramView->setVisible(true);
    Q_EMIT sig_changeCurrentWidget(m_strCompareWinID);
}

void KMXCompareResultWidget::slot_checkAllInfo()
{
    doUserBehavior(QStringLiteral("compareviewdetail"), QString());
    // The trade is set before the page is switched, so the bars come to the front already showing
    // it.
    m_pBarWidget->showTrade(QStringLiteral("分部分项"));
    m_startCompareBtn->setText(QStringLiteral("导出对比结果"));
    m_pStackedLayout->setCurrentIndex(1);
    Q_EMIT sig_changeendBtn(m_strCompareWinID);
    disconnect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareResultWidget::slot_checkAllInfo);
    connect(m_startCompareBtn, &QPushButton::clicked, this, &KMXCompareResultWidget::slot_exportCompareResult);
}

void KMXCompareResultWidget::slot_endCompare() {}

void KMXCompareResultWidget::slot_exportCompareResult()
{
    auto *source = new KCompareExcelDatasource(m_strCompareWinID);
    source->reload();
    // The exporter has this page as its parent, yet it is deleted at the end of the method, so
    // that repeated exports do not pile up until the page closes.
    auto *exporter = new KExportCompareResult(this, true);
    exporter->setDatasource(source);
    const bool written = exporter->exportExcel();
    // The path has to be read before the exporter is deleted. It also tells a cancelled export
    // from a finished one, as exportExcel returns true for both.
    const QString path = exporter->lastPath();
    // The exporter never deletes its current source.
    delete source;
    delete exporter;
    // No file chosen: nothing was exported and nothing is said. Otherwise the user learns where
    // the workbook went, or that it could not be written.
    if (written && path.isEmpty())
        return;
    if (written)
        kshell::showSavedFile(window(), QStringLiteral("对比结果已导出"), path);
    else
        kshell::showUnsavedFile(window(), QStringLiteral("科尔万造价罗盘"), QStringLiteral("对比结果导出失败："), path,
                                kshell::fileWriteReason(path));
}

void KMXCompareResultWidget::slot_selectItem(const QString &strElementCode)
{
    // The detail is filled before it comes to the front. Going back from it leads to the bars,
    // page 1.
    m_pIndexDetail->selectItem(strElementCode);
    m_pStackedLayout->setCurrentIndex(2);
}
