// The engine library as programs use it: loaded from the program's folder by file name, its one
// export resolved by name, and everything made through the engine object it hands out.
#include "ikrtdata.h"
#include "ktestsupport.h"
#include "ikrtengine.h"
#include "ikrtformat.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"
#include "lib/klibraryloader.h"
#include "krterrors.h"
#include "kvnzip/kvnzip.h"
#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace krtengine_test {

using GetEngine = int32_t (*)(IKRTEngine **);

// The library, loaded once for the program as the report API loads it.
GetEngine entry()
{
    // The initializer runs on the first call only. A failed load is therefore reported once, and
    // later calls return the same null pointer without another try, so callers test the result
    // before they use it.
    static GetEngine get = [] {
        QString error;
        static std::unique_ptr<QLibrary> lib = klib::loadLibrary(klib::programFolder(), QStringLiteral("KRTEngine.dll"), &error);
        EXPECT_TRUE(lib) << qPrintable(error);
        return lib ? reinterpret_cast<GetEngine>(lib->resolve("_GetKRTEngine")) : nullptr;
    }();
    return get;
}

// The references held on a counted object of the library, read through its IUnknown part.
int32_t countOf(IUnknown *object)
{
    // QueryInterface adds a reference of its own, which the count below leaves out: an object held
    // once reads 2 here and gives 1. An object that refuses the query gives -1.
    void *out = nullptr;
    if (object->QueryInterface(IID_IUnknown, &out) != S_OK)
        return -1;
    // The void pointer holds an IUnknown address, so it must become an IUnknown pointer again
    // before the downcast, which can then adjust the address to the start of the KInterfaceObject.
    // This works only for objects built on KInterfaceObject.
    auto *counted = static_cast<KInterfaceObject *>(static_cast<IUnknown *>(out));
    // The count is read before the Release. Someone must already hold a reference, because on an
    // object with none this Release would be the last one.
    const int32_t n = counted->refCount() - 1;
    counted->Release();
    return n;
}

// One reference on the engine for the test's lifetime.
struct Engine {
    // Stays null when the library or its export is not found, so each test asserts it before going
    // through the arrow operator.
    IKRTEngine *engine = nullptr;
    Engine()
    {
        // The entry adds the reference that the destructor gives back. Its return code is not
        // kept; a null pointer tells of the failure.
        if (GetEngine get = entry())
            get(&engine);
    }
    ~Engine()
    {
        if (engine)
            engine->Release();
    }
    IKRTEngine *operator->() const { return engine; }
};

// An interface the test holds one reference on.
template <class T> struct Held {
    T *p;
    explicit Held(T *made) : p(made)
    {
        // Objects from the factories arrive with a count of zero, so this is their first reference
        // and the Release in the destructor normally their last. Null is accepted here and in the
        // destructor, but not by the arrow operator.
        if (p)
            p->AddRef();
    }
    ~Held()
    {
        if (p)
            p->Release();
    }
    T *operator->() const { return p; }
};

TEST(ReportEngineEntry, OneEngineWhoseCountRisesWithEachCall)
{
    GetEngine get = entry();
    ASSERT_NE(get, nullptr);
    IKRTEngine *first = nullptr, *second = nullptr;
    EXPECT_EQ(get(&first), 0);
    ASSERT_NE(first, nullptr);
    // Other holders in the program may have references on the shared engine, so only a lower bound
    // is checked here and the later check is relative to this count.
    const int32_t count = countOf(first);
    EXPECT_GE(count, 1);
    EXPECT_EQ(get(&second), 0);
    EXPECT_EQ(second, first);
    EXPECT_EQ(countOf(first), count + 1);

    void *out = nullptr;
    // A query that succeeds adds a reference and needs a Release through the returned pointer. The
    // refused one for IID_IKRTMetaData returns E_NOINTERFACE and has nothing to release.
    EXPECT_EQ(first->QueryInterface(IID_IKRTEngine, &out), S_OK);
    EXPECT_EQ(out, static_cast<void *>(first));
    static_cast<IUnknown *>(out)->Release();
    EXPECT_EQ(first->QueryInterface(IID_IKRTMetaData, &out), HRESULT(0x80004002));
    EXPECT_EQ(first->QueryInterface(IID_IUnknown, &out), S_OK);
    static_cast<IUnknown *>(out)->Release();

    // The expression engine: the same one every time, without a reference for the caller.
    IKXPEngine *kxp = first->getKXPEngine();
    ASSERT_NE(kxp, nullptr);
    // The cast leaves the address as it is, so it relies on the IUnknown methods standing first in
    // IKXPEngine. An unchanged count after a second call shows that the getter adds no reference.
    const int32_t held = countOf(reinterpret_cast<IUnknown *>(kxp));
    EXPECT_EQ(first->getKXPEngine(), kxp);
    EXPECT_EQ(countOf(reinterpret_cast<IUnknown *>(kxp)), held);
    // Two releases for the two calls of the entry. The expression engine gets none, since its
    // getter gave no reference.
    second->Release();
    first->Release();
}

TEST(ReportEngineEntry, FactoriesHandOutNewObjectsWithNoReference)
{
    Engine e;
    ASSERT_NE(e.engine, nullptr);
    IUnknown *made[] = {e->createMetaData(ritTable), e->createParameters(), e->createDataStore(), e->createExprParser(),
                       e->createPageBuilder(), e->createPageContainer()};
    for (IUnknown *object : made) {
        ASSERT_NE(object, nullptr);
        // Made with no reference: the caller's first one is then the only one.
        object->AddRef();
        EXPECT_EQ(countOf(object), 1);
        object->Release();
    }
    // For these three the engine answers with null instead of an object, so a caller has to check
    // before using them.
    EXPECT_EQ(e->createDesigner(), nullptr);
    EXPECT_EQ(e->createExprEditor(), nullptr);
    EXPECT_EQ(e->vectorDrawHandlerFactory(), nullptr);
}

TEST(ReportExceptionAcrossLibraries, AnErrorRaisedInsideTheEngineIsCaughtByItsType)
{
    Engine e;
    ASSERT_NE(e.engine, nullptr);
    Held<IKRTMetaData> meta(e->createMetaData(ritGrid));
    // Without the flag a setXML that accepts the version would pass unnoticed, since the checks in
    // the handler would simply not run.
    bool caught = false;
    try {
        meta->setXML(QStringLiteral("<Report EngineVersion=\"9.x\"/>"));
    } catch (const KRTException &error) {
        caught = true;
        EXPECT_EQ(error.code(), -1);
        EXPECT_TRUE(error.message().contains("9.x")) << qPrintable(error.message());
    }
    EXPECT_TRUE(caught);
}

// What a user meets when a cell of the template does not compile: one message that names the
// cell once, whether the binding or the expression engine refused it.
TEST(ReportErrorTexts, ARunNamesTheCellThatDoesNotCompileOnce)
{
    Engine e;
    ASSERT_NE(e.engine, nullptr);
    // Each message is compared whole, prefix included. The cell under test has Col 3 and Row 2,
    // both counted from 1, which gives the name C2.
    const struct {
        const char *expr, *message;
    } cases[] = {
        {"abc", "Cell C2:不支持变量 abc,如果是字符串需要添加单引号"},
        {"Nope.Field", "Cell C2:数据源[Nope]不存在"},
        {"%Missing", "Cell C2:参数[Missing]没有定义"},
        {"'Page '+@PageIndex", "Cell C2:Function [+] parameter does not match"},
        {"1+", "Cell C2:Invalid expression. Operand is expected"},
    };
    for (const auto &c : cases) {
        // Every case gets its own objects, so a failed compile leaves nothing behind for the next
        // expression.
        Held<IKRTMetaData> meta(e->createMetaData(ritGrid));
        Held<IKRTDataStore> store(e->createDataStore());
        Held<IKRTParameters> params(e->createParameters());
        Held<IKRTPageContainer> pages(e->createPageContainer());
        Held<IKRTPageBuilder> builder(e->createPageBuilder());
        // The expression lands in a quoted attribute, so markup characters in it must be escaped
        // to keep the XML well formed.
        meta->setXML(QStringLiteral("<Report><Detail><Grid ColCount=\"4\" RowCount=\"3\" ReportItemType=\"Grid\"><Cells>"
                                    "<Cell Col=\"3\" Row=\"2\" DataType=\"1\" Value=\"%1\"/></Cells></Grid></Detail></Report>")
                         .arg(QString::fromUtf8(c.expr).toHtmlEscaped()));
        builder->setMetaData(meta.p);
        builder->setDataStore(store.p);
        builder->setParameters(params.p);
        builder->setPageContainer(pages.p);
        // The same builder first runs and then compiles. The second text must equal the first, so
        // an earlier failure may not add the cell name again.
        for (const bool run : {true, false}) {
            // Stands in the comparison when nothing is raised, so the failure output says so
            // plainly.
            QString raised = QStringLiteral("<nothing raised>");
            try {
                if (run)
                    builder->execute(nullptr);
                else
                    builder->compile(meta.p);
            } catch (const KRTException &error) {
                raised = error.message();
                EXPECT_EQ(error.code(), -1);
            }
            EXPECT_EQ(raised.toStdString(), c.message) << c.expr << (run ? " run" : " compiled");
        }
    }
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    // The file closes when the function returns, which flushes the bytes, so the caller can hand
    // the path to another reader at once.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

int run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(ktest::kEventWaitMs);
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

TEST(ReportTemplateFile, RoundTripThroughTheEntry)
{
    Engine e;
    ASSERT_NE(e.engine, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Held<IKRTMetaData> made(e->createMetaData(ritTable));

    // Regions over Orders and its Lines, given through the template's own text.
    QDomDocument doc;
    // The template is edited as a DOM tree of its own output and given back through setXML, so the
    // test needs no template text of its own.
    ASSERT_TRUE(doc.setContent(made->xML()));
    QDomElement grid = doc.documentElement().firstChildElement("Detail").firstChildElement("Grid");
    ASSERT_FALSE(grid.isNull());
    grid.setAttribute("RowCount", "6");
    QDomElement regions = grid.firstChildElement("Regions");
    ASSERT_FALSE(regions.isNull());
    QDomElement orders = doc.createElement("TableRegion");
    orders.setAttribute("Name", "Orders");
    orders.setAttribute("DataSourceName", "Orders");
    orders.setAttribute("DataSourceSort", "City");
    regions.appendChild(orders);
    QDomElement header = doc.createElement("TableHeader");
    orders.appendChild(header);
    // Lines is a sibling of Orders under Regions and is tied to it by the Parent attribute, while
    // the header is nested inside its region.
    QDomElement lines = doc.createElement("TableRegion");
    lines.setAttribute("Name", "Lines");
    lines.setAttribute("DataSourceName", "Lines");
    lines.setAttribute("Parent", "Orders");
    lines.setAttribute("RowCount", "2");
    regions.appendChild(lines);
    made->setXML(doc.toString());

    const QString plain = dir.filePath("orders.xml");
    made->saveToFile(plain);
    const QByteArray first = readAll(plain);
    // Shows that the added region survived setXML and saving, before this text becomes the
    // yardstick for the comparisons below.
    EXPECT_TRUE(first.contains("DataSourceName=\"Lines\"")) << first.constData();
    EXPECT_EQ(run("xmllint", {"--noout", plain}), 0);

    // Made as a grid although the file came from a table template. Equal bytes after saving mean
    // that the kind comes from the file, not from the factory argument.
    Held<IKRTMetaData> reloaded(e->createMetaData(ritGrid));
    reloaded->loadFromFile(plain);
    const QString again = dir.filePath("again.xml");
    reloaded->saveToFile(again);
    EXPECT_EQ(readAll(again), first);

    // The zipped form loads like the plain one.
    QByteArray zipped = first;
    QBuffer buffer(&zipped);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    ASSERT_TRUE(zipStream(&buffer, QString()));
    buffer.close();
    const QString packed = dir.filePath("orders.zip");
    writeAll(packed, zipped);
    EXPECT_EQ(run("unzip", {"-l", packed}), 0);
    Held<IKRTMetaData> unpacked(e->createMetaData(ritGrid));
    unpacked->loadFromFile(packed);
    const QString fromZip = dir.filePath("fromzip.xml");
    unpacked->saveToFile(fromZip);
    EXPECT_EQ(readAll(fromZip), first);

    // The same file as the previous engine version wrote it is upgraded on load.
    QDomDocument old;
    ASSERT_TRUE(old.setContent(first));
    // A root without EngineVersion counts as the older form. Saving must bring back the exact
    // bytes of first, even though the DOM may write the attributes in another order.
    old.documentElement().removeAttribute("EngineVersion");
    const QString oldPath = dir.filePath("old.xml");
    writeAll(oldPath, old.toByteArray());
    Held<IKRTMetaData> upgraded(e->createMetaData(ritGrid));
    upgraded->loadFromFile(oldPath);
    const QString fromOld = dir.filePath("fromold.xml");
    upgraded->saveToFile(fromOld);
    EXPECT_EQ(readAll(fromOld), first);
}

TEST(ReportPageContainer, FromTheEngine)
{
    Engine e;
    ASSERT_NE(e.engine, nullptr);
    Held<IKRTPageContainer> made(e->createPageContainer());
    ASSERT_NE(made.p, nullptr);
    EXPECT_EQ(countOf(made.p), 1);
    EXPECT_EQ(made->pageCount(), 0);
    // A new container already has one format. Making a single cell bold below raises the count to
    // 2, so the cell moves to a new format and the first one is left unchanged.
    EXPECT_EQ(made->cellFormats()->count(), 1);

    IKRTPrevMatrix *grid = made->addPage()->addGrid();
    grid->setColCount(2);
    grid->setRowCount(1);
    // Column first, then row, both from 0: with two columns and one row this is the last cell.
    grid->cells(1, 0)->setValue(QStringLiteral("合计"));
    grid->cells(1, 0)->cellFormat()->setFontIsBold(true);
    EXPECT_EQ(made->cellFormats()->count(), 2);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("pages.krp");
    made->saveToFile(path, ffCompressed);
    Held<IKRTPageContainer> loaded(e->createPageContainer());
    // Loading takes no format argument, so the compressed form is recognised from the file itself.
    loaded->loadFromFile(path);
    ASSERT_EQ(loaded->pageCount(), 1);
    IKRTPrevMatrix *back = loaded->pages(0)->grids(0);
    EXPECT_EQ(back->colCount(), 2);
    EXPECT_EQ(back->cells(1, 0)->value(), QStringLiteral("合计"));
    EXPECT_TRUE(back->cells(1, 0)->cellFormat()->fontIsBold());
}

} // namespace krtengine_test
