// Feeds the fuzzer's bytes as clipboard text pasted into a 10 x 10 design grid with a merged area
// and formatted cells: the first byte picks the target cell and whether the text counts as the
// designer's own copy (read with its source cell) or another program's. Nothing crashes, the grid
// keeps its rows and columns, and undoing the paste gives the template back.
#include "krtdesigndatasourcemodel.h"
#include "krtdesigntableview.h"
#include "krtdesignwidget.h"
#include "krtengineloader.h"

#include <QApplication>
#include <QUndoStack>

#include <cstddef>
#include <cstdint>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "fuzz_krt_designpaste";
    static char *argv[] = {name, nullptr};
    static QApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Made before the surface, which is a widget.
struct Application {
    Application() { application(); }
};

struct Surface : Application {
    Surface()
    {
        report = krtEngine().createMetaData(ritGrid);
        KRTDesignMatrix body = report.detailBand().designMatrix();
        body.setRowCount(10);
        body.setColCount(10);
        for (int c = 1; c < 10; ++c)
            body.setColWidths(c, 40);
        for (int r = 1; r < 10; ++r)
            body.setRowHeights(r, 20);
        for (int c = 1; c < 10; ++c)
            for (int r = 1; r < 10; ++r)
                body.cells(c, r).setValueExpr(QStringLiteral("'%1'").arg(c * 10 + r));
        body.merge(3, 3, 5, 4);
        body.merge(7, 1, 8, 1);
        body.cells(2, 2).exprFormat().setExpr(ftFontIsBold, QStringLiteral("True"));
        body.cells(6, 6).exprFormat().setExpr(ftLeftLineWidth, QStringLiteral("2"));
        widget.setMetaData(report);
        widget.setDataStore(krtEngine().createDataStore());
        if (!widget.loadMetaData())
            __builtin_trap();
        loaded = report.xML();
    }
    KRTMetaData report;
    KRTDesignWidget widget;
    QString loaded;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Surface *s = new Surface;
    if (size == 0)
        return 0;
    KRTDesignTableView *grid = s->widget.bodyView();
    QAbstractItemModel *model = grid->model();
    const int row = 1 + (data[0] >> 1) % 9, column = 1 + (data[0] >> 4) % 9;
    grid->setCurrentIndex(model->index(row, column));
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 1), int(size - 1));
    s->widget.pasteText(text, data[0] & 1);
    KRTDesignMatrix body = s->report.detailBand().designMatrix();
    if (model->rowCount() != 10 || model->columnCount() != 10 || body.rowCount() != 10 || body.colCount() != 10)
        __builtin_trap();
    QUndoStack *stack = s->widget.undoStack();
    while (stack->canUndo())
        stack->undo();
    stack->clear();
    if (s->report.xML() != s->loaded)
        __builtin_trap();
    return 0;
}
