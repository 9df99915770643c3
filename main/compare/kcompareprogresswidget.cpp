#include "kcompareprogresswidget.h"

#include "ikcompareprogressdatasource.h"
#include "kcompareprogressitem.h"
#include "ui_kcompareprogressitem.h"

#include <QVBoxLayout>

KCompareProgressWidget::KCompareProgressWidget(QWidget *parent)
    : QScrollArea(parent)
{
    rebuildRows();
}

void KCompareProgressWidget::rebuildRows()
{
    auto *content = new QWidget(this);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    if (m_source) {
        for (int i = 0, n = m_source->count(); i < n; ++i) {
            auto *item = new KCompareProgressItem(content);
            m_layout->addWidget(item);
            fillRow(item, i);
            m_rows.append(item);
        }
    }
    m_layout->addStretch();
    // The previous content widget goes with its rows.
    setWidget(content);
    setWidgetResizable(true);
}

namespace {
// The room of the bar and its percent, which a failed row's reason takes.
constexpr int kWarningWidth = 460;
} // namespace

void KCompareProgressWidget::fillRow(KCompareProgressItem *item, int row)
{
    if (!item || !m_source)
        return;
    Ui::KCompareProgressItem *ui = item->ui();
    item->setMinimumHeight(80);
    ui->labelNumber->setText(QStringLiteral("%1").arg(row + 1));
    ui->labelName->setText(m_source->name(row));
    if (m_source->isError(row)) {
        ui->progressBar->hide();
        ui->labelPercent->hide();
        // A file's reason may be longer than the bar it stands for: it wraps inside the row.
        ui->labelWarning->setWordWrap(true);
        ui->labelWarning->setFixedWidth(kWarningWidth);
        ui->labelWarning->setText(m_source->errorText(row));
        ui->labelWarning->show();
    } else {
        const int value = m_source->percent(row);
        ui->progressBar->show();
        ui->labelPercent->show();
        ui->progressBar->setValue(value);
        ui->labelPercent->setText(QStringLiteral("%1%").arg(value));
        ui->labelWarning->hide();
    }
}
