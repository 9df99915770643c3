// A small Qt program for the automation engine to drive: a main window with a menu bar and a
// status bar, an "OK" button that sets a label, a line edit "Name", a check box, a combo box, a
// spin box, a button that opens a message box, a table "Items" (a hidden column, a span, check
// boxes and a button in a cell) whose quantities a label "Total" sums, and a tree "Parts" whose
// current node a label "Picked" names.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QTreeWidget>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("KAT Demo"));
    QMenu *file = window.menuBar()->addMenu(QStringLiteral("File"));
    file->addAction(QStringLiteral("Quit"), &window, &QWidget::close);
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
    // The tips name them for the test client; the screen of the test's X server is 640 x 480.
    table->setToolTip(QStringLiteral("Items"));
    parts->setToolTip(QStringLiteral("Parts"));
    layout->addWidget(table, 0, 2, 3, 1);
    layout->addWidget(parts, 3, 2, 3, 1);
    layout->addWidget(total, 5, 0);
    layout->addWidget(picked, 5, 1);
    window.setCentralWidget(central);

    QObject::connect(ok, &QPushButton::clicked, status, [status, name] {
        status->setText(QStringLiteral("Hello %1").arg(name->text()));
    });
    QObject::connect(showBox, &QPushButton::clicked, &window, [&window] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("The box is open."),
                        QMessageBox::Ok, &window);
        box.exec();
    });
    window.resize(630, 420);
    window.show();
    return app.exec();
}
