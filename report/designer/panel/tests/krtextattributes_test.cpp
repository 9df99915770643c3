// The extended-attribute editor over a real design cell: the table's menu actions, the value
// dialog and cancel, as a user drives them.
#include "krteditextattribute.h"
#include "krtpaneltestkit.h"
#include "kvnwidget/kvnbuttonedit.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>

namespace krtextattributes_test {

using krtpaneltestkit::Template;

struct Editor {
    Editor()
    {
        KRTExtPropDefs props = t.at(1, 1).extPropDefs();
        for (const char *code : {"a", "b", "c"}) {
            KRTExtPropDef p = props.insert(props.count());
            p.setCode(QString::fromLatin1(code));
            p.setValue(QString::fromLatin1(code).toUpper() + QStringLiteral("1"));
        }
        dialog.setDesignCell(t.at(1, 1));
        tester.reset(new QAbstractItemModelTester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::Fatal));
        dialog.show();
    }
    // "code=value" per row, with the row header.
    QStringList rows()
    {
        QStringList out;
        KRTEditExtAttrDataSourceModel *m = dialog.model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->headerData(r, Qt::Vertical).toString() + QLatin1Char(':') + m->index(r, 0).data().toString() +
                       QLatin1Char('=') + m->index(r, 1).data().toString();
        return out;
    }
    QStringList cellList()
    {
        QStringList out;
        KRTExtPropDefs props = t.at(1, 1).extPropDefs();
        for (int i = 0; i < props.count(); ++i)
            out << props.items(i).code() + QLatin1Char('=') + props.items(i).value();
        return out;
    }
    KRTEEAttrTableView *view() { return dialog.tableView(); }
    void current(int row)
    {
        view()->selectionModel()->clearSelection();
        if (row < 0)
            view()->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
        else
            view()->setCurrentIndex(dialog.model()->index(row, 0));
    }
    void select(std::initializer_list<int> rows)
    {
        view()->selectionModel()->clearSelection();
        for (int r : rows)
            view()->selectionModel()->select(dialog.model()->index(r, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    QAction *action(const char *text)
    {
        for (QAction *a : view()->menuActions())
            if (a->text() == QLatin1String(text))
                return a;
        return nullptr;
    }
    Template t;
    KRTEditExtAttribute dialog;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

TEST(KrtExtAttributesUi, MenuActionsEditTheCellsLiveList)
{
    const struct {
        const char *name;
        std::function<void(Editor &)> run;
        QStringList expected;
    } cases[] = {
        {"loaded", [](Editor &) {}, {"1:a=A1", "2:b=B1", "3:c=C1"}},
        {"add appends", [](Editor &e) { e.action("add")->trigger(); }, {"1:a=A1", "2:b=B1", "3:c=C1", "4:="}},
        {"insert on row 2 moves rows 2 and 3 down",
         [](Editor &e) {
             e.current(1);
             e.action("insert")->trigger();
         },
         {"1:a=A1", "2:=", "3:b=B1", "4:c=C1"}},
        {"insert without a current row goes first",
         [](Editor &e) {
             e.current(-1);
             e.action("insert")->trigger();
         },
         {"1:=", "2:a=A1", "3:b=B1", "4:c=C1"}},
        {"shift up on row 2 swaps",
         [](Editor &e) {
             e.current(1);
             e.action("shift up")->trigger();
         },
         {"1:b=B1", "2:a=A1", "3:c=C1"}},
        {"shift up on row 1 and down on the last do nothing",
         [](Editor &e) {
             e.current(0);
             e.action("shift up")->trigger();
             e.current(2);
             e.action("shift down")->trigger();
         },
         {"1:a=A1", "2:b=B1", "3:c=C1"}},
        {"cut rows 3 and 1 then paste appends them in selection order",
         [](Editor &e) {
             e.select({2, 0});
             e.action("cut")->trigger();
             e.action("paste")->trigger();
         },
         {"1:b=B1", "2:c=C1", "3:a=A1"}},
        {"delete removes the selected rows",
         [](Editor &e) {
             e.select({0, 2});
             e.action("delete")->trigger();
         },
         {"1:b=B1"}},
        {"paste before any copy does nothing",
         [](Editor &e) { e.action("paste")->trigger(); },
         {"1:a=A1", "2:b=B1", "3:c=C1"}},
        {"a code typed with blanks is stored trimmed",
         [](Editor &e) {
             const QModelIndex code = e.dialog.model()->index(1, 0);
             e.view()->setCurrentIndex(code);
             e.view()->edit(code);
             auto *line = e.view()->findChild<QLineEdit *>(QStringLiteral("kvnCellEditor"));
             ASSERT_TRUE(line);
             line->setText(QStringLiteral("  bb  "));
             Q_EMIT e.view()->itemDelegate()->commitData(line);
             Q_EMIT e.view()->itemDelegate()->closeEditor(line);
         },
         {"1:a=A1", "2:bb=B1", "3:c=C1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        c.run(e);
        EXPECT_EQ(e.rows(), c.expected);
        QStringList plain;
        for (const QString &row : c.expected)
            plain << row.section(QLatin1Char(':'), 1);
        EXPECT_EQ(e.cellList(), plain);
    }
}

TEST(KrtExtAttributesUi, CancelRestoresCodesValuesAndOrder)
{
    Editor e;
    e.current(1);
    e.action("shift up")->trigger();
    e.action("add")->trigger();
    e.select({2});
    e.action("delete")->trigger();
    e.dialog.model()->setData(e.dialog.model()->index(0, 0), QStringLiteral("z"));
    ASSERT_NE(e.cellList(), QStringList({"a=A1", "b=B1", "c=C1"}));
    QTest::mouseClick(e.dialog.findChild<QPushButton *>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(e.cellList(), QStringList({"a=A1", "b=B1", "c=C1"}));
    EXPECT_EQ(e.rows(), QStringList({"1:a=A1", "2:b=B1", "3:c=C1"}));
    EXPECT_FALSE(e.dialog.isVisible());
}

TEST(KrtExtAttributesUi, ContextMenuWithoutARow)
{
    Editor e;
    e.current(-1);
    e.view()->prepareMenu();
    QStringList enabled;
    for (QAction *a : e.view()->menuActions())
        if (a->isEnabled())
            enabled << a->text();
    EXPECT_EQ(enabled, QStringList({"add", "insert"}));
    e.action("copy")->trigger();
    e.view()->prepareMenu();
    EXPECT_TRUE(e.action("paste")->isEnabled());
    EXPECT_EQ(e.view()->contextMenu()->actions().size(), 8);
}

// Opens the value dialog through the ellipsis of row 2's value and answers it.
void valueDialog(Editor &e, const std::function<void(KRTEditValueAttr *)> &answer, krtpaneltestkit::Answerer &modal)
{
    modal.handler = [&](QWidget *window) {
        auto *dialog = qobject_cast<KRTEditValueAttr *>(window);
        EXPECT_TRUE(dialog);
        if (dialog)
            answer(dialog);
        return 0;
    };
    const QModelIndex value = e.dialog.model()->index(1, 1);
    e.view()->setCurrentIndex(value);
    e.view()->edit(value);
    auto *edit = e.view()->findChild<KVNAbstractButtonEdit *>();
    ASSERT_TRUE(edit);
    Q_EMIT edit->ellipsisButtonClicked(value);
}

TEST(KrtExtAttributesUi, ValueDialogShowsWritesAndCancels)
{
    krtpaneltestkit::Answerer modal;
    Editor e;
    QString shown;
    valueDialog(
        e,
        [&](KRTEditValueAttr *d) {
            shown = d->textEdit()->toPlainText();
            d->textEdit()->setPlainText(QStringLiteral("new"));
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("cancel"))
                    b->click();
        },
        modal);
    EXPECT_EQ(shown, QStringLiteral("B1"));
    EXPECT_EQ(e.cellList().at(1), QStringLiteral("b=B1"));
    valueDialog(
        e,
        [&](KRTEditValueAttr *d) {
            d->textEdit()->setPlainText(QStringLiteral("B2"));
            krtpaneltestkit::saveShot(&e.dialog, "krt-ext-attributes.png");
            for (QPushButton *b : d->findChildren<QPushButton *>())
                if (b->text() == QLatin1String("ok"))
                    b->click();
        },
        modal);
    EXPECT_EQ(e.cellList().at(1), QStringLiteral("b=B2"));
}

TEST(KrtExtAttributes, PlainTextValue)
{
    krtpaneltestkit::Answerer modal;
    Editor e;
    e.dialog.model()->setPropertyValue(e.dialog.model()->index(1, 0), QStringLiteral("<b>x</b>"));
    QString shown;
    valueDialog(
        e,
        [&](KRTEditValueAttr *d) {
            shown = d->textEdit()->toPlainText();
            d->save();
        },
        modal);
    EXPECT_EQ(shown, QStringLiteral("<b>x</b>"));
    EXPECT_EQ(e.cellList().at(1), QStringLiteral("b=<b>x</b>"));
}

TEST(KrtExtAttributes, NullCellGivesAnEmptyEditor)
{
    krtpaneltestkit::app();
    KRTEditExtAttribute dialog;
    dialog.setDesignCell(KRTDesignCell());
    EXPECT_EQ(dialog.model()->rowCount(), 0);
    EXPECT_EQ(dialog.model()->columnCount(), 0);
    dialog.tableView()->add();
    dialog.tableView()->paste();
    EXPECT_EQ(dialog.model()->rowCount(), 0);
}

} // namespace krtextattributes_test
