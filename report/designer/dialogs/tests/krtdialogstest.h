#pragma once
// Shared by the dialog tests: the application, a real template of the engine, an answerer of
// the modal runs that records what it saw, and the screenshot folder.
#include "krtengineloader.h"
#include "ktestsupport.h"
#include "krtwidgettestapp.h"
#include "krtwrappers.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace krtdialogstest {

inline QApplication &app() { return krtwidgettestapp::app("krtdialogs_tests"); }

inline bool showActive(QWidget *window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window, ktest::kEventWaitMs);
}

// Saves a grab of the window when KMX_SHOT_DIR is set.
inline void shoot(QWidget *window, const char *name) { krtwidgettestapp::saveShot(window, name); }

// Answers every modal run: message boxes are recorded and answered Ok; any other window goes
// to the handler (Rejected when none).
class KrtDesignerDialogsUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        app();
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            windows << window->metaObject()->className();
            return handler ? handler(window) : 0;
        });
    }
    void TearDown() override { kmodal::setModalAnswerer({}); }

    KRTMetaData newTemplate() { return krtEngine().createMetaData(ritGrid); }

    std::function<int(QWidget *)> handler;
    QStringList messages;
    QStringList windows;
};

} // namespace krtdialogstest
