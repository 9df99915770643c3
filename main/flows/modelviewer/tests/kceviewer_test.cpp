// The model-table viewer's element lists over real files: the sample pricing file through
// "打开文件" and one of its unit models through "查看模板". The expected trees are the fixture
// generator's content, written out here by hand. `ctest -R KceViewerListsScreens` leaves the
// pictures in build/screens/KceViewerListsScreens.
#include "flows/modelviewer/kkcemainview.h"
#include "ktestsupport.h"
#include "flows/modelviewer/kkcetemplateview.h"
#include "kflowstestapp.h"
#include "kpricingfixtures.h"
#include "kwrappednamescheck.h"
#include "shell/kshellwindows.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kceviewer_test {

namespace {

QString fixture(const char *relative) { return QStringLiteral(KMX_FIXTURES_DIR "/") + QLatin1String(relative); }

void dump(const QTreeWidgetItem *item, int depth, QStringList &out)
{
    out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
    for (int i = 0; i < item->childCount(); ++i)
        dump(item->child(i), depth + 1, out);
}

QStringList treeLines(const QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        dump(tree->topLevelItem(i), 0, out);
    return out;
}

// One unit of the sample as the generator writes it: its bill titles with their items (unit A
// has a third, 钢筋工程, for its 补充钢筋), then its measure items, indented under the unit.
QStringList unitLines(bool unitA, int depth)
{
    QStringList lines{QStringLiteral("分部分项工程"), QStringLiteral("  土石方工程"),
                      QStringLiteral("    ") + QString::fromUtf8(kpricing::kItemCode0101) + QStringLiteral(" 挖一般土方"),
                      QStringLiteral("  砌筑工程"), QStringLiteral("    ") + QString::fromUtf8(kpricing::kItemCode0104) + QStringLiteral(" 砖基础")};
    if (unitA)
        lines << QStringLiteral("  钢筋工程") << QStringLiteral("    ") + QString::fromUtf8(kpricing::kItemCode0401) + QStringLiteral(" 补充钢筋");
    lines << QStringLiteral("措施项目") << QStringLiteral("  011701001001 综合脚手架") << QStringLiteral("    011701002001 外脚手架")
          << QStringLiteral("  011707001001 安全文明施工");
    for (QString &line : lines)
        line.prepend(QString(depth * 2, QLatin1Char(' ')));
    return lines;
}

} // namespace

class KceViewerLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        kflowstest::ensureApp();
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", m_data.path().toUtf8());
        kshell::setModalAnswerer([this](QWidget *window) {
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                m_filters << dialog->nameFilters().join(QLatin1Char(';'));
                dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(m_choice);
                QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
                return dialog->result();
            }
            if (auto *box = qobject_cast<QMessageBox *>(window))
                m_boxes << box->text();
            return 0;
        });
    }
    void TearDown() override
    {
        kshell::setModalAnswerer({});
        qunsetenv("XDG_DATA_HOME");
    }

    // The page the button opens over the file, as the user chooses it in the dialog.
    KKCETemplateView *open(KKCEMainView &view, QPushButton *button, const QString &file)
    {
        m_choice = file;
        QTest::mouseClick(button, Qt::LeftButton);
        auto *page = qobject_cast<KKCETemplateView *>(view.currentPage());
        if (page) {
            page->m_treeWidget->expandAll();
            QApplication::processEvents();
        }
        return page;
    }

    void save(QWidget *w, const QString &pictures, const char *name)
    {
        if (!pictures.isEmpty())
            w->grab().save(pictures + QLatin1Char('/') + QLatin1String(name));
    }

    void bothFiles(const QString &pictures)
    {
        KKCEMainView view;
        view.resize(760, 620);
        view.show();

        KKCETemplateView *pricing = open(view, view.m_openFileButton, fixture(kpricing::kSample));
        ASSERT_TRUE(pricing);
        EXPECT_EQ(pricing->m_pathEdit->toPlainText(), fixture(kpricing::kSample));
        QStringList expected{QString::fromUtf8(kpricing::kProjectName), QStringLiteral("  ") + QString::fromUtf8(kpricing::kBuildingName),
                             QStringLiteral("    ") + QString::fromUtf8(kpricing::kUnitAName)};
        expected << unitLines(true, 3) << QStringLiteral("    ") + QString::fromUtf8(kpricing::kUnitBName) << unitLines(false, 3);
        EXPECT_EQ(treeLines(pricing->m_treeWidget).join('\n').toStdString(), expected.join('\n').toStdString());
        save(&view, pictures, "01-pricing-file.png");

        KKCETemplateView *model = open(view, view.m_templateButton, fixture(kpricing::kUnitXml));
        ASSERT_TRUE(model);
        EXPECT_NE(model, pricing);
        EXPECT_EQ(treeLines(model->m_treeWidget).join('\n').toStdString(), unitLines(false, 0).join('\n').toStdString());
        save(&view, pictures, "02-model-file.png");
        EXPECT_EQ(m_boxes, QStringList());
        EXPECT_EQ(m_filters, (QStringList{"*.KCE4 *.KHN4 *.KFJ4 *.KCE5", "*.KTB"}));
    }

    QTemporaryDir m_data;
    QString m_choice;
    QStringList m_filters;
    QStringList m_boxes;
};

class KceViewerListsScreens : public KceViewerLists {};

TEST_F(KceViewerLists, ListsThePricingFilesProjectAndAUnitModelsElements)
{
    bothFiles(QString());
}

// Files of other shapes: a single unit's file under its own project name, the kind-4 file's
// models by name, and files that cannot be read told in the program's box with nothing listed.
TEST_F(KceViewerLists, ListsOtherContainersAndSaysWhenAFileCannotBeRead)
{
    KKCEMainView view;
    view.show();
    KKCETemplateView *single = open(view, view.m_openFileButton, fixture(kpricing::kSampleSingle));
    ASSERT_TRUE(single);
    ASSERT_GE(single->m_treeWidget->topLevelItemCount(), 1);
    EXPECT_EQ(single->m_treeWidget->topLevelItem(0)->text(0), QString::fromUtf8(kpricing::kSingleName));
    EXPECT_EQ(treeLines(single->m_treeWidget).mid(1), unitLines(true, 1));

    KKCETemplateView *kind4 = open(view, view.m_openFileButton, fixture(kpricing::kKind4));
    ASSERT_TRUE(kind4);
    QStringList tops;
    for (int i = 0; i < kind4->m_treeWidget->topLevelItemCount(); ++i)
        tops << kind4->m_treeWidget->topLevelItem(i)->text(0);
    // "A.KTB" holds the single project's name; "CONFIG.KTB" is no project model.
    EXPECT_EQ(tops.join('|').toStdString(), QStringList({QString::fromUtf8(kpricing::kSingleName), QStringLiteral("B.KTB")}).join('|').toStdString())
        << treeLines(kind4->m_treeWidget).join('\n').toStdString();

}

// A file that cannot be read takes nothing away: the file shown before stays listed, and the box
// names the new file and says why it failed.
TEST_F(KceViewerLists, AFileThatCannotBeReadKeepsTheShownFileAndSaysWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QLatin1String(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        return file.fileName();
    };
    const QString cut = QStringLiteral("计价文件不完整或已损坏，无法解压：文件在结尾之前就断了，可能只复制或下载了一部分");
    // Each by its own reason: cut short, too large to be read, no container, nothing at all, a
    // quantity project.
    const struct {
        QString file;
        QString why;
    } broken[] = {{fixture(kpricing::kCut), cut},
                  {fixture(kpricing::kTruncated), cut},
                  {fixture(kpricing::kHuge), QStringLiteral("计价文件不完整或已损坏，无法解压：压缩包中的数据已损坏，或超出可读取的大小")},
                  {write("x.KCE5", "这是一个文本文件，不是计价文件。\n"), QStringLiteral("这不是计价文件：文件内容不是计价软件保存的工程")},
                  {write("empty.KCE5", QByteArray()), QStringLiteral("计价文件是空的")},
                  {fixture("extractor/project.KRB"), QStringLiteral("这是钢筋算量工程文件，不是计价文件")}};
    KKCEMainView view;
    view.show();
    KKCETemplateView *shown = open(view, view.m_openFileButton, fixture(kpricing::kSampleSingle));
    ASSERT_TRUE(shown);
    const QStringList before = treeLines(shown->m_treeWidget);
    ASSERT_EQ(before.value(0), QString::fromUtf8(kpricing::kSingleName));
    for (const auto &b : broken) {
        SCOPED_TRACE(b.file.toStdString());
        m_boxes.clear();
        EXPECT_EQ(open(view, view.m_openFileButton, b.file), shown);
        EXPECT_EQ(shown->m_pathEdit->toPlainText(), fixture(kpricing::kSampleSingle));
        EXPECT_EQ(treeLines(shown->m_treeWidget), before);
        EXPECT_EQ(m_boxes, QStringList{QStringLiteral("无法读取计价文件 %1\n%2").arg(QFileInfo(b.file).fileName(), b.why)})
            << m_boxes.join('|').toStdString();
    }
    // The same for a model file under 查看模板.
    m_boxes.clear();
    EXPECT_EQ(open(view, view.m_templateButton, write("x.KTB", "不是模型")), shown);
    EXPECT_EQ(treeLines(shown->m_treeWidget), before);
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("无法读取模型文件 x.KTB：文件不存在、不是模型文件或已损坏")});
    // A unit that cannot be read: the file is listed with the unit marked, and the box names it.
    m_boxes.clear();
    KKCETemplateView *noise = open(view, view.m_openFileButton, fixture(kpricing::kNoiseUnit));
    ASSERT_TRUE(noise);
    EXPECT_TRUE(treeLines(noise->m_treeWidget).join('|').contains(QStringLiteral("（无法读取此单位工程的数据）")));
    EXPECT_EQ(m_boxes, QStringList{QStringLiteral("计价文件 noise-unit.KCE5 中有单位工程无法读取\n单位工程 %1 的数据已损坏，无法读取\n"
                                                  "其余的工程数据照常列出")
                                       .arg(QString::fromUtf8(kpricing::kUnitAName))})
        << m_boxes.join('|').toStdString();
}

// The element pane keeps its fixed width at the viewer's own size; the deep names of a project
// (a bill item under its title, unit, building and project; an item listed by its kind, key and
// values) wrap within it and read whole, with no sideways scroll.
TEST_F(KceViewerLists, EveryNameReadsWholeInTheNarrowPane)
{
    for (const QString &file : {fixture(kpricing::kSample), fixture("taxreform/beijing.KCE5")}) {
        SCOPED_TRACE(file.toStdString());
        KKCEMainView view;
        view.show();
        KKCETemplateView *shown = open(view, view.m_openFileButton, file);
        ASSERT_TRUE(shown);
        QTreeWidget *tree = shown->m_treeWidget;
        EXPECT_LE(tree->width(), 200);
        ASSERT_TRUE(ktest::waitFor([&] { return kwrappednamescheck::unreadableNames(tree).isEmpty(); }))
            << kwrappednamescheck::unreadableNames(tree).join('\n').toStdString();
        save(&view, qEnvironmentVariable("KTB_SCREENS_DIR"), file.contains("beijing") ? "03-wrapped-beijing.png" : "03-wrapped-sample.png");
    }
}

TEST_F(KceViewerListsScreens, BothFilesForAPerson)
{
    // The flows' test application paints off the screen; its pictures show the same view.
    const QString shots = qEnvironmentVariable("KTB_SCREENS_DIR");
    if (shots.isEmpty())
        GTEST_SKIP() << "shown only with KTB_SCREENS_DIR set";
    QDir(shots).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(shots));
    bothFiles(shots);
}



// The tax-reform sample: a project tree keyed by BidNodeID, units whose bill and measure items
// carry amounts but neither code nor name. Each is listed by its kind, its key and its values, as
// the fixture writes them (no key given: the engine numbers them from 0), under its unit.
TEST_F(KceViewerLists, ItemsWithoutCodeOrNameAreListedByTheirKindKeyAndValuesUnderTheirUnit)
{
    KKCEMainView view;
    view.show();
    KKCETemplateView *shown = open(view, view.m_openFileButton, fixture("taxreform/beijing.KCE5"));
    ASSERT_TRUE(shown);
    QStringList unit{QStringLiteral("清单项（BQItemID 0，无编码和名称）OverheadAmount 50，ProfitAmount 30"),
                     QStringLiteral("清单项（BQItemID 1，无编码和名称）OverheadAmount 20，ProfitAmount 10"), QStringLiteral("措施项目"),
                     QStringLiteral("  措施项（MeasureItemID 0，无编码和名称）LaborAmount 270，MaterialAmount 180，MachineAmount 90"),
                     QStringLiteral("  措施项（MeasureItemID 1，无编码和名称）LaborAmount 30，MaterialAmount 20，MachineAmount 10")};
    for (QString &line : unit)
        line.prepend(QStringLiteral("      "));
    const QStringList expected = QStringList{QStringLiteral("北京示例工程"), QStringLiteral("  1号楼"), QStringLiteral("    建筑工程")} + unit
                                 + QStringList{QStringLiteral("    装饰工程")} + unit;
    EXPECT_EQ(treeLines(shown->m_treeWidget).join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(m_boxes, QStringList());
}

} // namespace kceviewer_test
