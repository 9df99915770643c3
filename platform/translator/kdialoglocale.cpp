#include "kdialoglocale.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTreeView>
#include <QIdentityProxyModel>
#include <QLocale>

namespace {

// The file model's columns as the file dialog shows them: name, size, type, date modified.
constexpr int kSizeColumn = 1;
constexpr int kDateColumn = 3;

// The dialog's own file model, its sizes and dates written in the default locale.
class KProgramLocaleFiles : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        auto *files = qobject_cast<QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != kSizeColumn && index.column() != kDateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kDateColumn) {
            // Year, month and day, then the hour of 24: one width for every date, no 上午/下午.
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QStringLiteral("yyyy/MM/dd HH:mm")) : QString();
        }
        // A folder has no size of its own: the model's text stays.
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        // Every size in one kind of unit: B, KB, MB, GB (of 1024), never KiB beside 字节.
        const qint64 bytes = files->size(source);
        if (bytes < 1024)
            return QStringLiteral("%1 B").arg(bytes);
        return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeTraditionalFormat);
    }
};

// The detail view's size and date columns as wide as their widest texts (the date has one
// width, the size at most "1023.99 MB"), the name taking what is left: a date is never cut to
// "2026/1…".
void showColumnsWhole(QFileDialog *dialog)
{
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->header() || view->header()->count() <= kDateColumn)
        return;
    QHeaderView *header = view->header();
    const QFontMetrics metrics(view->font());
    // The delegate's margins and the sort arrow's room beside the header's text.
    const int margins = 4 * view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 24;
    const auto fit = [&](int column, const QString &widest) {
        const int header = metrics.horizontalAdvance(view->model()->headerData(column, Qt::Horizontal).toString());
        return qMax(metrics.horizontalAdvance(widest), header) + margins;
    };
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column <= kDateColumn; ++column)
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    header->resizeSection(kSizeColumn, fit(kSizeColumn, QStringLiteral("1023.99 MB")));
    header->resizeSection(kDateColumn, fit(kDateColumn, QStringLiteral("0000/00/00 00:00")));
}

class KFileDialogLocale : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The dialog sets its columns up as it shows; they are made to fit after that.
        if (event->type() == QEvent::Show && watched->property("ktbProgramLocale").toBool())
            if (auto *dialog = qobject_cast<QFileDialog *>(watched))
                showColumnsWhole(dialog);
        // Polished once, before the first show: the dialog's views take the model from then on.
        if (event->type() == QEvent::Polish) {
            auto *dialog = qobject_cast<QFileDialog *>(watched);
            // A dialog that brings a proxy model of its own keeps it.
            if (dialog && !dialog->proxyModel() && !dialog->property("ktbProgramLocale").toBool()) {
                dialog->setProperty("ktbProgramLocale", true);
                dialog->setProxyModel(new KProgramLocaleFiles(dialog));
                showColumnsWhole(dialog);
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

namespace ktb {

QObject *showFileDialogsInTheProgramLocale(QApplication &app)
{
    auto *filter = new KFileDialogLocale(&app);
    app.installEventFilter(filter);
    return filter;
}

} // namespace ktb
