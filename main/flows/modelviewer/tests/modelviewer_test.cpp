// The model-table viewer over models made by our engine: the working copy of the program's index
// model, the template tree, stored scripts run through the query engine, the copy to the
// clipboard and the element list of any model file.
#include "flows/kmxdatafolder.h"
#include "ktestsupport.h"
#include "flows/ksavethreaddata.h"
#include "flows/modelviewer/kkcedataview.h"
#include "flows/modelviewer/kkcemainview.h"
#include "flows/modelviewer/kkcetemplateview.h"
#include "kflowstestapp.h"
#include "kwrappednamescheck.h"
#include "shell/kshellwindows.h"

#include "kfixturedescription.h"
#include "ktb/ktbhandles.h"
#include "ktb/ktbtypes.h"
#include "global/kglobalfuncs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegExp>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace modelviewer_test {

namespace {

// Two top-level titles (one with a script), their children, the scripts and the elements. With
// rootless, every title has a parent, so no title is at top level. The diameter title's name
// can be given.
QString modelText(bool rootless, const QString &diameter = QStringLiteral("直径"))
{
    const QString root = rootless ? QStringLiteral("99") : QStringLiteral("null");
    return QStringLiteral(R"({"models": {"m": {"databases": [{"name": "DB", "tables": [
      {"name": "AnaTitle", "fields": [
        {"name": "anatitleid", "kind": "key"}, {"name": "anatitlepid", "type": "integer"},
        {"name": "MC", "type": "string", "unicode": true}, {"name": "AnaScriptID", "type": "integer"}],
       "rows": [[1, %1, "土建指标", 10], [2, %1, "钢筋指标", null], [3, 1, "混凝土", 11], [4, 1, "模板", null],
                [5, 2, "%2", null]]},
      {"name": "AnaScript", "fields": [
        {"name": "AnaScriptID", "kind": "key"}, {"name": "LoadScript", "type": "string", "unicode": true}],
       "rows": [[10, "select pbselementcode,pbselementname from tb_pbselement where pbselementcode='001'"],
                [11, "select nothing from nowhere"]]},
      {"name": "tb_pbselement", "fields": [
        {"name": "tb_pbselementID", "kind": "key"}, {"name": "pbselementcode", "type": "string", "unicode": true},
        {"name": "pbselementname", "type": "string", "unicode": true}],
       "rows": [[1, "001", "基础"], [2, "002", "主体"]]}
    ]}]}}, "outputs": []})")
        .arg(root, diameter);
}

void writeModel(const QString &path, bool rootless, const QString &diameter = QStringLiteral("直径"))
{
    QString error;
    const KTBModel model = kfixture::modelFromText(modelText(rootless, diameter), QStringLiteral("m"), &error);
    ASSERT_FALSE(model.isNull()) << error.toStdString();
    KTBModelPersistent(model).saveAs(path, ffPlainXml);
}

QByteArray digest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

QStringList topLevelTexts(const QTreeWidget *tree)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(0);
    return texts;
}

QTreeWidgetItem *findItem(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// The rows the result table shows; none without a model.
int shownRows(const KKCEDataView *page)
{
    const QAbstractItemModel *model = page->m_tableView->model();
    return model ? model->rowCount() : 0;
}

void clickItem(QTreeWidget *tree, QTreeWidgetItem *item)
{
    if (item->parent())
        item->parent()->setExpanded(true);
    tree->scrollToItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, tree->visualItemRect(item).center());
}

class FlowsModelTableViewerUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        kflowstest::ensureApp();
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        m_program = kflows::programModelFile();
        ASSERT_TRUE(m_program.startsWith(m_data.path())) << m_program.toStdString();
        kshell::setModalAnswerer([this](QWidget *window) {
            m_modals << QLatin1String(window->metaObject()->className());
            if (auto *box = qobject_cast<QMessageBox *>(window))
                m_boxTexts << box->text();
            return 0;
        });
    }
    void TearDown() override
    {
        kshell::setModalAnswerer({});
        qunsetenv("XDG_DATA_HOME");
    }

    // The viewer shown, after "获取内存数据" over the program model of the given kind.
    KKCEDataView *openDataView(KKCEMainView &view, bool rootless, const QString &diameter = QStringLiteral("直径"))
    {
        writeModel(m_program, rootless, diameter);
        view.show();
        QTest::mouseClick(view.m_memoryButton, Qt::LeftButton);
        auto *page = qobject_cast<KKCEDataView *>(view.currentPage());
        if (page) {
            page->show();
            QApplication::processEvents();
        }
        return page;
    }

    QTemporaryDir m_data;
    QString m_program;
    QStringList m_modals;
    QStringList m_boxTexts;
};

// A working copy that cannot be written (a folder stands where it goes): "获取内存数据" is not
// done, the box names the copy and the engine's reason, and the page shown before stays.
TEST_F(FlowsModelTableViewerUi, AWorkingCopyThatCannotBeWrittenIsNamedAndThePageStays)
{
    writeModel(m_program, false);
    KKCEMainView view;
    view.show();
    ASSERT_FALSE(view.getModel(QString()).isNull());
    const QString copy = view.getModelPath(QString());
    ASSERT_FALSE(copy.isEmpty());
    QFile::remove(copy);
    ASSERT_TRUE(QDir().mkpath(copy));
    QWidget *before = view.currentPage();
    QTest::mouseClick(view.m_memoryButton, Qt::LeftButton);
    ASSERT_EQ(m_boxTexts.size(), 1) << m_boxTexts.join(QLatin1Char('|')).toStdString();
    const QString said = m_boxTexts.first();
    EXPECT_TRUE(said.startsWith(QStringLiteral("获取内存数据失败：工作副本 ") + QDir::toNativeSeparators(copy) + QStringLiteral(" 未能写入："))
                && said.size() > said.indexOf(QStringLiteral("未能写入：")) + 5)
        << said.toStdString();
    EXPECT_EQ(view.currentPage(), before);
}

TEST_F(FlowsModelTableViewerUi, TheMemoryCommandShowsTheTemplateTreeOfAWorkingCopy)
{
    KKCEMainView view;
    EXPECT_EQ(view.windowTitle(), QStringLiteral("KKCEMainView"));
    EXPECT_EQ(view.m_memoryButton->text(), QStringLiteral("获取内存数据"));
    KKCEDataView *page = openDataView(view, false);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(m_boxTexts, QStringList{QStringLiteral("获取数据完成!")});

    // The null parent selects the top-level titles in our query engine; the children follow.
    EXPECT_EQ(topLevelTexts(page->m_treeWidget), (QStringList{QStringLiteral("土建指标"), QStringLiteral("钢筋指标")}));
    QTreeWidgetItem *first = page->m_treeWidget->topLevelItem(0);
    ASSERT_EQ(first->childCount(), 2);
    EXPECT_EQ(first->child(0)->text(0), QStringLiteral("混凝土"));
    EXPECT_EQ(first->child(1)->text(0), QStringLiteral("模板"));
    EXPECT_EQ(first->child(0)->childCount(), 0);
    EXPECT_EQ(page->m_treeWidget->topLevelItem(1)->childCount(), 1);

    // The copy sits beside the program's model in the user's data folder and the saver wrote it.
    const QString copy = view.getModelPath(QString());
    EXPECT_TRUE(QRegExp(QStringLiteral(".*/kmxdata/kmx_\\d{9}\\.ktb")).exactMatch(copy)) << copy.toStdString();
    EXPECT_TRUE(copy.startsWith(m_data.path()));
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_NE(copy, m_program);
}

// The tree keeps its fixed width; a long title wraps within it and reads whole.
TEST_F(FlowsModelTableViewerUi, ALongTitleReadsWholeInTheNarrowTree)
{
    KKCEMainView view;
    const QString title = QStringLiteral("钢筋直径分布 6 8 10 12 14 16 18 20 22 25 28 32 单方含量及占比（按楼层和构件类别）");
    KKCEDataView *page = openDataView(view, false, title);
    ASSERT_NE(page, nullptr);
    QTreeWidget *tree = page->m_treeWidget;
    tree->expandAll();
    QTreeWidgetItem *item = findItem(tree, title);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(tree->width(), 200);
    ASSERT_TRUE(ktest::waitFor([&] { return kwrappednamescheck::unreadableNames(tree).isEmpty(); }))
        << kwrappednamescheck::unreadableNames(tree).join('\n').toStdString();
    // Three lines at least at this width: the check saw the title wrapped, not cut.
    EXPECT_GE(tree->visualItemRect(item).height(), 3 * QFontMetrics(tree->font()).height());
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (!shots.isEmpty())
        page->grab().save(shots + QStringLiteral("/data-view-long-title.png"));
}

TEST_F(FlowsModelTableViewerUi, AStoredScriptRunsOnTheCopyAndItsResultCopiesToTheClipboard)
{
    KKCEMainView view;
    KKCEDataView *page = openDataView(view, false);
    ASSERT_NE(page, nullptr);
    const QByteArray before = digest(m_program);

    // Nothing chosen yet: the button does nothing.
    QTest::mouseClick(page->m_refreshButton, Qt::LeftButton);
    EXPECT_EQ(shownRows(page), 0);

    clickItem(page->m_treeWidget, findItem(page->m_treeWidget, QStringLiteral("土建指标")));
    EXPECT_TRUE(page->m_scriptEdit->toPlainText().startsWith(QStringLiteral("select pbselementcode,pbselementname")));
    // The edited box is not what runs.
    page->m_scriptEdit->setPlainText(QStringLiteral("delete from tb_pbselement"));
    QTest::mouseClick(page->m_refreshButton, Qt::LeftButton);
    QAbstractItemModel *table = page->m_tableView->model();
    ASSERT_EQ(table->rowCount(), 2);
    ASSERT_EQ(table->columnCount(), 2);
    EXPECT_EQ(table->index(0, 0).data().toString(), QStringLiteral("pbselementcode"));
    EXPECT_EQ(table->index(1, 1).data().toString(), QStringLiteral("基础"));
    EXPECT_FALSE(table->index(2, 0).data().isValid());
    EXPECT_FALSE(table->headerData(0, Qt::Horizontal, Qt::UserRole).isValid());

    QApplication::clipboard()->clear();
    page->m_pCopyAction->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("pbselementcode,pbselementname\r\n001,基础\r\n"));

    Q_EMIT page->m_tableView->doubleClicked(table->index(1, 1));
    EXPECT_EQ(page->m_cellEdit->toPlainText(), QStringLiteral("基础"));

    // A failing script leaves the table as it was.
    page->runScript(QStringLiteral("select nothing from nowhere"));
    EXPECT_EQ(page->m_tableView->model(), table);
    EXPECT_EQ(table->rowCount(), 2);

    // Only the copy ever changes; the program's model stays as it was.
    page->runScript(QStringLiteral("delete from tb_pbselement"));
    QTest::mouseClick(view.m_memoryButton, Qt::LeftButton);
    EXPECT_EQ(digest(m_program), before);
}

TEST_F(FlowsModelTableViewerUi, ATitleWithoutScriptClearsTheBoxAndTheTable)
{
    KKCEMainView view;
    KKCEDataView *page = openDataView(view, false);
    ASSERT_NE(page, nullptr);
    clickItem(page->m_treeWidget, findItem(page->m_treeWidget, QStringLiteral("土建指标")));
    QTest::mouseClick(page->m_refreshButton, Qt::LeftButton);
    ASSERT_EQ(shownRows(page), 2);

    clickItem(page->m_treeWidget, findItem(page->m_treeWidget, QStringLiteral("模板")));
    EXPECT_TRUE(page->m_scriptEdit->toPlainText().isEmpty());
    EXPECT_EQ(shownRows(page), 0);
    QTest::mouseClick(page->m_refreshButton, Qt::LeftButton);
    EXPECT_EQ(shownRows(page), 0);
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    page->onCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));

    // A child with a script whose query fails keeps the empty table and says so only in the debug output.
    clickItem(page->m_treeWidget, findItem(page->m_treeWidget, QStringLiteral("混凝土")));
    EXPECT_EQ(page->m_scriptEdit->toPlainText(), QStringLiteral("select nothing from nowhere"));
    QTest::mouseClick(page->m_refreshButton, Qt::LeftButton);
    EXPECT_EQ(shownRows(page), 0);
}

TEST_F(FlowsModelTableViewerUi, WithoutATopLevelTitleEveryTitleIsAtTopLevelWithItsChildren)
{
    KKCEMainView view;
    KKCEDataView *page = openDataView(view, true);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(topLevelTexts(page->m_treeWidget),
              (QStringList{QStringLiteral("土建指标"), QStringLiteral("钢筋指标"), QStringLiteral("混凝土"),
                           QStringLiteral("模板"), QStringLiteral("直径")}));
    EXPECT_EQ(page->m_treeWidget->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(page->m_treeWidget->topLevelItem(2)->childCount(), 0);
}

TEST_F(FlowsModelTableViewerUi, AMissingOrBrokenProgramModelGivesAnEmptyTreeOverAnEmptyModel)
{
    for (const bool broken : {false, true}) {
        QFile::remove(m_program);
        if (broken) {
            QFile file(m_program);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a model");
        }
        KKCEMainView view;
        const KTBModel model = view.getModel(QString());
        EXPECT_FALSE(model.isNull());
        EXPECT_TRUE(model.findTable(QStringLiteral("DB"), QStringLiteral("AnaTitle")).isNull());
        auto page = std::make_unique<KKCEDataView>();
        page->setDataSource(&view);
        page->loadTemplateTree();
        EXPECT_EQ(page->m_treeWidget->topLevelItemCount(), 0);
        // The same model again: the copy is made once.
        EXPECT_EQ(view.getModel(QString()), model);
    }
}

TEST_F(FlowsModelTableViewerUi, TheJobSaverNeverWritesOverTheProgramModel)
{
    writeModel(m_program, false);
    const QByteArray before = digest(m_program);
    struct Source : ISaveThreadDataSource {
        KTBModel model;
        QString path;
        KTBModel getModel(const QString &) override { return model; }
        QString getModelPath(const QString &) override { return path; }
    } source;
    ASSERT_TRUE(getKTBModel(source.model, m_program));
    source.path = m_program;
    KSaveThreadData(nullptr, &source).saveThreadData();
    EXPECT_EQ(digest(m_program), before);
    EXPECT_TRUE(kflowstest::logText().contains(QStringLiteral("not a working copy")));
}

TEST_F(FlowsModelTableViewerUi, TheTemplateViewListsTheElementsOfTheFirstChosenFile)
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("a.KTB"));
    const QString second = dir.filePath(QStringLiteral("b.KTB"));
    writeModel(first, false);
    QFile::copy(first, second);
    kshell::setModalAnswerer([&](QWidget *window) {
        auto *dialog = qobject_cast<QFileDialog *>(window);
        if (!dialog)
            return 0;
        dialog->setDirectory(dir.path());
        dialog->selectFile(QStringLiteral("\"a.KTB\" \"b.KTB\""));
        EXPECT_EQ(dialog->selectedFiles().size(), 2);
        return int(QDialog::Accepted);
    });
    KKCEMainView view;
    view.show();
    QTest::mouseClick(view.m_templateButton, Qt::LeftButton);
    auto *page = qobject_cast<KKCETemplateView *>(view.currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->m_pathEdit->toPlainText(), first);
    EXPECT_EQ(topLevelTexts(page->m_treeWidget), (QStringList{QStringLiteral("基础"), QStringLiteral("主体")}));

    // A file that does not load shows its path and no elements; the old page is gone.
    KKCETemplateView broken;
    broken.setDataSource(new KKCETemplateDataSource(dir.filePath(QStringLiteral("missing.KTB"))));
    broken.load();
    EXPECT_EQ(broken.m_pathEdit->toPlainText(), dir.filePath(QStringLiteral("missing.KTB")));
    EXPECT_EQ(broken.m_treeWidget->topLevelItemCount(), 0);

    // A dialog that is not accepted keeps the page.
    kshell::setModalAnswerer([](QWidget *) { return int(QDialog::Rejected); });
    QTest::mouseClick(view.m_templateButton, Qt::LeftButton);
    EXPECT_EQ(view.currentPage(), page);
}

} // namespace

} // namespace modelviewer_test
