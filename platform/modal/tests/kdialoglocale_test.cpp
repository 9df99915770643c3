// The program's locale in its file dialogs: a file's date and size as the program's Chinese
// locale writes them, whatever the machine's locale, once the filter of every program's start is
// installed (Qt's file model writes them in the machine's).
#include "kdialoglocale.h"
#include "kqttranslator.h"
#include "ktestsupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace kdialoglocale_test {

namespace {

// The cells of the dialog's detail view for the file, once the view lists it.
QStringList listedRow(QFileDialog &dialog, const QString &name)
{
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view || !view->model())
        return {};
    const QAbstractItemModel *model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
        if (model->index(row, 0, root).data().toString() != name)
            continue;
        QStringList cells;
        for (int column = 0; column < model->columnCount(root); ++column)
            cells << model->index(row, column, root).data().toString();
        return cells;
    }
    return {};
}

} // namespace

TEST(ProgramLocaleInFileDialogs, DatesAndSizesAreWrittenInChineseWhateverTheMachinesLocale)
{
    ktest::application<QApplication>("modal_tests");
    const QLocale before;
    QLocale::setDefault(ktb::programLocale());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QFile file(folder.filePath(QStringLiteral("工程.KCE5")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(1234, 'x')), 1234);
    file.close();
    // Dated once written whole: a write after it would date it again.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2026, 12, 31), QTime(17, 5)), QFileDevice::FileModificationTime));
    file.close();

    QObject *filter = ktb::showFileDialogsInTheProgramLocale(*qApp);
    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QStringList row;
    ASSERT_TRUE(ktest::waitFor([&] { return !(row = listedRow(dialog, QStringLiteral("工程.KCE5"))).isEmpty(); }));
    ASSERT_GE(row.size(), 4);
    // By hand: 1234 / 1024 = 1.205..., 1.21 kB; the date year first, the hour of 24.
    EXPECT_EQ(row.at(1), QStringLiteral("1.21 kB"));
    EXPECT_EQ(row.at(3), QStringLiteral("2026/12/31 17:05"));
    dialog.hide();
    delete filter;
    QLocale::setDefault(before);
}

// The dialog at the width the issue saw it cut at: every size in one kind of unit, every date
// and size whole in its column.
TEST(NothingCutOrOverlapping, TheFileDialogShowsDatesWholeAndSizesInOneKindOfUnit)
{
    ktest::application<QApplication>("modal_tests");
    const QLocale before;
    QLocale::setDefault(ktb::programLocale());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const struct {
        const char *name;
        int bytes;
        const char *size;
    } files[] = {{"small.KCE5", 12, "12 B"}, {"kilo.KCE5", 1024, "1.00 kB"}, {"mega.KCE5", 3 * 1024 * 1024 / 2, "1.50 MB"}};
    for (const auto &f : files) {
        QFile file(folder.filePath(QString::fromLatin1(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(QByteArray(f.bytes, 'x')), f.bytes);
    }
    QObject *filter = ktb::showFileDialogsInTheProgramLocale(*qApp);
    QFileDialog dialog(nullptr, QString(), folder.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.resize(1200, 600);
    dialog.show();
    auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    for (const auto &f : files) {
        QStringList row;
        ASSERT_TRUE(ktest::waitFor([&] { return !(row = listedRow(dialog, QString::fromLatin1(f.name))).isEmpty(); })) << f.name;
        EXPECT_EQ(row.at(1), QString::fromLatin1(f.size)) << f.name;
        // The size and the date fit their columns, with the cell's margins on both sides.
        for (int column : {1, 3})
            EXPECT_GE(view->header()->sectionSize(column), view->fontMetrics().horizontalAdvance(row.at(column)) + 12)
                << f.name << " column " << column;
    }
    const QString shot = qEnvironmentVariable("KMX_SHOT_DIR");
    if (!shot.isEmpty())
        dialog.grab().save(QDir(shot).filePath(QStringLiteral("file-dialog.png")));
    dialog.hide();
    delete filter;
    QLocale::setDefault(before);
}

} // namespace kdialoglocale_test
