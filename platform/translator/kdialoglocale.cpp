#include "kdialoglocale.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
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
            const QDateTime modified = files->lastModified(source);
            return modified.isValid() ? QLocale().toString(modified, QLocale::ShortFormat) : QString();
        }
        // A folder has no size of its own: the model's text stays.
        if (files->isDir(source))
            return QIdentityProxyModel::data(index, role);
        return QLocale().formattedDataSize(files->size(source));
    }
};

class KFileDialogLocale : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polished once, before the first show: the dialog's views take the model from then on.
        if (event->type() == QEvent::Polish) {
            auto *dialog = qobject_cast<QFileDialog *>(watched);
            // A dialog that brings a proxy model of its own keeps it.
            if (dialog && !dialog->proxyModel() && !dialog->property("ktbProgramLocale").toBool()) {
                dialog->setProperty("ktbProgramLocale", true);
                dialog->setProxyModel(new KProgramLocaleFiles(dialog));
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
