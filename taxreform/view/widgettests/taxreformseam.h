#pragma once
// What the workbench tests share: the program's one application, the modal seam (message boxes
// as their texts; file dialogs take the next choice, several files quoted), the view with its
// delegate, and the steps of a confirmation page.
#include "core/ygzresources.h"
#include "modal/kmodal.h"
#include "view/viewygzmain.h"
#include "ktestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace taxreformseam {

struct Seam {
    QStringList boxes;
    QStringList choices;
    Seam()
    {
        kmodal::setModalAnswerer([this](QWidget *window) -> int {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                boxes << box->text();
                return QMessageBox::Ok;
            }
            if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
                if (choices.isEmpty())
                    return QDialog::Rejected;
                dialog->selectFile(choices.takeFirst());
                return QDialog::Accepted;
            }
            return 0;
        });
    }
    ~Seam() { kmodal::setModalAnswerer({}); }
    Seam(const Seam &) = delete;
    Seam &operator=(const Seam &) = delete;
};

// The program's application, offscreen unless a display is asked for, with the module's resources
// and folders of its own for what Qt keeps; made by whichever suite runs first.
inline QApplication *application()
{
    static QTemporaryDir home;
    static QApplication *app = [] {
        QApplication *instance = &ktest::application<QApplication>("taxreform_view_tests", [] {
            qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + QStringLiteral("/data")));
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
        });
        ygzRegisterResources();
        return instance;
    }();
    return app;
}

// Reaches the project the view keeps for itself.
class ViewAccess : public ViewYGZMain {
public:
    static YGZProject *projectOf(ViewYGZMain *view) { return static_cast<ViewAccess *>(view)->project(); }
};

// The result texts the view hands over, one a conversion.
struct Delegate : IYGZDelegate {
    QStringList results;
    void onResultReady(const QString &json) override { results << json; }
};

// The view with the project it keeps for itself and its calculation step in reach.
class View : public ViewYGZMain {
public:
    using ViewYGZMain::ViewYGZMain;
    using ViewYGZMain::project;
    using ViewYGZMain::doCalcProgress;
};

// The page the view shows now.
inline QWidget *currentPage(ViewYGZMain *view)
{
    QWidget *client = view->findChild<QWidget *>(QStringLiteral("widgetClient"));
    for (QWidget *page : client->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (page->isVisible())
            return page;
    return nullptr;
}

// Chooses the item with this text in the visible combo box that offers it.
inline bool choose(QWidget *page, const QString &text)
{
    for (QComboBox *box : page->findChildren<QComboBox *>()) {
        const int index = box->findText(text);
        if (index >= 0 && box->isVisible()) {
            box->setCurrentIndex(index);
            return true;
        }
    }
    return false;
}

// Typed digits by keys, other text as an input method commits it; no text leaves the line empty.
inline void typeInto(QLineEdit *line, const QString &text)
{
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    if (text.isEmpty())
        return;
    if (text.at(0).isDigit()) {
        QTest::keyClicks(line, text);
        return;
    }
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(line, &commit);
}

// The same into the page's line of this name.
inline void typeInto(QWidget *page, const char *name, const QString &text)
{
    auto *line = page->findChild<QLineEdit *>(QLatin1String(name));
    ASSERT_NE(line, nullptr) << name;
    typeInto(line, text);
}

inline void clickStart(QWidget *page)
{
    auto *start = page->findChild<QPushButton *>(QStringLiteral("onStart"));
    ASSERT_NE(start, nullptr);
    QTest::mouseClick(start, Qt::LeftButton);
}

} // namespace taxreformseam
