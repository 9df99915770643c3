#pragma once
// A real template of the engine beside the library, with a body grid of a chosen size.
#include "krtengineloader.h"
#include "krtwrappers.h"
#include "ktestsupport.h"
#include <QGuiApplication>

namespace krtdesigntemplate {

// Fonts need a GUI application; one serves the whole program until its tests have run.
inline void ensureGuiApp() { ktest::application<QGuiApplication>("krtdesign_tests"); }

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
