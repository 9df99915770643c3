/*
 * Each call builds another window, because no pointer to an earlier one is kept.
 */
#include "ygzentries.h"
#include "ygzformulaeditor.h"
#include "ygzratemanager.h"

namespace YGZ {

void showFormula(const QString &)
{
    auto *editor = new YGZFormulaEditor;
    editor->show();
}

void showRate(const QString &)
{
    auto *manager = new YGZRateManager;
    manager->show();
}

} // namespace YGZ
