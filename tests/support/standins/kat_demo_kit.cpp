// The demo program's windows of the maker's widgets, shown with --kit: a window "KAT Kit" with a
// table view "Quantities" (a merged first row, check cells in "Done"), the window combo boxes
// "Unit" and "Grade", a date-time edit "Due", a button edit "Code", a paper "Sheets" and a shell
// tree "Files" over a folder of its own (each named by its tool tip, as the locator reads it); and a window "KAT Ribbon" whose ribbon has the pages
// Home, Insert, a hidden Draft and View, a gallery "Colours" and a backstage view. Labels
// "KitEvents" and "RibbonEvents" say what the user did.
#include "kat_demo_kit.h"

#include "kvntableview/korvanitemdelegate.h"
#include "kvntableview/korvantableview.h"
#include "kvntableview/kvnpaperwidget.h"
#include "kvnwidget/kvnbuttonedit.h"
#include "kvnwidget/kvnkitcontainers.h"
#include "kvnwidget/kvnkitwidgets.h"
#include "kvnwidget/kvnpickers.h"
#include "ribbon/ribbon.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// The text starts as "none", so a reader can tell that nothing has been reported yet. Each later
// report replaces the text, so the label holds the latest event and no log of earlier ones.
QLabel *eventLabel(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("none"), parent);
    label->setObjectName(name);
    return label;
}

// The default delegate draws no check state; the "Done" cells show theirs as a check box.
class CheckCellDelegate : public KorvanDefaultItemDelegate {
public:
    using KorvanDefaultItemDelegate::KorvanDefaultItemDelegate;
    // The base class paints first and the box goes on top, so the cell keeps whatever the base
    // draws and the box is not covered by it.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        KorvanDefaultItemDelegate::paint(painter, option, index);
        const QVariant state = index.data(Qt::CheckStateRole);
        // A cell without a check state gives a null value for this role and gets no box.
        if (state.isNull())
            return;
        QStyleOptionButton box;
        // A box of 14 by 14 around the cell's centre: in a cell of 100 by 30 at (0, 0) the centre
        // is (49, 14), so the box starts at (42, 7).
        box.rect = QRect(option.rect.center() - QPoint(7, 7), QSize(14, 14));
        // A full check alone draws as on; a partly checked state would look the same as an
        // unchecked one.
        box.state = QStyle::State_Enabled | (state.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter);
    }
};

// Closes the kit's windows when the main window closes, so that the program ends with it.
struct CloseWith : QObject {
    // The windows delete themselves on close, and the user may close one before the main window. A
    // QPointer turns null then, where a plain pointer would dangle in the loop below.
    QList<QPointer<QWidget>> windows;
    // Qt hands the event to the filter before the main window handles it, so the kit's windows
    // close even if the main window then ignores its own close event.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            for (const QPointer<QWidget> &w : qAsConst(windows))
                if (w)
                    w->close();
        // False passes the event on; true would swallow it and the main window would stay open.
        return false;
    }
};

// The folder becomes the root of the file tree, so it has to outlive the window. The returned
// window deletes itself when closed, so hold it in a QPointer rather than a plain pointer.
QWidget *showKitWindow(QTemporaryDir &folder)
{
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Otherwise this window would count for Qt's rule of quitting with the last window, and
    // leaving it open could keep the program running after the main window has gone.
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(QStringLiteral("KAT Kit"));
    auto *layout = new QHBoxLayout(window);
    auto *left = new QVBoxLayout;
    // Stretch 2 here against 1 for the file tree gives this column two thirds of the spare width.
    layout->addLayout(left, 2);
    auto *events = eventLabel(QStringLiteral("KitEvents"), window);

    // The window is the parent because a view does not take ownership of its model.
    auto *model = new QStandardItemModel(4, 3, window);
    model->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Qty"), QStringLiteral("Done")});
    const QString items[] = {QStringLiteral("Footing"), QStringLiteral("Wall"), QStringLiteral("Slab"), QStringLiteral("Roof")};
    // The quantities run 10, 20, 30, 40, and Wall (row 1) is the one row that starts checked.
    for (int r = 0; r < 4; ++r) {
        model->setItem(r, 0, new QStandardItem(items[r]));
        model->setItem(r, 1, new QStandardItem(QString::number((r + 1) * 10)));
        auto *done = new QStandardItem;
        done->setCheckable(true);
        done->setCheckState(r == 1 ? Qt::Checked : Qt::Unchecked);
        model->setItem(r, 2, done);
    }
    auto *table = new KorvanTableView(window);
    table->setObjectName(QStringLiteral("Quantities"));
    table->setToolTip(QStringLiteral("Quantities"));
    table->setModel(model);
    // The first row's name covers its quantity cell: the model still holds 10 at row 0, column 1,
    // but "Footing" is shown across both.
    table->setSpan(0, 0, 1, 2);
    // The table is made the delegate's parent, since setting a delegate does not pass its
    // ownership to the view.
    table->setItemDelegateForColumn(2, new CheckCellDelegate(table));
    table->setEditTriggers(QAbstractItemView::DoubleClicked);
    // Connected after the model is filled, so the setup leaves the label at "none". It shows the
    // row's name and the changed cell's display text: 25 entered as the quantity of Wall reads
    // "Wall 25". A toggled check cell has no display text, so the name and a blank remain. With
    // the label as context, the connection ends when the label does.
    QObject::connect(model, &QStandardItemModel::dataChanged, events, [events, model](const QModelIndex &index) {
        events->setText(QStringLiteral("%1 %2").arg(model->item(index.row(), 0)->text(), index.data().toString()));
    });
    left->addWidget(table);

    auto *form = new QFormLayout;
    left->addLayout(form);
    auto *unit = new KVNWindowComboBox(window);
    unit->setObjectName(QStringLiteral("Unit"));
    unit->setToolTip(QStringLiteral("Unit"));
    unit->addItems({QStringLiteral("m"), QStringLiteral("mm")});
    form->addRow(QStringLiteral("Measure unit"), unit);
    auto *grade = new KVNWindowComboBoxEx(window);
    grade->setObjectName(QStringLiteral("Grade"));
    grade->setToolTip(QStringLiteral("Grade"));
    grade->addItems({QStringLiteral("C25"), QStringLiteral("C30")});
    form->addRow(QStringLiteral("Concrete grade"), grade);
    // A fixed start value keeps the field the same on every run, which the current time would not.
    auto *due = new KVNDateTimeEditEx(QDateTime(QDate(2026, 12, 19), QTime(9, 0)), window);
    due->setObjectName(QStringLiteral("Due"));
    due->setToolTip(QStringLiteral("Due"));
    form->addRow(QStringLiteral("Deadline"), due);
    auto *code = new KVNLineButtonEdit(window);
    code->setObjectName(QStringLiteral("Code"));
    code->setToolTip(QStringLiteral("Code"));
    QObject::connect(code, &KVNAbstractButtonEdit::textChanged, events,
                     [events](const QString &text) { events->setText(QStringLiteral("code ") + text); });
    form->addRow(QStringLiteral("Item code"), code);
    auto *sheets = new KVNPaperWidget(window);
    sheets->setObjectName(QStringLiteral("Sheets"));
    sheets->setToolTip(QStringLiteral("Sheets"));
    sheets->setPageCount(3);
    left->addWidget(sheets);
    left->addWidget(events);

    // The folder comes first, because opening a file for writing creates the file but not its
    // directory. The files stay empty, and each temporary QFile closes at the end of its
    // statement, before the tree gets its root.
    QDir(folder.path()).mkdir(QStringLiteral("plans"));
    QFile(folder.filePath(QStringLiteral("plans/level1.txt"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    auto *files = new KVNShellTreeView(window);
    files->setObjectName(QStringLiteral("Files"));
    files->setToolTip(QStringLiteral("Files"));
    files->setRootFolder(folder.path());
    files->expandAll();
    layout->addWidget(files, 1);

    window->resize(760, 460);
    // With 460 of height from y 40 this window ends at about 500; the ribbon window starts at 520,
    // so the two lie one below the other.
    window->move(40, 40);
    window->show();
    return window;
}

QWidget *showRibbonWindow()
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setAttribute(Qt::WA_QuitOnClose, false);
    window->setWindowTitle(QStringLiteral("KAT Ribbon"));
    auto *bar = new Qtitan::RibbonBar(window);
    window->setMenuWidget(bar);
    auto *central = new QWidget(window);
    auto *events = eventLabel(QStringLiteral("RibbonEvents"), central);
    (new QVBoxLayout(central))->addWidget(events, 0, Qt::AlignTop);
    window->setCentralWidget(central);
    // Handlers copy this lambda, and with it the label's pointer, so it may outlive the function.
    // Their connections name the label as context and end with it, so the pointer is not used
    // after the label is gone.
    auto note = [events](const QString &text) { events->setText(text); };

    auto *undo = bar->getQuickAccessBar()->addAction(Qtitan::paintedIcon(QLatin1Char('U'), QColor(0x60, 0x60, 0x60), 16),
                                                      QStringLiteral("Undo"));
    QObject::connect(undo, &QAction::triggered, events, [note] { note(QStringLiteral("undo")); });

    Qtitan::RibbonPage *home = bar->addPage(QStringLiteral("Home"));
    Qtitan::RibbonPage *insert = bar->addPage(QStringLiteral("Insert"));
    bar->addPage(QStringLiteral("Draft"))->setPageVisible(false);
    Qtitan::RibbonPage *view = bar->addPage(QStringLiteral("View"));
    // Connected once the pages exist, so page changes during the setup do not reach the label.
    // Choosing Insert gives "page Insert".
    QObject::connect(bar, &Qtitan::RibbonBar::currentPageChanged, events,
                     [note, bar](int index) { note(QStringLiteral("page ") + bar->getPage(index)->title()); });

    Qtitan::RibbonGroup *clipboard = home->addGroup(QStringLiteral("Clipboard"));
    // "Paste Special" has no handler, so choosing it does not write to the label; the button's own
    // action reports "paste".
    auto *pasteMenu = new QMenu(window);
    pasteMenu->addAction(QStringLiteral("Paste Special"));
    auto *paste = new QAction(Qtitan::paintedIcon(QLatin1Char('P'), QColor(0x2b, 0x57, 0x9a)), QStringLiteral("Paste"), clipboard);
    QObject::connect(paste, &QAction::triggered, events, [note] { note(QStringLiteral("paste")); });
    clipboard->addAction(paste, Qt::ToolButtonTextUnderIcon, pasteMenu);
    auto *copy = new QAction(Qtitan::paintedIcon(QLatin1Char('C'), QColor(0x3c, 0x8a, 0x4e), 16), QStringLiteral("Copy"), clipboard);
    QObject::connect(copy, &QAction::triggered, events, [note] { note(QStringLiteral("copy")); });
    clipboard->addAction(copy, Qt::ToolButtonTextBesideIcon);
    clipboard->setOptionButtonVisible(true);

    Qtitan::RibbonGroup *colours = home->addGroup(QStringLiteral("Colours"));
    auto *gallery = new Qtitan::RibbonGallery;
    gallery->setObjectName(QStringLiteral("Swatches"));
    gallery->addItem(QStringLiteral("Red"), QColor(0xe0, 0x70, 0x70));
    gallery->addItem(QStringLiteral("Green"), QColor(0x70, 0xc0, 0x70));
    gallery->addItem(QStringLiteral("Blue"), QColor(0x70, 0x90, 0xe0));
    QObject::connect(gallery, &Qtitan::RibbonGallery::itemClicked, events,
                     [note, gallery](int i) { note(QStringLiteral("colour ") + gallery->getItem(i)->caption()); });
    colours->addWidget(gallery, QStringLiteral("Colours"));

    Qtitan::RibbonGroup *shapes = insert->addGroup(QStringLiteral("Shapes"));
    auto *line = new QAction(Qtitan::paintedIcon(QLatin1Char('L'), QColor(0x90, 0x60, 0x30), 16), QStringLiteral("Line"), shapes);
    QObject::connect(line, &QAction::triggered, events, [note] { note(QStringLiteral("line")); });
    shapes->addAction(line, Qt::ToolButtonTextBesideIcon);
    view->addGroup(QStringLiteral("Zoom"))
        ->addAction(new QAction(Qtitan::paintedIcon(QLatin1Char('Z'), QColor(0x50, 0x50, 0x90), 16), QStringLiteral("Fit"), view),
                    Qt::ToolButtonTextBesideIcon);

    auto *backstage = new Qtitan::RibbonBackstageView(window);
    auto *recent = new QLabel(QStringLiteral("No recent projects"));
    backstage->addPage(QStringLiteral("Recent"), recent);
    QAction *close = backstage->addCommand(QStringLiteral("Close"));
    QObject::connect(close, &QAction::triggered, events, [note] { note(QStringLiteral("backstage close")); });
    bar->getSystemButton()->setBackstage(backstage);
    QObject::connect(backstage, &Qtitan::RibbonBackstageView::closed, events, [] {});

    window->resize(720, 300);
    window->move(60, 520);
    window->show();
    return window;
}

} // namespace

void showKitDemoWindows(QWidget *mainWindow)
{
    // Lives as long as the program: the shell tree shows it.
    static QTemporaryDir folder;
    // As a child of the main window the filter object goes when the window it watches goes, and
    // needs no deletion elsewhere.
    auto *closer = new CloseWith;
    closer->setParent(mainWindow);
    closer->windows << showKitWindow(folder) << showRibbonWindow();
    mainWindow->installEventFilter(closer);
}
