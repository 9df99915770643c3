#pragma once
// Shared by the panel tests: the application, a real template of the engine with a body grid,
// the message boxes answered and recorded, and the shots.
#include "krtengineloader.h"
#include "krtwidgettestapp.h"
#include "krtwrappers.h"
#include "modal/kmodal.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStringList>
#include <QWidget>

#include <functional>

#include <gtest/gtest.h>

namespace krtpaneltestkit {

inline QApplication &app() { return krtwidgettestapp::app("krtpanel_tests"); }

using krtwidgettestapp::saveShot;

// A grid template: rows and columns count row 0 and column 0.
struct Template {
    Template(int rows = 6, int columns = 5)
    {
        app();
        report = krtEngine().createMetaData(ritGrid);
        matrix = report.detailBand().designMatrix();
        matrix.setRowCount(rows);
        matrix.setColCount(columns);
        for (int c = 1; c < columns; ++c)
            matrix.setColWidths(c, 80);
        for (int r = 1; r < rows; ++r)
            matrix.setRowHeights(r, 24);
    }
    KRTDesignCell at(int column, int row) { return matrix.cells(column, row); }
    KRTMetaData report;
    KRTDesignMatrix matrix;
};

// Every modal run answered: message boxes recorded and answered Ok, other windows to the handler.
struct Answerer {
    Answerer()
    {
        kmodal::setModalAnswerer([this](QWidget *window) {
            if (auto *box = qobject_cast<QMessageBox *>(window)) {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            return handler ? handler(window) : 0;
        });
    }
    ~Answerer() { kmodal::setModalAnswerer({}); }
    std::function<int(QWidget *)> handler;
    QStringList messages;
};

} // namespace krtpaneltestkit
