// A small Qt program for the automation engine to drive: a main window with a menu bar and a
// status bar, an "OK" button that sets a label, a line edit "Name", a check box, a combo box, a
// spin box, a button that opens a message box, a table "Items" (a hidden column, a span, check
// boxes and a button in a cell) whose quantities a label "Total" sums, and a tree "Parts" whose
// current node a label "Picked" names. A File menu (Open, a checkable Autosave, a submenu Recent
// with a hidden entry), a toolbar (Open, Save, a separator, a hidden Print and a menu button
// More), tabs A, B (disabled) and C, and a list "Letters" (a, a hidden b, c) on page A report
// what the user did in a label "Events". With --kit the windows of kat_demo_kit.cpp open too.
#include "kat_demo_kit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// A plain coloured square with a letter: the toolbar's icons are drawn here, not loaded.
QIcon letterIcon(QChar letter, const QColor &colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::white);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(letter));
    return QIcon(pixmap);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("KAT Demo"));
    auto *events = new QLabel(QStringLiteral("none"));
    events->setObjectName(QStringLiteral("Events"));
    QStringList happened;
    auto note = [events, &happened](const QString &event) {
        happened << event;
        events->setText(happened.join(QLatin1Char(',')));
    };
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QAction *open = file->addAction(letterIcon(QLatin1Char('O'), QColor(40, 110, 180)), QStringLiteral("&Open"));
    QObject::connect(open, &QAction::triggered, events, [note] { note(QStringLiteral("open")); });
    QAction *autosave = file->addAction(QStringLiteral("Autosave"));
    autosave->setCheckable(true);
    autosave->setChecked(true);
    QMenu *recent = file->addMenu(QStringLiteral("Recent"));
    QObject::connect(recent->addAction(QStringLiteral("a.txt")), &QAction::triggered, events,
                     [note] { note(QStringLiteral("recent a.txt")); });
    recent->addAction(QStringLiteral("old.txt"))->setVisible(false);
    file->addSeparator();
    file->addAction(QStringLiteral("Quit"), &window, &QWidget::close);

    QToolBar *tools = window.addToolBar(QStringLiteral("Tools"));
    tools->setObjectName(QStringLiteral("Tools"));
    tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tools->addAction(open);
    tools->addSeparator();
    QAction *save = tools->addAction(letterIcon(QLatin1Char('S'), QColor(60, 140, 60)), QStringLiteral("Save"));
    QObject::connect(save, &QAction::triggered, events, [note] { note(QStringLiteral("save")); });
    tools->addAction(QStringLiteral("Print"))->setVisible(false);
    auto *moreMenu = new QMenu(&window);
    QObject::connect(moreMenu->addAction(QStringLiteral("Export")), &QAction::triggered, events,
                     [note] { note(QStringLiteral("export")); });
    auto *more = new QToolButton(tools);
    more->setText(QStringLiteral("More"));
    more->setMenu(moreMenu);
    more->setPopupMode(QToolButton::MenuButtonPopup);
    QObject::connect(more, &QToolButton::clicked, events, [note] { note(QStringLiteral("more")); });
    tools->addWidget(more);
    window.statusBar()->showMessage(QStringLiteral("Ready"));

    auto *central = new QWidget(&window);
    auto *layout = new QGridLayout(central);
    auto *prompt = new QLabel(QStringLiteral("Your name:"), central);
    auto *name = new QLineEdit(central);
    name->setObjectName(QStringLiteral("Name"));
    auto *status = new QLabel(QStringLiteral("Waiting"), central);
    status->setObjectName(QStringLiteral("Label"));
    auto *agree = new QCheckBox(QStringLiteral("Agree"), central);
    agree->setObjectName(QStringLiteral("Agree"));
    auto *choice = new QComboBox(central);
    choice->setObjectName(QStringLiteral("Choice"));
    choice->addItems({QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
    auto *count = new QSpinBox(central);
    count->setObjectName(QStringLiteral("Count"));
    count->setRange(0, 99);
    auto *ok = new QPushButton(QStringLiteral("OK"), central);
    auto *showBox = new QPushButton(QStringLiteral("ShowBox"), central);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(status, 1, 0, 1, 2);
    layout->addWidget(agree, 2, 0);
    layout->addWidget(choice, 2, 1);
    layout->addWidget(count, 3, 0);
    layout->addWidget(ok, 4, 0);
    layout->addWidget(showBox, 4, 1);

    auto *items = new QStandardItemModel(central);
    items->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Code"), QStringLiteral("Qty"),
                                      QStringLiteral("Done")});
    const struct {
        const char *name, *code, *qty;
        Qt::CheckState done;
    } rows[] = {{"Steel", "s1", "3", Qt::Checked}, {"Wood", "w1", "5", Qt::Unchecked}, {"Note", "", "", Qt::Unchecked},
                {"Glass", "g1", "2", Qt::Unchecked}};
    for (const auto &row : rows) {
        auto *done = new QStandardItem;
        // The last row's cell holds a button instead.
        if (&row != &rows[3]) {
            done->setCheckable(true);
            done->setCheckState(row.done);
        }
        items->appendRow({new QStandardItem(QString::fromUtf8(row.name)), new QStandardItem(QString::fromUtf8(row.code)),
                          new QStandardItem(QString::fromUtf8(row.qty)), done});
    }
    auto *table = new QTableView(central);
    table->setObjectName(QStringLiteral("Items"));
    table->setModel(items);
    table->setColumnHidden(1, true);
    table->horizontalHeader()->setDefaultSectionSize(64);
    table->setSpan(2, 2, 1, 2);
    items->item(2, 2)->setText(QStringLiteral("see the drawing"));
    auto *pick = new QPushButton(QStringLiteral("Pick"));
    table->setIndexWidget(items->index(3, 3), pick);
    auto *total = new QLabel(central);
    total->setObjectName(QStringLiteral("Total"));
    auto sum = [items, total] {
        int value = 0;
        for (int r = 0; r < items->rowCount(); ++r)
            value += items->item(r, 2)->text().toInt();
        total->setText(QString::number(value));
    };
    sum();
    QObject::connect(items, &QStandardItemModel::dataChanged, total, sum);

    auto *parts = new QTreeWidget(central);
    parts->setObjectName(QStringLiteral("Parts"));
    parts->setHeaderLabels({QStringLiteral("Part")});
    auto node = [](QTreeWidgetItem *parent, const QString &text) {
        auto *item = new QTreeWidgetItem(parent, {text});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        return item;
    };
    for (const char *top : {"A", "D"}) {
        auto *item = new QTreeWidgetItem(parts, {QString::fromUtf8(top)});
        node(node(item, QStringLiteral("B")), QStringLiteral("C"));
    }
    node(new QTreeWidgetItem(parts, {QStringLiteral("a/b")}), QStringLiteral("c"));
    (new QTreeWidgetItem(parts, {QStringLiteral("Hidden")}))->setHidden(true);
    auto *picked = new QLabel(central);
    picked->setObjectName(QStringLiteral("Picked"));
    QObject::connect(parts, &QTreeWidget::currentItemChanged, picked, [picked](QTreeWidgetItem *item) {
        QStringList texts;
        for (; item; item = item->parent())
            texts.prepend(item->text(0));
        picked->setText(texts.join(QLatin1Char('/')));
    });
    // The tips name them for the test client.
    table->setToolTip(QStringLiteral("Items"));
    parts->setToolTip(QStringLiteral("Parts"));
    layout->addWidget(table, 0, 2, 3, 1);
    layout->addWidget(parts, 3, 2, 3, 1);
    layout->addWidget(total, 5, 0);
    layout->addWidget(picked, 5, 1);

    auto *pages = new QTabWidget(central);
    pages->setToolTip(QStringLiteral("Pages"));
    auto *pageA = new QWidget;
    auto *letters = new QListWidget(pageA);
    letters->setToolTip(QStringLiteral("Letters"));
    letters->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    letters->item(1)->setHidden(true);
    (new QVBoxLayout(pageA))->addWidget(letters);
    QObject::connect(letters, &QListWidget::currentTextChanged, events,
                     [note](const QString &text) { note(QStringLiteral("list ") + text); });
    pages->addTab(pageA, QStringLiteral("A"));
    pages->addTab(new QLabel(QStringLiteral("Page B")), QStringLiteral("B"));
    pages->setTabEnabled(1, false);
    pages->addTab(new QLabel(QStringLiteral("Page C")), QStringLiteral("C"));
    QObject::connect(pages, &QTabWidget::currentChanged, events,
                     [note, pages](int index) { note(QStringLiteral("tab ") + pages->tabText(index)); });
    layout->addWidget(pages, 6, 0, 1, 3);
    layout->addWidget(events, 7, 0, 1, 3);
    window.setCentralWidget(central);

    QObject::connect(ok, &QPushButton::clicked, status, [status, name] {
        status->setText(QStringLiteral("Hello %1").arg(name->text()));
    });
    QObject::connect(showBox, &QPushButton::clicked, &window, [&window] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("The box is open."),
                        QMessageBox::Ok, &window);
        box.exec();
    });
    window.resize(800, 640);
    window.show();
    if (app.arguments().contains(QStringLiteral("--kit")))
        showKitDemoWindows(&window);
    return app.exec();
}
