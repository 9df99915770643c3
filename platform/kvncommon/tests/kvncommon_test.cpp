// The item-model base under Qt's model tester, and the engine's exception caught by its name.
#include "kvncommon/korvanabstractitemmodel.h"
#include "kvncommon/kvnexception.h"

#include "ktb/ktbengine.h"
#include "ktb/ktbhandles.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace kvncommon_test {

namespace {

// A small table: rows of two texts.
class Table : public KorvanAbstractItemModel {
    Q_OBJECT
public:
    QList<QStringList> rows;
    int afterCalls = 0;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        // Cells have no children, so a valid parent gives an invalid index, as does a row or
        // column out of range.
        if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    // Zero under a valid parent keeps the table flat; otherwise each cell would claim the whole
    // table as its children.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows.size(); }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override
    {
        if (!index.isValid() || role != Qt::DisplayRole)
            return QVariant();
        // value() gives an empty default where a row or column is missing, so a row of one text
        // shows an empty second cell.
        return rows.value(index.row()).value(index.column());
    }
    void afterCurrentChanged(const QModelIndex &, const QModelIndex &) override { ++afterCalls; }

    void reload(const QList<QStringList> &fresh)
    {
        // The reset pair must enclose the assignment: the tester listens to both signals, and old
        // indexes become invalid.
        beginResetModel();
        rows = fresh;
        endResetModel();
    }
};

QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Debug and info output is passed over; everything else counts against the test.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

} // namespace

TEST(KVNCommonItemModel, ATableModelPassesTheModelTesterAndIsReadOnly)
{
    // QCoreApplication keeps references to argc and argv, so they must outlive it.
    static int argc = 1;
    static char arg0[] = "kvncommon_tests";
    static char *argv[] = {arg0, nullptr};
    QCoreApplication app(argc, argv);
    g_warnings.clear();
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    {
        Table table;
        // In Warning mode a broken model rule is logged instead of ending the run, so
        // collectWarnings catches it. The inner scope destroys the tester and the table while the
        // handler is still installed.
        QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Warning);
        table.reload({{QStringLiteral("1"), QStringLiteral("总平米造价")}, {QStringLiteral("1.1"), QStringLiteral("其他")}});
        table.reload({});
        table.reload({{QStringLiteral("a"), QStringLiteral("b")}});

        // Taken after the last reload, since a reset invalidates earlier indexes; row 0, column 1
        // is now "b".
        const QModelIndex cell = table.index(0, 1);
        ASSERT_TRUE(cell.isValid());
        EXPECT_EQ(table.flags(cell), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        EXPECT_FALSE(table.flags(cell) & Qt::ItemIsEditable);
        EXPECT_EQ(table.flags(QModelIndex()), Qt::NoItemFlags);
        EXPECT_FALSE(table.setData(cell, QStringLiteral("x")));
        EXPECT_EQ(table.data(cell).toString(), QStringLiteral("b"));

        // The hook is a virtual of the base, reached through it.
        KorvanAbstractItemModel &base = table;
        base.afterCurrentChanged(cell, QModelIndex());
        EXPECT_EQ(table.afterCalls, 1);
        // The assignment compiles only while the model base can be converted to this interface.
        IKVNItemStyleDataChangeEvent *event = &table;
        EXPECT_NE(event, nullptr);
    }
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
}

TEST(KVNCommonException, TheEnginesErrorIsCaughtByItsName)
{
    KTBModel model = ktbEngine().createModel(false);
    // Without the flag, a statement that threw nothing would pass unnoticed.
    bool caught = false;
    try {
        model.executeSQL(QStringLiteral("select from where"));
    } catch (const KVNException &e) {
        caught = true;
        EXPECT_FALSE(e.message().isEmpty());
    }
    EXPECT_TRUE(caught);
}

} // namespace kvncommon_test

#include "kvncommon_test.moc"
