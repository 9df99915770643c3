// Locators from a client over a small fixed widget tree: every text either names widgets or
// raises one of the locator's errors, and every list it builds is released.
#include "katexceptions.h"
#include "katlocator.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

QWidget *g_window = nullptr;

void buildTree()
{
    g_window = new QWidget;
    g_window->setGeometry(100, 50, 300, 200);
    auto *ok = new QPushButton(QStringLiteral("OK"), g_window);
    ok->setGeometry(10, 10, 60, 24);
    auto *label = new QLabel(QStringLiteral("a/b"), g_window);
    label->setGeometry(10, 50, 60, 20);
    auto *edit = new QLineEdit(g_window);
    edit->setGeometry(80, 50, 100, 20);
    auto *box = new QGroupBox(QStringLiteral("Box"), g_window);
    box->setGeometry(10, 80, 200, 100);
    new QPushButton(QStringLiteral("in"), box);
    g_window->show();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    // Failed searches are logged into the current folder.
    static QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    buildTree();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    const bool partial = data[0] & 1;
    const QString locator = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    KATKorvanLocatorParser parser(qApp, partial);
    try {
        KATCommonLocator *list = parser.parse(locator);
        for (int i = 0; i < list->count(); ++i)
            if (!list->at(i)->object())
                std::abort();
        list->clearAndDelete();
        delete list;
    } catch (const EKAT_NotFoundError &) {
    } catch (const EKAT_URL_ParseError &) {
    }
    kat::clearErrorMessages();
    return 0;
}
