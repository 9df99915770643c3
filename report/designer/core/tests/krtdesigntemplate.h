#pragma once
// A real template of the engine beside the library, with a body grid of a chosen size.
#include "krtengineloader.h"
#include "krtwrappers.h"
#include "ktestsupport.h"
#include <QGuiApplication>

namespace krtdesigntemplate {

// Fonts need a GUI application; one serves the whole program until its tests have run.
inline void ensureGuiApp()
{
    if (QCoreApplication::instance())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char arg0[] = "krtdesign_tests";
    static char *argv[] = {arg0, nullptr};
    static QGuiApplication *app = new QGuiApplication(argc, argv);
    ktest::deleteApplicationAfterTests();
    Q_UNUSED(app)
}

struct DesignTemplate {
    // rows and columns count row 0 and column 0.
    DesignTemplate(int rows, int columns)
    {
        ensureGuiApp();
        report = krtEngine().createMetaData(ritGrid);
        body = report.body();
        matrix = body.designMatrix();
        matrix.setRowCount(rows);
        matrix.setColCount(columns);
    }
    KRTDesignCell at(int column, int row) { return matrix.cells(column, row); }

    KRTMetaData report;
    KRTDetailBand body;
    KRTDesignMatrix matrix;
};

} // namespace krtdesigntemplate
