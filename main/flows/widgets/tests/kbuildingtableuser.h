#pragma once
// The user on the floor-area table, as its own tests and the flows' walkthroughs play it: a click
// on a row's area cell, and the cell's editor opened with the text typed over what it held.
// Header only: for the test programs with the main program's core.
#include "flows/widgets/kmxbuildingwidget.h"

#include <QLineEdit>
#include <QPoint>
#include <QString>
#include <QTest>
#include <gtest/gtest.h>

namespace kbuildingtable {

inline QPoint cellCentre(KMXBuildingWidget *table, int row)
{
    return table->visualItemRect(table->item(row, 2)).center();
}

inline void clickCell(KMXBuildingWidget *table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(table, row));
}

inline QLineEdit *openEditor(KMXBuildingWidget *table)
{
    for (QLineEdit *e : table->viewport()->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Opens the cell's editor and types the text.
inline void typeCell(KMXBuildingWidget *table, int row, const QString &text)
{
    clickCell(table, row);
    table->editItem(table->item(row, 2));
    QLineEdit *editor = openEditor(table);
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClicks(editor, text);
}

} // namespace kbuildingtable
