// The property panel beside the design surface in a window that stands in for the designer
// window: cells and a row clicked, editors opened in the panel, every cell edit one undo step.
#include "krtdesigndatasourcemodel.h"
#include "ktestsupport.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krteditextattribute.h"
#include "krtexprdesignwindow.h"
#include "krtpaneltestkit.h"
#include "krtpropertiepanel.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnpickers.h"
#include "kvntableview/korvantreemodel.h"
#include <QToolButton>

#include <QAbstractItemView>
#include <QAction>
#include <QPointer>
#include <QComboBox>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <cstring>
#include <memory>

namespace krtpropertypanel_test {

using krtpaneltestkit::Template;

// The designer window's callbacks the surface and the panel make, counted.
class WindowCallbacks : public QWidget {
    Q_OBJECT
public:
    KRTDesignWidget *surface = nullptr;
    KRTPropertiePanelDock *panel = nullptr;
    int resets = 0, fontBars = 0, styleBars = 0;

public Q_SLOTS:
    void resetView() { ++resets; }
    void updateFontPropertieBar() { ++fontBars; }
    void updateCellStyleBar() { ++styleBars; }
    void updatePropertieDock(int type)
    {
        if (type != dstCell) {
            const EnShowPropType kind = type == dstRow ? esptRow : type == dstColumn ? esptColumn : esptReport;
            panel->setDataSource(&surface->designSelectData(), kind);
            return;
        }
        KRTDesignTableView *view = surface->currentView();
        KRTDesignDataSourceModel *model = surface->currentModel();
        QList<KRTDesignCell> cells;
        QList<QModelIndex> indexes;
        // The surface reports the current cell before the selection follows it.
        QModelIndexList picked = view->selectionModel()->selectedIndexes();
        if (!picked.contains(view->currentIndex()))
            picked = {view->currentIndex()};
        for (const QModelIndex &at : picked) {
            cells << model->designCell(at.column(), at.row());
            indexes << at;
        }
        panel->setDataSource(cells, indexes, model, surface->undoStack());
    }
};

// Answers to the name the surface and panel look for, as the designer window does.
class DesignerWindow : public WindowCallbacks {
public:
    DesignerWindow()
    {
        auto *layout = new QHBoxLayout(this);
        surface = new KRTDesignWidget(this);
        panel = new KRTPropertiePanelDock(this);
        layout->addWidget(surface, 3);
        layout->addWidget(panel, 2);
        resize(1200, 700);
    }
    void *qt_metacast(const char *name) override
    {
        if (name && std::strcmp(name, "KRTDesignerBaseWindow") == 0)
            return this;
        return WindowCallbacks::qt_metacast(name);
    }
};

// A button edit that tells whether anything listens to its ellipsis.
class ProbeEdit : public KVNLineButtonEdit {
public:
    using QObject::receivers;
};

struct Fixture {
    explicit Fixture(int rows = 6, int columns = 5) : t(rows, columns)
    {
        w.reset(new DesignerWindow);
        w->surface->setMetaData(t.report);
        EXPECT_TRUE(w->surface->loadMetaData());
        w->panel->setMetaData(t.report);
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get(), ktest::kEventWaitMs));
    }
    KRTPropertieTableView *view() { return w->panel->view(); }
    KRTPropertieDataSourceModel *model() { return w->panel->propertyModel(); }
    QModelIndex at(const QString &caption, int column)
    {
        for (int r = 0; r < model()->rowCount(); ++r) {
            const QModelIndex top = model()->index(r, 0);
            if (top.data().toString() == caption)
                return model()->index(r, column);
            for (int c = 0; c < model()->rowCount(top); ++c)
                if (model()->index(c, 0, top).data().toString() == caption)
                    return model()->index(c, column, top);
        }
        return QModelIndex();
    }
    void clickCell(int column, int row)
    {
        KRTDesignTableView *grid = w->surface->bodyView();
        const QRect r = grid->visualRect(grid->model()->index(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    }
    void clickRowHeader(int row)
    {
        QHeaderView *header = w->surface->bodyView()->verticalHeader();
        const int middle = header->sectionViewportPosition(row) + header->sectionSize(row) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->width() / 2, middle));
    }
    // Opens the panel's editor on the index, expanding its group first.
    template <class Editor> Editor *open(const QModelIndex &index)
    {
        // Closed editors go first, so the one found is the one opened here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QModelIndex shown = w->panel->treeModel()->mapFromSource(index);
        view()->scrollTo(shown);
        view()->setCurrentIndex(shown);
        view()->edit(shown);
        return view()->findChild<Editor *>(QStringLiteral("kvnCellEditor"));
    }
    void commit(QWidget *editor)
    {
        Q_EMIT w->panel->delegate()->commitData(editor);
        Q_EMIT w->panel->delegate()->closeEditor(editor);
    }
    KRTDesignCell cell(int column, int row) { return t.at(column, row); }

    Template t;
    krtpaneltestkit::Answerer modal;
    std::unique_ptr<DesignerWindow> w;
};

// The window with the open drop-down list painted below its box, as on a screen wide enough.
void shootWithPopup(QWidget *window, QComboBox *box, const char *name)
{
    const QString folder = qEnvironmentVariable("KMX_SHOT_DIR");
    if (folder.isEmpty())
        return;
    QWidget *popup = box->view()->window();
    const QPoint at = box->mapTo(window, QPoint(0, box->height()));
    QImage shot(QSize(window->width(), std::max(window->height(), at.y() + popup->height())), QImage::Format_RGB32);
    shot.fill(Qt::white);
    QPainter painter(&shot);
    painter.drawPixmap(0, 0, window->grab());
    painter.drawPixmap(at, popup->grab());
    painter.end();
    EXPECT_TRUE(shot.save(QDir(folder).filePath(QLatin1String(name))));
}

TEST(KrtPropertyPanelUi, CellsAndARowEditedThroughThePanelsEditorsOneUndoStepEach)
{
    Fixture f;
    f.cell(1, 1).setValueExpr(QStringLiteral("'Qty'"));
    f.clickCell(1, 1);
    ASSERT_TRUE(f.at("Data Value", 2).isValid());
    EXPECT_EQ(f.at("Data Value", 2).data().toString(), QStringLiteral("'Qty'"));
    QUndoStack *stack = f.w->surface->undoStack();
    const int start = stack->count();

    // A drop-down: the horizontal alignment.
    auto *box = f.open<QComboBox>(f.at("Horz alignment", 1));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->count(), 4);
    box->showPopup();
    ASSERT_TRUE(box->view()->window()->isVisible());
    shootWithPopup(f.w.get(), box, "krt-property-panel.png");
    box->hidePopup();
    box->setCurrentText(QStringLiteral("Center"));
    f.commit(box);
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftHorzAlignment), QStringLiteral("3"));
    EXPECT_EQ(f.cell(1, 1).format().horzAlignment(), haCenter);

    // A colour.
    auto *colours = f.open<KColorList>(f.at("Back color", 1));
    ASSERT_TRUE(colours);
    colours->selectColor(QColor(1, 2, 3));
    f.commit(colours);
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftBackColor), QStringLiteral("197121"));

    // A font: the family the list offers.
    auto *fonts = f.open<KFontList>(f.at("Font name", 1));
    ASSERT_TRUE(fonts);
    fonts->setCurrentIndex(fonts->count() - 1);
    const QString family = fonts->currentFont().family();
    f.commit(fonts);
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftFontName), QLatin1Char('\'') + family + QLatin1Char('\''));
    EXPECT_EQ(f.at("Font name", 1).data(Qt::EditRole).toString(), family);

    // Text, into the font size's expression.
    auto *text = f.open<KVNAbstractButtonEdit>(f.at("Font size", 2));
    ASSERT_TRUE(text);
    text->setText(QStringLiteral("14"));
    f.commit(text);
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftFontSize), QStringLiteral("14"));
    EXPECT_EQ(stack->count(), start + 4);

    // The ellipsis of the data value opens the expression editor.
    auto *ellipsis = f.open<KVNAbstractButtonEdit>(f.at("Data Value", 2));
    ASSERT_TRUE(ellipsis);
    QTest::mouseClick(ellipsis->ellipsisButton(), Qt::LeftButton);
    ASSERT_TRUE(f.w->panel->exprDesignWindow());
    EXPECT_EQ(f.w->panel->exprDesignWindow()->editText(), QStringLiteral("'Qty'"));
    f.w->panel->exprDesignWindow()->close();
    f.commit(ellipsis);

    // Undo takes the cell edits back one by one.
    stack->undo();
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftFontSize), QString());
    stack->undo();
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftFontName), QString());
    stack->undo();
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftBackColor), QString());
    stack->undo();
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftHorzAlignment), QString());

    // A row header: the row's properties, written straight into the template.
    f.clickRowHeader(2);
    EXPECT_EQ(f.model()->index(0, 0).data().toString(), QStringLiteral("Row high"));
    auto *height = f.open<QLineEdit>(f.at("Row high", 1));
    ASSERT_TRUE(height);
    height->setText(QStringLiteral("33"));
    f.commit(height);
    EXPECT_EQ(f.t.matrix.rowHeights(2), 33);
    EXPECT_TRUE(f.modal.messages.isEmpty()) << qPrintable(f.modal.messages.join('\n'));
}

TEST(KrtPropertyPanel, EllipsisWiringAndEditableColumns)
{
    Fixture f;
    f.clickCell(1, 1);
    QStringList opened;
    f.modal.handler = [&](QWidget *window) {
        opened << window->metaObject()->className();
        return 0;
    };
    // Column 2 of top-level row 2: the attribute dialog.
    auto *ext = f.open<KVNAbstractButtonEdit>(f.model()->index(2, 2));
    ASSERT_TRUE(ext);
    QTest::mouseClick(ext->ellipsisButton(), Qt::LeftButton);
    EXPECT_EQ(opened, QStringList({"KRTEditExtAttribute"}));
    EXPECT_FALSE(f.w->panel->exprDesignWindow());
    f.commit(ext);
    // A child row's column 2: the expression editor.
    auto *child = f.open<KVNAbstractButtonEdit>(f.at("Font size", 2));
    ASSERT_TRUE(child);
    QTest::mouseClick(child->ellipsisButton(), Qt::LeftButton);
    EXPECT_TRUE(f.w->panel->exprDesignWindow());
    f.w->panel->exprDesignWindow()->close();
    f.commit(child);
    EXPECT_EQ(opened.size(), 1);
    // Column 1 ellipsis buttons are not wired.
    KRTPropTableViewDelegate *delegate = f.w->panel->delegate();
    ProbeEdit line;
    delegate->initEllipsisButtonEdit(&line, f.w->panel->treeModel()->mapFromSource(f.at("Font size", 1)));
    EXPECT_FALSE(line.receivers(SIGNAL(ellipsisButtonClicked(QModelIndex))));
    // Column 0 never edits, whatever its item says.
    f.model()->propertyItem(f.model()->index(0, 0))->setEditStyle(1);
    EXPECT_FALSE(delegate->editable(f.view()->model()->index(0, 0)));
    EXPECT_TRUE(delegate->editable(f.view()->model()->index(0, 2)));
}

TEST(KrtPropertyPanel, RowKindEllipsisOpensTheEditor)
{
    Fixture f;
    f.clickRowHeader(1);
    ASSERT_EQ(f.model()->index(2, 0).data().toString(), QStringLiteral("Expand"));
    QStringList opened;
    f.modal.handler = [&](QWidget *window) {
        opened << window->metaObject()->className();
        return 0;
    };
    auto *edit = f.open<KVNAbstractButtonEdit>(f.model()->index(2, 2));
    ASSERT_TRUE(edit);
    QTest::mouseClick(edit->ellipsisButton(), Qt::LeftButton);
    EXPECT_TRUE(opened.isEmpty()) << qPrintable(opened.join(' '));
    ASSERT_TRUE(f.w->panel->exprDesignWindow());
    f.w->panel->exprDesignWindow()->close();
}

TEST(KrtPropertyPanel, CellsThenARowThenCellsReuseTheCellSource)
{
    Fixture f;
    f.clickCell(1, 1);
    KRTPropDataSourceLoad *cells = f.w->panel->selector().sourceFor(esptCell);
    f.clickRowHeader(2);
    EXPECT_TRUE(cells->rows().isEmpty());
    f.clickCell(2, 1);
    EXPECT_EQ(f.w->panel->selector().sourceFor(esptCell), cells);
    const QList<KRTPropertieDataType *> rows = cells->rows();
    ASSERT_FALSE(rows.isEmpty());
    f.cell(3, 1).setValueExpr(QStringLiteral("'x'"));
    f.clickCell(3, 1);
    EXPECT_EQ(cells->rows(), rows);
    EXPECT_EQ(f.at("Data Value", 2).data().toString(), QStringLiteral("'x'"));
}

TEST(KrtPropertyPanel, AnEditRefreshesTheDesignerOncePerChange)
{
    Fixture f;
    f.clickCell(1, 1);
    QSignalSpy changes(f.model(), &QAbstractItemModel::dataChanged);
    const int resets = f.w->resets, fonts = f.w->fontBars, styles = f.w->styleBars;
    auto *line = f.open<QLineEdit>(f.at("Display format string", 1));
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("0.00"));
    f.commit(line);
    EXPECT_EQ(f.cell(1, 1).exprFormat().expr(ftFormatString), QStringLiteral("0.00"));
    ASSERT_GT(changes.count(), 0);
    EXPECT_EQ(f.w->resets - resets, changes.count());
    EXPECT_EQ(f.w->fontBars - fonts, changes.count());
    EXPECT_EQ(f.w->styleBars - styles, changes.count());
}

TEST(KrtPropertyPanel, DeleteLaterActionClearsTheEditorAndKeepsThePanel)
{
    Fixture f;
    f.clickCell(1, 1);
    auto *edit = f.open<KVNAbstractButtonEdit>(f.at("Data Value", 2));
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("abc"));
    auto *line = edit->findChild<QLineEdit *>();
    ASSERT_TRUE(line);
    line->selectAll();
    QPointer<KRTPropertiePanelDock> panel(f.w->panel);
    QAction remove(QStringLiteral("delete"), nullptr);
    QObject::connect(&remove, SIGNAL(triggered()), panel.data(), SLOT(deleteLater()));
    remove.trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(panel);
    EXPECT_EQ(edit->text(), QString());
}

TEST(KrtPropertyPanel, SlotErrorShown)
{
    Fixture f;
    f.clickCell(1, 1);
    auto *line = f.open<QLineEdit>(f.at("Designer left master cell", 1));
    ASSERT_TRUE(line);
    line->setText(QStringLiteral("A1"));
    f.commit(line);
    ASSERT_EQ(f.modal.messages.size(), 1);
    EXPECT_TRUE(f.modal.messages.first().contains(QStringLiteral("A1"))) << qPrintable(f.modal.messages.first());
    EXPECT_EQ(f.cell(1, 1).designLeftMasterCell(), QString());
}

} // namespace krtpropertypanel_test

#include "krtpropertypanel_test.moc"
