#pragma once
// What the viewer tests share: the application (offscreen, the project's CJK font) and small
// expanded report matrices built as expansion builds them, from a design grid of text cells.
#include "krtcellexprformat.h"
#include "krtcellformat.h"
#include "krtcelloption.h"
#include "krtdesignmatrix.h"
#include "krtextendmatrix.h"
#include "krtwidgettestapp.h"
#include "krtwrappers.h"
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <QVector>
#include <QWidget>

namespace krtviewertestkit {

inline QApplication &app() { return krtwidgettestapp::app("krtviewer_tests"); }

using krtwidgettestapp::saveShot;

// An expanded matrix of cols x rows text cells. Merges are given as design ranges, so the
// covered positions hold no cell, as after expansion.
struct Grid {
    struct Merge {
        int left, top, right, bottom;
    };
    CKRTCellFormatPool formats;
    CKRTCellOptionPool options;
    CKRTCellExprFormatPool exprFormats;
    KComPtr<CKRTDesignMatrix> design;
    KComPtr<CKRTExtendMatrix> grid;

    Grid(int cols, int rows, const QVector<Merge> &merges = {})
        : design(new CKRTDesignMatrix(&formats, &options, cols, rows))
    {
        design->setExprFormatPool(&exprFormats);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                design->designCellObj(c, r)->setDataType(rdtString);
        for (const Merge &m : merges)
            design->merge(m.left, m.top, m.right, m.bottom);
        grid = KComPtr<CKRTExtendMatrix>(new CKRTExtendMatrix(design));
        grid->setColWidths(0, 0);
    }
    KRTExtendMatrix matrix()
    {
        IKRTExtendMatrix *face = nullptr;
        grid->QueryInterface(IID_IKRTExtendMatrix, reinterpret_cast<void **>(&face));
        return KRTExtendMatrix(face, true);
    }
    void setText(int col, int row, const QString &text)
    {
        if (CKRTExtendCell *cell = grid->cells(col, row))
            cell->setAsString(text);
    }
    // Levels of rows 0, 1, ...
    void setLevels(const QVector<int> &levels)
    {
        for (int r = 0; r < levels.size(); ++r)
            grid->setRowLevels(r, levels[r]);
    }
};

} // namespace krtviewertestkit
