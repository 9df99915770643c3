#pragma once
// Large report files as the programs write them, for the readers' bounds (tests, probes and
// benchmarks): a small file saved by the engine, one of its parts written again.
#include <QByteArray>
#include <QString>

namespace krtfixture {

// A template as the designer writes it: rows of 60 cells, cell (c, r) with the expression
// "=Orders.Amount<c> * <r>". With formats, each cell has a format of its own (bold, the font
// colour the cell's number r * 60 + c), listed after the one the page bands' cells share.
QByteArray largeTemplateText(int rows, bool formats = false);
// The same with as many rows as reach the size; their count goes to *rows.
QByteArray largeTemplateTextOfSize(qint64 size, bool formats = false, int *rows = nullptr);
// The template of that size as the template part of a bundle whose data store is empty.
QByteArray largeBundleText(qint64 size, bool formats = false, int *rows = nullptr);
// The same with the template of largeTemplateText(rows, formats).
QByteArray largeBundleTextOfRows(int rows, bool formats = false);
// A bundle whose one data source holds records of ten fields up to the size, as plain value
// lines (as a model library writes them uncompressed), each record its own key; their count
// goes to *records.
QByteArray largeRecordsBundleText(qint64 size, int *records = nullptr);
// A result container of pages of 6 x 12 cells up to the size; with formats, one page whose cell
// formats, each its own font colour, are listed up to the size, their count going to *formats.
QByteArray largeContainerText(qint64 size, bool formats = false, int *formatCount = nullptr);
// Containers of result pages as a list file writes them, up to the size.
QByteArray largeContainerListText(qint64 size);

// Loads the file with the reader of its shape (template, template_formats, container,
// container_formats, container_list, bundle, bundle_formats, bundle_records), which raises what
// it refuses; false for another shape.
bool loadReportFile(const QString &shape, const QString &path);

} // namespace krtfixture
