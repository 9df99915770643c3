// The pricing readers over one unit of 5,000 resources (business-tax and VAT readers with their
// per-row rate lookups and sums), beside the same lookups and sums as indexed SQLite queries; and
// the unzipping of a 50 MB pricing file beside "unzip -p" of the same file. Outside the timing
// each side's last timed run is compared with what was worked out apart: the readers' ten
// figures (the VAT row's labour and material total among them) with the resources' amounts and rates summed by hand (each to a billionth of itself),
// the files unzipped and unzip's output with the bytes the file was written with.
#include "benchratio.h"
#include "benchunzip.h"
#include "core/yfilehandler.h"
#include "core/ygzkcereader.h"
#include "core/ygzkcezzsreader.h"
#include "core/ygzproject.h"
#include "kfixturedescription.h"
#include "kfixturezip.h"
#include "ktaxreformfixtures.h"
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#ifdef KTB_BENCH_SQLITE
#include "benchsqlite.h"
#endif

namespace {

constexpr int kResources = 5000;

void quietMessages(QtMsgType, const QMessageLogContext &, const QString &) {}

void ensureApplication()
{
    static int argc = 1;
    static char arg0[] = "bench_taxreform_readers";
    static char *argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
    qInstallMessageHandler(quietMessages);
}

// The resource of row i: cost type cycling 1..5, every third material with a rate entry by item,
// every seventh by code only.
struct Resource {
    int costType;
    int dbItemID;
    QString code;
    QString description;
    double amount;
};

Resource resourceOf(int i)
{
    return {1 + i % 5, 1000 + i, QStringLiteral("C%1").arg(i), QStringLiteral("资源%1").arg(i), 100.0 + i};
}

bool hasItemRate(int i) { return i % 3 == 0; }
bool hasCodeRate(int i) { return i % 7 == 0 && !hasItemRate(i); }
double rateOf(int i) { return i % 2 ? 0.13 : 0.09; }

struct ReaderSetUp {
    ktaxreform::ApplicationFolder app;
    YGZProject project;
    KTBModel business;
    int bid = -1;

    ReaderSetUp()
    {
        ensureApplication();
        YGZProject::setApplicationFolder(app.path());
        project.setFiles({QStringLiteral("bench.KCE5")});
        project.prepareWorkFolder();
        const KTBModel model = project.ygzModel();
        const KTBTable nodes = model.findTable(QStringLiteral("DB"), QStringLiteral("BidNode"));
        KTBRecord node = nodes.newRecord();
        node.setAsInteger(QStringLiteral("NodeType"), 2);
        node.setAsInteger(QStringLiteral("DBID"), 1);
        nodes.append(node);
        bid = node.asInteger(QStringLiteral("BidNodeID"));
        const KTBTable details = model.findTable(QStringLiteral("DB"), QStringLiteral("FBFX_LMMDetail"));
        const KTBTable rates = model.findTable(QStringLiteral("DB"), QStringLiteral("CostRateDeductible"));
        for (int i = 0; i < kResources; ++i) {
            const Resource r = resourceOf(i);
            KTBRecord row = details.newRecord();
            row.setAsInteger(QStringLiteral("BidNodeID"), bid);
            row.setAsInteger(QStringLiteral("CostTypeID"), r.costType);
            row.setAsInteger(QStringLiteral("DBID"), 1);
            row.setAsInteger(QStringLiteral("DBItemID"), r.dbItemID);
            row.setAsString(QStringLiteral("Code"), r.code);
            row.setAsString(QStringLiteral("Description"), r.description);
            row.setAsFloat(QStringLiteral("MarketAmount"), r.amount);
            details.append(row);
            if (r.costType != 1 && (hasItemRate(i) || hasCodeRate(i))) {
                KTBRecord rate = rates.newRecord();
                rate.setAsInteger(QStringLiteral("DBID"), 1);
                rate.setAsInteger(QStringLiteral("DBItemID"), hasItemRate(i) ? r.dbItemID : -1);
                rate.setAsString(QStringLiteral("Code"), r.code);
                rate.setAsFloat(QStringLiteral("Rate"), rateOf(i));
                rate.setAsBoolean(QStringLiteral("IsDeductible"), i % 2 == 0);
                rates.append(rate);
            }
        }
        QFile file(QStringLiteral(KTR_HANDLER_DESCRIPTION));
        file.open(QIODevice::ReadOnly);
        QString error;
        business = kfixture::modelFromText(QString::fromUtf8(file.readAll()), QStringLiteral("bjA"), &error);
    }
};

// What both readers write for the unit: the market sums per cost type, the business-tax split of
// the materials (tax included), the VAT split (tax excluded) and the VAT machines (tax excluded).
struct Figures {
    double sums[6] = {};
    double businessSplit[2] = {};
    double vatSplit[2] = {};
    double vatMachines = 0;
    // The VAT row's labour and its material total (both parts, tax excluded).
    double vatLabour = 0;
    double vatMaterials = 0;
};

Figures engineRead(ReaderSetUp &setUp)
{
    Figures f;
    YGZKCEYYSReader yys;
    yys.setProject(&setUp.project);
    yys.setBusinessModel(setUp.business);
    yys.setBidNodeID(setUp.bid);
    yys.read();
    YGZ::YGZKCEZZSReader zzs;
    zzs.setProject(&setUp.project);
    zzs.setBusinessModel(setUp.business);
    zzs.setBidNodeID(setUp.bid);
    zzs.read();
    const KTBTable sales = yys.ygzModel().findTable(QStringLiteral("DB"), QStringLiteral("SalesTax"));
    if (sales.isNull() || sales.recordCount() == 0)
        return f;
    const KTBRecord business = sales.records(sales.recordCount() - 1);
    const KTBRecord vat = zzs.currentRow();
    f.sums[1] = business.asFloat(QStringLiteral("LaborAmount_Fbfx"));
    f.sums[2] = business.asFloat(QStringLiteral("MaterialAmount_Fbfx")); // cost types 2, 4 and 5
    f.sums[3] = business.asFloat(QStringLiteral("MachineAmount_Fbfx"));
    f.businessSplit[0] = business.asFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible"));
    f.businessSplit[1] = business.asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"));
    f.vatSplit[0] = vat.asFloat(QStringLiteral("MaterialAmount_Fbfx_Deductible"));
    f.vatSplit[1] = vat.asFloat(QStringLiteral("MaterialAmount_Fbfx_NoDeductible"));
    f.vatMachines = vat.asFloat(QStringLiteral("MachineAmount_Fbfx"));
    f.vatLabour = vat.asFloat(QStringLiteral("LaborAmount_Fbfx"));
    f.vatMaterials = vat.asFloat(QStringLiteral("MaterialAmount_Fbfx"));
    return f;
}

ReaderSetUp &readerSetUp()
{
    static ReaderSetUp setUp;
    return setUp;
}

// The readers' figures by hand, in cents: each resource is rated by its own item or code entry,
// or else at 17 % and deductible; the business tax sums the materials (cost types 2, 4 and 5) tax
// included, VAT the materials and the machines tax excluded, each amount over 1.09, 1.13 or 1.17
// an exact fraction (the amounts are whole yuan).
std::array<long long, 10> expectedCents()
{
    long long sums[6] = {}, included[2] = {}, excluded[3][3] = {}; // [deductible, not, machines][9, 13, 17 %]
    for (int i = 0; i < kResources; ++i) {
        const Resource r = resourceOf(i);
        const long long amount = std::llround(r.amount);
        sums[r.costType] += amount;
        if (r.costType == 1)
            continue;
        const bool rated = hasItemRate(i) || hasCodeRate(i);
        const int which = !rated ? 2 : i % 2 ? 1 : 0;
        const bool deductible = rated ? i % 2 == 0 : true;
        if (r.costType == 3) {
            excluded[2][which] += amount;
            continue;
        }
        included[deductible ? 0 : 1] += amount;
        excluded[deductible ? 0 : 1][which] += amount;
    }
    // Cents of 100 a / 109 + 100 b / 113 + 100 c / 117 yuan, the half away from zero.
    const auto cents = [](const long long s[3]) {
        const long long den = 109LL * 113 * 117;
        const long long num = 100 * (s[0] * 113 * 117 + s[1] * 109 * 117 + s[2] * 109 * 113);
        return (200 * num + den) / (2 * den);
    };
    const long long materials[3] = {excluded[0][0] + excluded[1][0], excluded[0][1] + excluded[1][1],
                                    excluded[0][2] + excluded[1][2]};
    return {100 * sums[1], 100 * (sums[2] + sums[4] + sums[5]), 100 * sums[3], 100 * included[0], 100 * included[1],
            cents(excluded[0]), cents(excluded[1]), cents(excluded[2]), 100 * sums[1], cents(materials)};
}

// "10 figures right", or the first figure that is not its figure by hand to the cent.
std::string figuresResult(const Figures &got)
{
    const std::array<long long, 10> want = expectedCents();
    const struct {
        const char *what;
        double got;
    } figures[] = {{"labour", got.sums[1]},
                   {"materials", got.sums[2]},
                   {"machines", got.sums[3]},
                   {"business-tax deductible materials", got.businessSplit[0]},
                   {"business-tax non-deductible materials", got.businessSplit[1]},
                   {"VAT deductible materials", got.vatSplit[0]},
                   {"VAT non-deductible materials", got.vatSplit[1]},
                   {"VAT machines", got.vatMachines},
                   {"VAT labour", got.vatLabour},
                   {"VAT materials", got.vatMaterials}};
    for (size_t k = 0; k < 10; ++k)
        if (std::llround(figures[k].got * 100) != want[k])
            return std::string(figures[k].what) + " " + QString::number(figures[k].got, 'g', 17).toStdString() + ", not " +
                   std::to_string(want[k]) + " cents";
    return "10 figures right";
}

void engineReaders(benchmark::State &state)
{
    ReaderSetUp &setUp = readerSetUp();
    Figures last;
    for (auto _ : state) {
        last = engineRead(setUp);
        benchmark::DoNotOptimize(last);
    }
    benchratio::agree("engine", "readers", figuresResult(last));
}
BENCHMARK(engineReaders)->Name("engine:readers")->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef KTB_BENCH_SQLITE
struct SqliteSetUp {
    sqlite3 *db = nullptr;
    SqliteSetUp()
    {
        sqlite3_open(":memory:", &db);
        sqlite3_exec(db,
                     "create table detail(bid int, costtype int, dbid int, dbitemid int, code text, description text,"
                     " amount real);"
                     "create table rate(dbid int, dbitemid int, code text, rate real, deductible int);"
                     "create table supplement(dbid int, description text, rate real, deductible int);"
                     "create index detail_bid on detail(bid, costtype);"
                     "create index rate_item on rate(dbid, dbitemid); create index rate_code on rate(dbid, code);"
                     "create index supplement_description on supplement(dbid, description);",
                     nullptr, nullptr, nullptr);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *d = nullptr;
        sqlite3_stmt *r = nullptr;
        sqlite3_prepare_v2(db, "insert into detail values(1, ?, 1, ?, ?, ?, ?)", -1, &d, nullptr);
        sqlite3_prepare_v2(db, "insert into rate values(1, ?, ?, ?, ?)", -1, &r, nullptr);
        for (int i = 0; i < kResources; ++i) {
            const Resource res = resourceOf(i);
            const QByteArray code = res.code.toUtf8();
            const QByteArray description = res.description.toUtf8();
            sqlite3_bind_int(d, 1, res.costType);
            sqlite3_bind_int(d, 2, res.dbItemID);
            sqlite3_bind_text(d, 3, code.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(d, 4, description.constData(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(d, 5, res.amount);
            sqlite3_step(d);
            sqlite3_reset(d);
            if (res.costType != 1 && (hasItemRate(i) || hasCodeRate(i))) {
                sqlite3_bind_int(r, 1, hasItemRate(i) ? res.dbItemID : -1);
                sqlite3_bind_text(r, 2, code.constData(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_double(r, 3, rateOf(i));
                sqlite3_bind_int(r, 4, i % 2 == 0);
                sqlite3_step(r);
                sqlite3_reset(r);
            }
        }
        sqlite3_finalize(d);
        sqlite3_finalize(r);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
    }
};

// The same work as the two readers' detail steps: market sums per cost type, and for every
// material and machine row the lookup by item, code and description, then the split sums.
struct SqliteReaders {
    sqlite3 *db = nullptr;
    sqlite3_stmt *sum = nullptr;
    sqlite3_stmt *rows = nullptr;
    sqlite3_stmt *byItem = nullptr;
    sqlite3_stmt *byCode = nullptr;
    sqlite3_stmt *byDescription = nullptr;

    explicit SqliteReaders(sqlite3 *database) : db(database)
    {
        sqlite3_prepare_v2(db, "select sum(amount) from detail where bid = 1 and costtype = ?", -1, &sum, nullptr);
        sqlite3_prepare_v2(db,
                           "select dbid, dbitemid, code, description, amount, costtype from detail where bid = 1 and costtype > 1",
                           -1, &rows, nullptr);
        sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and dbitemid = ? limit 1", -1, &byItem,
                           nullptr);
        sqlite3_prepare_v2(db, "select rate, deductible from rate where dbid = ? and code = ? limit 1", -1, &byCode, nullptr);
        sqlite3_prepare_v2(db, "select rate, deductible from supplement where dbid = ? and description = ? limit 1", -1,
                           &byDescription, nullptr);
    }
    ~SqliteReaders()
    {
        for (sqlite3_stmt *s : {sum, rows, byItem, byCode, byDescription})
            sqlite3_finalize(s);
    }

    Figures read()
    {
        Figures f;
        for (int type = 1; type <= 5; ++type) {
            sqlite3_bind_int(sum, 1, type);
            if (sqlite3_step(sum) == SQLITE_ROW)
                f.sums[type] = sqlite3_column_double(sum, 0);
            sqlite3_reset(sum);
        }
        f.sums[2] += f.sums[4] + f.sums[5];
        f.sums[4] = f.sums[5] = 0;
        // The business-tax reader looks every material up and keeps it tax included; the VAT
        // reader also every machine, both tax excluded.
        benchsqlite::readSplits(rows, {0, 1, 2, 3, 4, 5}, byItem, byCode, byDescription, f);
        f.vatLabour = f.sums[1];
        f.vatMaterials = f.vatSplit[0] + f.vatSplit[1];
        return f;
    }
};

SqliteSetUp &sqliteSetUp()
{
    static SqliteSetUp setUp;
    return setUp;
}

void sqliteReaders(benchmark::State &state)
{
    SqliteReaders readers(sqliteSetUp().db);
    Figures last;
    for (auto _ : state) {
        last = readers.read();
        benchmark::DoNotOptimize(last);
    }
    benchratio::agree("sqlite", "readers", figuresResult(last));
}

BENCHMARK(sqliteReaders)->Name("sqlite:readers")->Unit(benchmark::kMillisecond);
#endif

// A pricing file of about 50 MB: the bid model and units of incompressible bytes, stored.
struct UnzipSetUp {
    QTemporaryDir dir;
    QString file;
    // Each file's name and bytes as written, and all the bytes in the file's order.
    std::map<QString, std::string> written;
    std::string all;
    UnzipSetUp()
    {
        ensureApplication();
        file = dir.filePath(QStringLiteral("large.KCE5"));
        kfixture::ZipWriter zip;
        QRandomGenerator random(42);
        for (int i = 0; i < 10; ++i) {
            QByteArray bytes(5 << 20, Qt::Uninitialized);
            random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
            const QString name = i == 0 ? QStringLiteral("KTBFiles/Bid.KTB") : QStringLiteral("KTBFiles/KCE_%1.KTB").arg(i);
            zip.add(name, bytes, kfixture::ZipWriter::Stored);
            benchratio::Digest digest;
            digest.text(bytes.toStdString());
            written[QFileInfo(name).fileName()] = digest.hex();
            all += bytes.toStdString();
        }
        QFile out(file);
        out.open(QIODevice::WriteOnly);
        out.write(zip.bytes());
        QDir().mkpath(dir.filePath(QStringLiteral("YGZ")));
    }
};

UnzipSetUp &unzipSetUp()
{
    static UnzipSetUp setUp;
    return setUp;
}

// Every file under a folder by its name, with the digest of its bytes.
std::string filesDigest(const std::map<QString, std::string> &files)
{
    benchratio::Digest digest;
    digest.integer(static_cast<long long>(files.size()));
    for (const auto &f : files)
        digest.text(f.first.toStdString()).text(f.second);
    return digest.hex();
}

std::map<QString, std::string> filesUnder(const QString &folder)
{
    std::map<QString, std::string> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        file.open(QIODevice::ReadOnly);
        benchratio::Digest digest;
        digest.text(file.readAll().toStdString());
        files[it.fileName()] = digest.hex();
    }
    return files;
}

class BenchHandler : public YFileHandler {
public:
    using YFileHandler::YFileHandler;
    using YFileHandler::unzipFile;
};

void engineUnzip(benchmark::State &state)
{
    UnzipSetUp &setUp = unzipSetUp();
    YGZProject::setApplicationFolder(setUp.dir.path());
    std::string unzipped;
    for (auto _ : state) {
        YGZProject project;
        BenchHandler handler(&project);
        bool isBid = false;
        benchmark::DoNotOptimize(handler.unzipFile(setUp.file, isBid));
        state.PauseTiming();
        unzipped = filesDigest(filesUnder(project.workFolder()));
        QDir(project.workFolder()).removeRecursively();
        state.ResumeTiming();
    }
    benchratio::agree("engine", "unzip: files", unzipped);
}
BENCHMARK(engineUnzip)->Name("engine:unzip")->Unit(benchmark::kMillisecond);

// unzip writes the files' bytes into one file, as the engine writes its files.
void unzipUnzip(benchmark::State &state)
{
    benchunzip::timeUnzip(state, unzipSetUp().file, unzipSetUp().dir.filePath(QStringLiteral("unzipped")));
}
BENCHMARK(unzipUnzip)->Name("unzip:unzip")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchratio::expect("readers", "10 figures right");
    benchratio::expect("unzip: files", filesDigest(unzipSetUp().written));
    benchratio::Digest all;
    all.text(unzipSetUp().all);
    benchratio::expect("unzip: bytes", all.hex());
    return benchratio::main(argc, argv);
}
