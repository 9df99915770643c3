#pragma once
// The viewer's trees sit in panes of a fixed width while the names in them (a bill item's code
// and title, deep in a project) are often wider: a name then wraps onto further lines of its row,
// at spaces and, inside a code longer than the line, anywhere, so it reads whole without a
// sideways scroll.
class QTreeWidget;

namespace kflows {
void wrapTreeNames(QTreeWidget *tree);
} // namespace kflows
