// Every save form keeps the old file when the save fails half way or is killed from outside:
// afterwards the file loads as the old content or the new one, never as a broken file.
#include "kcomstream.h"
#include "ksavefile.h"
#include "ktbpersisttestmodel.h"
#include "ktbrecord.h"
#include "ktbsubmodelfile.h"
#include "ktbsubmodelinfo.h"
#include "ktbsubmodeltables.h"
#include "ktbtemptable.h"
#include "ktbxmlwriter.h"
#include "kvnexception.h"
#include "kxpengine.h"
#include "ktestsupport.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// This file's helpers live in a namespace of their own, so that it can share a unity batch.
namespace ktbsafesave_test {

namespace {

// A model of one table Bill with `rows` records.
struct RowsModel {
    ktest::PersistModel m;
    explicit RowsModel(int rows)
    {
        CKTBTable *bill = m.addTable("Bill");
        CKTBFieldSchema *id = ktest::PersistModel::addField(bill, "ID", fkPrimaryKey, dtLongInt);
        CKTBFieldSchema *name = ktest::PersistModel::addField(bill, "Name", fkNormalData, dtString);
        m.model->setMode(mLoading);
        for (int i = 0; i < rows; ++i) {
            CKTBRecord *r = bill->createRecord();
            r->storeInteger(id, i + 1);
            r->storeString(name, QStringLiteral("Item %1").arg(i * 7919 % 100003));
            bill->attachRecord(-1, r);
            r->Release();
        }
        m.model->setMode(mOperating);
    }
};

// What a loaded model holds, in short: enough to tell the old content from the new one.
QString summary(CKTBModel *model)
{
    if (model->databaseCount() != 1 || model->databaseAt(0)->tableList()->count() != 1)
        return QStringLiteral("no table");
    CKTBTable *t = model->databaseAt(0)->tableList()->tableAt(0);
    const int n = t->recordCount();
    return QStringLiteral("%1 rows, last %2").arg(n).arg(n ? t->recordAt(n - 1)->fieldAsString(t->schema()->fieldSchemaAt(1)) : QString());
}

QString loaded(const std::function<QString()> &load)
{
    try {
        return load();
    } catch (const KVNException &e) {
        return QStringLiteral("broken: ") + e.message();
    }
}

IKXPEngine *expressionEngine()
{
    static CKXPEngine *e = [] {
        auto *created = new CKXPEngine;
        created->AddRef();
        return created;
    }();
    return e;
}

using Saver = std::function<void(const QString &path)>;

// A save form: prepare builds content of `rows` rows once and gives the save of it; load tells
// what a load of the file gives.
struct Form {
    const char *name;
    std::function<Saver(int rows)> prepare;
    std::function<QString(const QString &path)> load;
    int largeRows = 50000; // enough for a save to take a while
};

template <class Object> std::shared_ptr<Object> released(Object *object)
{
    return std::shared_ptr<Object>(object, [](Object *o) { o->Release(); });
}

std::function<Saver(int)> modelSave(int format)
{
    return [format](int rows) -> Saver {
        auto model = std::make_shared<RowsModel>(rows);
        return [model, format](const QString &path) { model->m.model->saveAs(path, format); };
    };
}

QString modelLoad(const QString &path)
{
    return loaded([&] {
        ktest::PersistModel target;
        target.model->setMode(mOperating);
        target.model->loadFromFile(path);
        return summary(target.model);
    });
}

const Form kForms[] = {
    {"binary layout 1", modelSave(6), modelLoad},
    {"binary layout 2", modelSave(7), modelLoad},
    {"enciphered xml", modelSave(0), modelLoad},
    {"plain xml", modelSave(4), modelLoad},
    {"json",
     [](int rows) -> Saver {
         auto model = std::make_shared<RowsModel>(rows);
         return [model](const QString &path) { model->m.model->saveJsonToFile(path, true, false); };
     },
     [](const QString &path) {
         return loaded([&] {
             ktest::PersistModel target;
             target.model->setMode(mOperating);
             target.model->loadJsonFromFile(path, false, 0);
             return summary(target.model);
         });
     }},
    {"sub-model configuration",
     [](int rows) -> Saver {
         auto *info = new CKTBSubModelInfo(expressionEngine());
         info->AddRef();
         for (int i = 0; i < rows; ++i)
             info->tableInfos()->add(QStringLiteral("Business"), QStringLiteral("T%1").arg(i))->setFilter(QStringLiteral("A > %1").arg(i));
         auto held = released(info);
         return [held](const QString &path) { KTBSubModelCfgXML().saveToFile(path, held.get()); };
     },
     [](const QString &path) {
         return loaded([&] {
             auto *raw = new CKTBSubModelInfo(expressionEngine());
             raw->AddRef();
             auto info = released(raw);
             KTBSubModelCfgXML().loadFromFile(path, info.get());
             const int n = info->tableInfos()->count();
             const QString last = n ? info->tableInfos()->item(n - 1)->tableName() : QString();
             return QStringLiteral("%1 tables, last %2").arg(n).arg(last);
         });
     },
     3000},
    {"table file",
     [](int rows) -> Saver {
         CKTBTempTable *table = newTempTable(nullptr, nullptr);
         table->AddRef();
         auto held = released(table);
         table->schema()->setName(QStringLiteral("Result"));
         CKTBFieldSchema *code = table->schema()->fieldSchemaList()->insertField(-1, fkNormalData);
         code->setFieldName(QStringLiteral("Code"));
         code->setDataType(dtLongInt);
         table->setMode(CKTBTable::mdLoading);
         for (int i = 0; i < rows; ++i) {
             CKTBRecord *r = table->createRecord();
             r->storeInteger(code, i + 1);
             table->attachRecord(-1, r);
             r->Release();
         }
         table->setMode(CKTBTable::mdOperating);
         return [held, rows](const QString &path) {
             CKTBModelXMLWriter().saveTempTableToFile(path, held.get(), rows % 2 == 0, false);
         };
     },
     [](const QString &path) {
         return loaded([&] {
             CKTBTempTable *table = newTempTable(nullptr, nullptr);
             table->AddRef();
             auto held = released(table);
             table->loadFromFile(path, 0);
             const int n = table->recordCount();
             return QStringLiteral("%1 rows, last %2")
                 .arg(n)
                 .arg(n ? table->recordAt(n - 1)->fieldAsString(table->schema()->fieldSchemaAt(0)) : QString());
         });
     }},
};

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files of the folder other than the target: the temporary files of saves in progress.
QStringList strayFiles(const QDir &dir, const QString &target)
{
    QStringList out = dir.entryList(QDir::Files);
    out.removeAll(target);
    return out;
}



// Whether the process has a file of the folder open that is not the target and already holds
// bytes: a save writing its new file. The save file may be one without a name until it is put in
// place, so the process's open files are looked at rather than the folder.
bool savingInto(pid_t process, const QString &folder, const QString &target)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(process);
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = QFile::symLinkTarget(fds + QLatin1Char('/') + fd);
        if (!link.startsWith(folder + QLatin1Char('/')) || link == target)
            continue;
        struct stat info {};
        if (::stat(QFile::encodeName(fds + QLatin1Char('/') + fd).constData(), &info) == 0 && info.st_size > 0)
            return true;
    }
    return false;
}

class SafeSave : public ::testing::TestWithParam<Form> {};

} // namespace

TEST_P(SafeSave, AFailureHalfWayKeepsTheOldFile)
{
    const Form &form = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("target"));
    form.prepare(3)(path);
    const QByteArray old = bytesOf(path);
    const QString oldContent = form.load(path);
    ASSERT_FALSE(oldContent.startsWith(QStringLiteral("broken"))) << oldContent.toStdString();

    // The disk fills up part of the way through the new file.
    const Saver saveNew = form.prepare(2000);
    const QString probe = dir.filePath(QStringLiteral("probe"));
    saveNew(probe);
    const qint64 newSize = QFileInfo(probe).size();
    ASSERT_GT(newSize, old.size());
    QFile::remove(probe);
    // A cap on the size of files, as a full disk: the writes come back short.
    for (qint64 limit : {qint64(0), newSize / 2, newSize - 1}) {
        QString error;
        {
            ktest::FileSizeCap cap(limit);
            ASSERT_TRUE(cap.active());
            try {
                saveNew(path);
            } catch (const KVNException &e) {
                error = e.message();
            }
        }
        EXPECT_FALSE(error.isEmpty()) << "a failed save must say so, limit " << limit;
        EXPECT_EQ(bytesOf(path), old) << "limit " << limit;
        EXPECT_EQ(form.load(path), oldContent);
        EXPECT_TRUE(strayFiles(QDir(dir.path()), QStringLiteral("target")).isEmpty()) << "limit " << limit;
    }
    // An unwritable place is a failed save too, and creates nothing.
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/target"));
    EXPECT_THROW(saveNew(nowhere), KVNException);
    EXPECT_FALSE(QFile::exists(nowhere));
    // The next save goes through.
    saveNew(path);
    EXPECT_NE(form.load(path), oldContent);
}

TEST_P(SafeSave, ASaveKilledFromOutsideLeavesTheOldFileOrTheNewOne)
{
    const Form &form = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("target"));
    constexpr int kOldRows = 3;
    form.prepare(kOldRows)(path);
    const QString oldContent = form.load(path);
    const QString newPath = dir.filePath(QStringLiteral("new"));
    const Saver saveNew = form.prepare(form.largeRows);
    saveNew(newPath);
    const QString newContent = form.load(newPath);
    QFile::remove(newPath);
    ASSERT_NE(oldContent, newContent);

    for (int round = 0; round < 3; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Saves the new content over and over until it is killed (or gives up after a while).
            QElapsedTimer clock;
            clock.start();
            try {
                while (clock.elapsed() < ktest::kEventWaitMs)
                    saveNew(path);
            } catch (...) {
            }
            _exit(0);
        }
        // Killed while a save writes: as soon as one has written into its new file, and a little
        // later in each further round.
        QElapsedTimer waited;
        waited.start();
        bool seen = false;
        while (!(seen = savingInto(child, dir.path(), path)) && waited.elapsed() < ktest::kEventWaitMs)
            QThread::usleep(100);
        EXPECT_TRUE(seen) << "no save was seen writing, round " << round;
        QThread::usleep(useconds_t(round * 1000));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the child was to be killed while saving, round " << round;
        const QString content = form.load(path);
        EXPECT_TRUE(content == oldContent || content == newContent) << "round " << round << ": " << content.toStdString();
        // A killed save may leave its temporary file; the target is never it.
        for (const QString &stray : strayFiles(QDir(dir.path()), QStringLiteral("target"))) {
            QFile::remove(dir.filePath(stray));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryForm, SafeSave, ::testing::ValuesIn(kForms), [](const ::testing::TestParamInfo<Form> &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

} // namespace ktbsafesave_test
