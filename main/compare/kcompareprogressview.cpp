/*
 * Frames the scrolling row list and steers it: a reload drops the recorded rows and builds new
 * ones from the data source, while an update refills one existing row in place. The source is kept
 * by the inner list alone, and setting it draws nothing until the next reload.
 */
#include "kcompareprogressview.h"

#include "ikcompareprogressdatasource.h"
#include "kcompareprogresswidget.h"
#include "ui_kcompareprogressview.h"

#include <QPushButton>
#include <QVBoxLayout>

KCompareProgressView::KCompareProgressView(QWidget *parent, bool showTestBar)
    : QWidget(parent)
    , m_ui(new Ui::KCompareProgressView)
{
    m_ui->setupUi(this);
    if (!showTestBar)
        m_ui->widgetTest->hide();
    m_widget = new KCompareProgressWidget(this);
    m_widget->setStyleSheet(QStringLiteral("QScrollArea{border:0px solid lightgray;}"));
    auto *layout = new QVBoxLayout(m_ui->widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_widget);
    connect(m_ui->pushButtonTest, &QPushButton::clicked, this, &KCompareProgressView::slot_onTest);
}

KCompareProgressView::~KCompareProgressView() { delete m_ui; }

void KCompareProgressView::setDataSource(IKCompareProgressDataSource *source) { m_widget->setDataSource(source); }

void KCompareProgressView::reload()
{
    // rebuildRows appends to the row list and deletes the previous content widget. Without this
    // clear, row 0 would still point at a deleted item.
    m_widget->clearRows();
    m_widget->rebuildRows();
}

void KCompareProgressView::updateRow(int row)
{
    IKCompareProgressDataSource *source = m_widget->dataSource();
    // The row list, not the source's count: a row the list has not built yet cannot be filled.
    if (!source || row < 0 || row >= source->count() || row >= m_widget->rows().size())
        return;
    m_widget->fillRow(m_widget->rows().at(row), row);
}

void KCompareProgressView::slot_onTest() { updateRow(0); }
