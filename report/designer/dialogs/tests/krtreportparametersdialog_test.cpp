// The report parameters dialog over a real template's parameter set: adding through the name
// dialog, deleting, editing in place and the type list of the delegate.
#include "krtdialogstest.h"
#include "ktestsupport.h"
#include "krtreportparametersdialog.h"
#include "kvntableview/korvantableview.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStyleOptionViewItem>

namespace krtreportparametersdialog_test {

using krtdialogstest::KrtDesignerDialogsUi;

// Compared as the start of the message, since the text goes on to contain the refused name.
const QString kDuplicatePrefix = QString::fromUtf8("不允许添加已经存在的参数名称");

// Answers the add-name dialog with a name typed into its edit and "Yes".
std::function<int(QWidget *)> typeName(const QString &name)
{
    // The name is captured by value, so the handler can be kept after the argument is gone. It
    // returns the dialog's own result after confirm, so what the dialog made of the name decides
    // what the caller sees.
    return [name](QWidget *w) {
        auto *ask = qobject_cast<KRTAddParamDialog *>(w);
        if (!ask)
            return 0;
        QTest::keyClicks(ask->nameEdit(), name);
        ask->confirm();
        return ask->result();
    };
}

// Reads the numbers from the vertical header, where the view shows them, so the tests can compare
// the visible numbering after rows come and go.
QStringList rowNumbers(QAbstractItemModel *model)
{
    QStringList numbers;
    for (int r = 0; r < model->rowCount(); ++r)
        numbers << model->headerData(r, Qt::Vertical).toString();
    return numbers;
}

TEST_F(KrtDesignerDialogsUi, ParametersAddGivesANumberedStringRowAndAnExistingNameIsRefused)
{
    KRTMetaData report = newTemplate();
    KRTParameters parameters = report.metaParameters();
    KRTSetReportParametersDialog dialog;
    dialog.setDataSource(parameters);
    // Watches the model's signals and indexes from here on and aborts the test at the first
    // inconsistency, so wrong insert notifications are caught even where the row counts below
    // would be right.
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel *model = dialog.tableView()->model();
    EXPECT_EQ(model->columnCount(), 4);
    EXPECT_EQ(model->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"name", "value", "type", "prompt"}));

    // This handler stays in place for the second call too, which is how the same name gets offered
    // twice.
    handler = typeName("P1");
    dialog.addParameters();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(rowNumbers(model), QStringList{"1"});
    EXPECT_EQ(model->index(0, 0).data().toString(), "P1");
    EXPECT_EQ(model->index(0, 2).data().toString(), "String");
    EXPECT_EQ(parameters.item(0).dataType(), rdtString);
    EXPECT_TRUE(messages.isEmpty());

    // The same name again: the set's refusal in the message box, no row.
    dialog.addParameters();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(parameters.count(), 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kDuplicatePrefix)) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("P1"));

    // An empty name or "Close" adds nothing.
    messages.clear();
    handler = typeName(QString());
    dialog.addParameters();
    handler = [](QWidget *) { return int(QDialog::Rejected); };
    dialog.addParameters();
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_TRUE(messages.isEmpty());
    // One entry for each of the four calls: the new name, the same name, the empty name and the
    // rejection. So a name that exists is refused after the dialog has closed, not by keeping the
    // dialog from opening.
    EXPECT_EQ(windows, (QStringList{"KRTAddParamDialog", "KRTAddParamDialog", "KRTAddParamDialog", "KRTAddParamDialog"}));
}

TEST_F(KrtDesignerDialogsUi, ParametersTypeListSetsTheDataType)
{
    KRTMetaData report = newTemplate();
    KRTParameters parameters = report.metaParameters();
    KRTSetReportParametersDialog dialog;
    dialog.setDataSource(parameters);
    handler = typeName("P1");
    dialog.addParameters();
    auto *delegate = qobject_cast<KRTReportParametersDelegate *>(dialog.tableView()->itemDelegate());
    ASSERT_TRUE(delegate);
    QAbstractItemModel *model = dialog.tableView()->model();
    // Can be reused in all passes, because setting the type neither adds nor removes rows and the
    // index stays valid.
    const QModelIndex type = model->index(0, 2);
    // The code is the number of the data type stored in the parameter, the shown text what the
    // cell displays afterwards. The empty entry selects String, and as it follows Int64, the
    // change from 14 to 4 shows that it really writes a type.
    const struct {
        const char *entry;
        int code;
        const char *shown;
    } cases[] = {{"DateTime", 6, "DateTime"}, {"DateTime List", 11, "DateTime List"}, {"Int64", 14, "Int64"},
                 {"", 4, "String"}, {"UInt64", 15, "UInt64"}, {"Integer", 2, "Integer"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        // The delegate is called directly instead of opening the editor in the view, so the test
        // writes the data with setModelData and deletes the editor itself.
        QWidget *editor = delegate->createEditor(dialog.tableView()->viewport(), QStyleOptionViewItem(), type);
        auto *box = qobject_cast<QComboBox *>(editor);
        ASSERT_TRUE(box);
        // The count includes the empty entry, which findText finds below by its empty text.
        EXPECT_EQ(box->count(), 14);
        const int at = box->findText(QString::fromLatin1(c.entry));
        ASSERT_GE(at, 0);
        box->setCurrentIndex(at);
        delegate->setModelData(editor, model, type);
        delete editor;
        EXPECT_EQ(int(parameters.item(0).dataType()), c.code);
        EXPECT_EQ(type.data().toString(), c.shown);
    }
    // Other columns edit as plain text.
    bool flag = false;
    EXPECT_NE(delegate->editStyle(model->index(0, 0), flag), 15);
    // The lookup ignores case, as "boolean list" and "FLOAT" show, and a text it does not know
    // becomes String, code 4. "Unknown" is a name of its own with code 1 and must not fall into
    // that default.
    const struct {
        const char *text;
        int code;
    } texts[] = {{"GUID", 13}, {"boolean list", 10}, {"FLOAT", 3}, {"no such type", 4}, {"Unknown", 1}};
    for (const auto &t : texts)
        EXPECT_EQ(int(KRTParametersDataSourceModel::tranToDataType(t.text)), t.code) << t.text;
}

TEST_F(KrtDesignerDialogsUi, ParametersRowsStayNumberedAfterDeleteAndKeysAddAndDelete)
{
    KRTMetaData report = newTemplate();
    KRTParameters parameters = report.metaParameters();
    KRTSetReportParametersDialog dialog;
    dialog.setDataSource(parameters);
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModel *model = dialog.tableView()->model();
    ASSERT_TRUE(krtdialogstest::showActive(&dialog));
    // Each name needs its handler before the key press, since the shortcut opens the name dialog
    // at once.
    for (const char *name : {"A", "B", "C"}) {
        handler = typeName(name);
        QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
    }
    ASSERT_EQ(model->rowCount(), 3);
    // Delete without a current row does nothing.
    dialog.tableView()->setCurrentIndex(QModelIndex());
    QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(model->rowCount(), 3);
    // A cell in the value column is enough: deleting goes by the row, not by the name cell. Row 0
    // is "A", so "B" moves up to the first place.
    dialog.tableView()->setCurrentIndex(model->index(0, 1));
    QTest::keyClick(&dialog, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(parameters.count(), 2);
    EXPECT_EQ(parameters.item(0).name(), "B");
    handler = typeName("D");
    QTest::keyClick(&dialog, Qt::Key_A, Qt::AltModifier);
    // After the deletion two rows are left and "D" is appended as the third. The numbers must
    // follow the positions, giving 1, 2, 3 and not a gap or a 4.
    EXPECT_EQ(rowNumbers(model), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(model->index(2, 0).data().toString(), "D");
    // Three names before the deletion and one after it; neither press of the delete key opens this
    // dialog.
    EXPECT_EQ(windows.count("KRTAddParamDialog"), 4);
    krtdialogstest::shoot(&dialog, "krt-dialog-parameters.png");

    KRTAddParamDialog ask(&dialog);
    ask.nameEdit()->setText("P9");
    ASSERT_TRUE(krtdialogstest::showActive(&ask));
    krtdialogstest::shoot(&ask, "krt-dialog-addparam.png");
}

TEST_F(KrtDesignerDialogsUi, ParametersNameEditedInPlaceRenamesAndAnotherParametersNameIsRefused)
{
    KRTMetaData report = newTemplate();
    KRTParameters parameters = report.metaParameters();
    // Added to the set before the dialog gets it, so the rows come from setDataSource and not from
    // the name dialog.
    parameters.add("P1", rdtString);
    parameters.add("P2", rdtInteger);
    KRTSetReportParametersDialog dialog;
    dialog.setDataSource(parameters);
    KorvanTableView *view = dialog.tableView();
    ASSERT_TRUE(krtdialogstest::showActive(&dialog));

    // Goes through the view's real editor, unlike the direct setData further down. An ASSERT in
    // here leaves just this lambda, so the test goes on with the checks after the call.
    auto editName = [&](int row, const QString &text) {
        const QModelIndex name = view->model()->index(row, 0);
        view->setCurrentIndex(name);
        view->edit(name);
        // The editor is a child of the viewport and is found by its object name. If the view opens
        // none, the failure prints how many child widgets are there.
        auto *line = view->viewport()->findChild<QLineEdit *>(QStringLiteral("kvnCellEditor"));
        ASSERT_TRUE(line) << view->viewport()->findChildren<QWidget *>().size();
        // Typed keys replace selected text; without the selection the new name could be added to
        // the old one.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        // The delegate commits in a queued call; wait for the editor to go.
        QPointer<QLineEdit> gone(line);
        // The editor may be deleted or merely hidden, and the pointer turns null by itself on
        // deletion, so both ways of closing end the wait.
        EXPECT_TRUE(ktest::waitFor([&] { return gone.isNull() || !gone->isVisible(); }));
    };
    editName(0, "Amount");
    EXPECT_EQ(parameters.item(0).name(), "Amount");
    EXPECT_TRUE(messages.isEmpty());

    // The first row now has this name, so the second may not take it: the parameter keeps "P2" and
    // the refusal starts like the one for adding.
    editName(1, "Amount");
    EXPECT_EQ(parameters.item(1).name(), "P2");
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(kDuplicatePrefix));
    // Its own name again is no clash.
    messages.clear();
    EXPECT_TRUE(view->model()->setData(view->model()->index(1, 0), "P2"));
    EXPECT_TRUE(messages.isEmpty());

    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.close();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), int(QDialog::Rejected));
    // Edits go into the parameter set at once, so closing with a rejected result does not take the
    // new name back.
    EXPECT_EQ(parameters.item(0).name(), "Amount");
    // The lookup by name must follow the renaming too, not just the name that the item itself
    // reports.
    EXPECT_EQ(parameters.indexOf("Amount"), 0);
}

} // namespace krtreportparametersdialog_test
