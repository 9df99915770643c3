// A small Qt program for the automation engine to drive: a main window with a menu bar and a
// status bar, an "OK" button that sets a label, a line edit "Name", a check box, a combo box, a
// spin box and a button that opens a message box.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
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
    window.setCentralWidget(central);

    QObject::connect(ok, &QPushButton::clicked, status, [status, name] {
        status->setText(QStringLiteral("Hello %1").arg(name->text()));
    });
    QObject::connect(showBox, &QPushButton::clicked, &window, [&window] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("The box is open."),
                        QMessageBox::Ok, &window);
        box.exec();
    });
    window.resize(360, 240);
    window.show();
    return app.exec();
}
