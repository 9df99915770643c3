// What the report viewer calls of the common library: the program folder, path and number
// texts, the error box and the item-model base with a private part of its own.
#include "kvncommon/korvanabstractitemmodel.h"
#include "kvncommon/kvncommonfuncs.h"
#include "modal/kmodal.h"

#include "kvntestapp.h"

#include <QAbstractItemModelTester>
#include <QMessageBox>

#include <gtest/gtest.h>

namespace kvncommonviewercalls_test {

namespace {

// The state of a derived model lives in its own private part.
class RowsPrivate : public KorvanAbstractItemModelPrivate {
public:
    QStringList rows;
    // Counts the living private parts, so the last test can see whether destroying the model
    // destroys its part too.
    static int alive;
    RowsPrivate() { ++alive; }
    ~RowsPrivate() override { --alive; }
};
int RowsPrivate::alive = 0;

class Rows : public KorvanAbstractItemModel {
public:
    explicit Rows(QObject *parent = nullptr)
        : KorvanAbstractItemModel(new RowsPrivate, parent)
    {
    }
    // The cast is valid because the constructor above hands the base a RowsPrivate.
    RowsPrivate *p() const { return static_cast<RowsPrivate *>(privatePart()); }
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        // hasIndex() asks rowCount() and columnCount(), so a position outside the list yields an
        // invalid index.
        return hasIndex(row, column, parent) ? createIndex(row, column) : QModelIndex();
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    // A valid parent has no rows, which keeps the list flat; otherwise each cell would seem to
    // hold the whole list again as children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : p()->rows.size(); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // value() gives an empty string for a row past the end, where operator[] would assert.
        if (index.isValid() && role == Qt::DisplayRole)
            return p()->rows.value(index.row());
        return KorvanAbstractItemModel::data(index, role);
    }
    void reload(const QStringList &rows)
    {
        // The list must change between the two calls: views and the tester drop their old indexes
        // around the reset, and the row count may differ afterwards.
        beginResetModel();
        p()->rows = rows;
        endResetModel();
    }
};

} // namespace

TEST(KvnCommonViewerCalls, ProgramFolderAndTextHelpers)
{
    kvntestapp::app();
    EXPECT_EQ(exePath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    // An override with or without a closing slash gives a path with exactly one.
    setExePathOverride(QStringLiteral("/tmp/kit"));
    EXPECT_EQ(exePath(), QStringLiteral("/tmp/kit/"));
    setExePathOverride(QStringLiteral("/tmp/kit2/"));
    EXPECT_EQ(exePath(), QStringLiteral("/tmp/kit2/"));
    // A null string lifts the override. It outlasts a single call, so leaving it set would change
    // the folder seen by later tests in the process.
    setExePathOverride(QString());
    EXPECT_EQ(exePath(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));

    // The cases fix the edges: a folder keeps its closing separator, of either kind; a bare name
    // has no folder; a dot in a folder is no extension; just the last extension goes; text that is
    // no number gives the default; a quote inside quoted text is doubled.
    struct Case {
        QString got, want;
    } cases[] = {
        {extractFilePath(QStringLiteral("/a/b/报表.krt")), QStringLiteral("/a/b/")},
        {extractFilePath(QStringLiteral("C:\\t\\x.xml")), QStringLiteral("C:\\t\\")},
        {extractFilePath(QStringLiteral("x.xml")), QString()},
        {extractFileNameOnly(QStringLiteral("/a/b/报表.krt")), QStringLiteral("报表")},
        {extractFileNameOnly(QStringLiteral("/a/b.c/name")), QStringLiteral("name")},
        {extractFileNameOnly(QStringLiteral("/a/t.tar.gz")), QStringLiteral("t.tar")},
        {intToStr(-7), QStringLiteral("-7")},
        {intToStr(strToIntDef(QStringLiteral("x"), 7)), QStringLiteral("7")},
        {intToStr(strToIntDef(QStringLiteral("12"), 7)), QStringLiteral("12")},
        {intToStr(strToIntDef(QString(), -1)), QStringLiteral("-1")},
        {quotedStr(QStringLiteral("it's"), '\''), QStringLiteral("'it''s'")},
        {quotedStr(QStringLiteral("a"), '"'), QStringLiteral("\"a\"")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.want);
}

TEST(KvnCommonViewerCalls, ShowErrorPutsItsTextInTheAnsweredBox)
{
    kvntestapp::app();
    QStringList texts;
    QWidget *parentSeen = nullptr;
    // The answerer holds references to this test's locals, so it is taken away again below, before
    // they go out of scope.
    kmodal::setModalAnswerer([&](QWidget *window) {
        auto *box = qobject_cast<QMessageBox *>(window);
        EXPECT_NE(box, nullptr);
        // EXPECT_NE does not stop the function, and the lines below use the pointer, so a null box
        // has to leave here.
        if (!box)
            return 0;
        texts << box->text();
        parentSeen = box->parentWidget();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        return int(QMessageBox::Ok);
    });
    QWidget owner;
    // The first box has no owner. The second overwrites parentSeen, so the last check speaks of
    // the second box alone.
    showError(QStringLiteral("x"));
    showError(QStringLiteral("模板文件打开失败"), &owner);
    kmodal::setModalAnswerer({});
    EXPECT_EQ(texts, QStringList({QStringLiteral("x"), QStringLiteral("模板文件打开失败")}));
    EXPECT_EQ(parentSeen, &owner);
}

TEST(KvnCommonViewerCalls, AModelWithItsOwnPrivatePartPassesTheModelTester)
{
    kvntestapp::app();
    {
        Rows rows;
        // Fatal mode ends the run at the first model rule broken. The tester is declared after the
        // model, so it is destroyed before it.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The reloads grow the list from empty, empty it and fill it again, so the tester sees
        // resets in both directions.
        rows.reload({QStringLiteral("a"), QStringLiteral("b")});
        rows.reload({});
        rows.reload({QStringLiteral("c")});
        const QModelIndex cell = rows.index(0, 0);
        EXPECT_EQ(rows.data(cell, Qt::DisplayRole).toString(), QStringLiteral("c"));
        // The base answers: no data for other roles, selectable and enabled, not editable.
        EXPECT_FALSE(rows.data(cell, Qt::ToolTipRole).isValid());
        // The qualified call goes past the override, which would have answered "c" for this role.
        EXPECT_FALSE(rows.KorvanAbstractItemModel::data(cell, Qt::DisplayRole).isValid());
        EXPECT_EQ(rows.flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_EQ(RowsPrivate::alive, 1);
    }
    // The model owns its private part.
    EXPECT_EQ(RowsPrivate::alive, 0);
}

} // namespace kvncommonviewercalls_test
