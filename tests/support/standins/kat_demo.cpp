// A small Qt program for the automation engine to drive: labels, an "OK" button that sets a
// label, a line edit "Name" and a button that opens a message box.
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("KAT Demo"));
    auto *layout = new QGridLayout(&window);
    auto *prompt = new QLabel(QStringLiteral("Name:"), &window);
    auto *name = new QLineEdit(&window);
    name->setObjectName(QStringLiteral("Name"));
    auto *status = new QLabel(QStringLiteral("Waiting"), &window);
    status->setObjectName(QStringLiteral("Label"));
    auto *ok = new QPushButton(QStringLiteral("OK"), &window);
    auto *showBox = new QPushButton(QStringLiteral("ShowBox"), &window);
    layout->addWidget(prompt, 0, 0);
    layout->addWidget(name, 0, 1);
    layout->addWidget(status, 1, 0, 1, 2);
    layout->addWidget(ok, 2, 0);
    layout->addWidget(showBox, 2, 1);
    QObject::connect(ok, &QPushButton::clicked, status, [status, name] {
        status->setText(QStringLiteral("Hello %1").arg(name->text()));
    });
    QObject::connect(showBox, &QPushButton::clicked, &window, [&window] {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Notice"), QStringLiteral("The box is open."),
                        QMessageBox::Ok, &window);
        box.exec();
    });
    window.resize(320, 140);
    window.show();
    return app.exec();
}
