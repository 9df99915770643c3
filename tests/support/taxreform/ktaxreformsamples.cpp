/*
 * Recomputes the figures of a pricing file from its own rows and lists those that disagree.
 * sampleDisagreements copies each unit model out of the archive, loads it through the engine and
 * hands it to checkUnit, which works from resources through measures to the fee summary. The
 * disagreements of all units collect in one list through Check. Apart from that, kitDescription
 * and changedCopy supply a parsed description and an altered archive.
 */
#include "ktaxreformsamples.h"
#include "../kbyhand.h"
#include "ktb/ktb.h"
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <cmath>
#include <quazip.h>
#include <quazipfile.h>

namespace ktaxreform {

namespace {

const QString kBusinessDB = QStringLiteral("BusinessDB");

// A stored figure and what its items make agree to the third decimal, as the files store them.
bool same(double stored, double items) { return std::fabs(stored - items) < 0.0005; }

// Appends one line to the caller's list per disagreement, so the list must outlive the Check. With
// the tolerance of same, 10.0004 against 10 passes and 10.001 is reported.
struct Check {
    QString unit;
    QStringList *out;
    void operator()(const QString &what, double stored, double items) const
    {
        if (!same(stored, items))
            *out << QStringLiteral("%1 %2: stored %3, its items make %4").arg(unit, what).arg(kbyhand::rounded(stored, 3), kbyhand::rounded(items, 3));
    }
};

KTBTable table(const KTBModel &model, const char *name) { return model.findTable(kBusinessDB, QString::fromLatin1(name)); }

// A null field counts as zero, so an empty stored amount agrees with a sum of nothing.
double number(const KTBRecord &record, const char *field)
{
    const QString name = QString::fromLatin1(field);
    return record.isNull(name) ? 0.0 : record.asFloat(name);
}

// False for a null table as well as for a missing column, which lets the measure checks pass over
// columns a file does not have.
bool has(const KTBTable &t, const char *field) { return !t.isNull() && t.fieldIndex(QString::fromLatin1(field)) >= 0; }

// With adjustedRates the totals are built from adjusted budget rates and the price differences are
// added afterwards; otherwise market rates are used directly and no difference is added.
void checkUnit(const KTBModel &model, bool adjustedRates, const Check &check)
{
    // Every resource row: its amounts are rate x quantity, its price differences market less
    // adjusted budget rate times the quantity.
    const KTBTable resources = table(model, "Resource");
    double bills = 0, billDifferences = 0, measureDifferences = 0;
    QHash<QString, double> measures; // labour, materials, machines of the measures
    for (int i = 0; i < resources.recordCount(); ++i) {
        const KTBRecord r = resources.records(i);
        const QString code = r.asString(QStringLiteral("Code"));
        const double market = number(r, "MarketRate"), adjusted = number(r, "AdjustBudgetRate");
        const double quantity = number(r, "BQResQuantity"), measureQuantity = number(r, "MeasureResQuantity");
        // These four checks come before the skip below, so rows left out of the totals still have
        // their own amounts compared. With market 12, adjusted 10 and quantity 5, the market
        // amount must be 60 and the balance 10.
        check(code + QStringLiteral(" BQMarketAmount"), number(r, "BQMarketAmount"), market * quantity);
        check(code + QStringLiteral(" MeasureMarketAmount"), number(r, "MeasureMarketAmount"), market * measureQuantity);
        check(code + QStringLiteral(" BQBalanceAmount"), number(r, "BQBalanceAmount"), (market - adjusted) * quantity);
        check(code + QStringLiteral(" MeasureBalanceAmount"), number(r, "MeasureBalanceAmount"), (market - adjusted) * measureQuantity);
        // Rows listed in detail, and the system's price-difference rows, are no part of the totals.
        if (r.asBoolean(QStringLiteral("NeedListDetail")) || r.asBoolean(QStringLiteral("IsSysDeltaRes")))
            continue;
        // For that same row the adjusted way adds 50 here and its balance of 10 after the loop,
        // the market way 60 at once, so both reach the same bill total.
        const double rate = adjustedRates ? adjusted : market;
        bills += rate * quantity;
        billDifferences += number(r, "BQBalanceAmount");
        measureDifferences += number(r, "MeasureBalanceAmount");
        const int kind = r.asInteger(QStringLiteral("CostTypeID"));
        // Kinds other than 1 and 3 all count as material.
        measures[kind == 1 ? QStringLiteral("LaborAmount") : kind == 3 ? QStringLiteral("MachineAmount") : QStringLiteral("MaterialAmount")] +=
            rate * measureQuantity;
    }
    const KTBTable billItems = table(model, "FBFX:BQItem");
    // Overhead and profit come from the bill items, since the resource rows contribute only rate
    // times quantity.
    for (int i = 0; i < billItems.recordCount(); ++i)
        bills += number(billItems.records(i), "OverheadAmount") + number(billItems.records(i), "ProfitAmount");
    if (adjustedRates)
        bills += billDifferences;

    // The measure titles: a parent is the sum of its children, a title with parts is their sum (and,
    // at adjusted rates, the measures' price differences), a title without parts the sum of its
    // items; organisational and technical amounts make the title's.
    const KTBTable titles = table(model, "CSXM:MeasureItemTitle");
    const KTBTable items = table(model, "CSXM:MeasureItem");
    const char *parts[] = {"LaborAmount", "MaterialAmount", "MachineAmount", "OverheadAmount", "ProfitAmount"};
    const char *sums[] = {"Amount", "OrgAmount", "TechAmount", "LaborAmount", "MaterialAmount", "MachineAmount", "OverheadAmount", "ProfitAmount"};
    double measureTotal = 0;
    QHash<QString, double> rootParts;
    for (int i = 0; i < titles.recordCount(); ++i) {
        const KTBRecord title = titles.records(i);
        const int id = title.asInteger(QStringLiteral("MeasureItemTitleID"));
        const QString name = title.asString(QStringLiteral("Description"));
        QHash<QString, double> children;
        bool hasChildren = false;
        for (int j = 0; j < titles.recordCount(); ++j) {
            const KTBRecord child = titles.records(j);
            // A null PID marks a root title, so it is ruled out before the number is compared.
            if (child.isNull(QStringLiteral("PID")) || child.asInteger(QStringLiteral("PID")) != id)
                continue;
            hasChildren = true;
            for (const char *field : sums)
                children[QLatin1String(field)] += number(child, field);
        }
        if (hasChildren)
            for (const char *field : sums)
                check(name + QLatin1Char(' ') + QLatin1String(field), number(title, field), children.value(QLatin1String(field)));
        // Whether this sum is zero decides below where the title's Amount must come from.
        double partSum = 0;
        for (const char *field : parts)
            partSum += number(title, field);
        QHash<QString, double> itemSums;
        for (int j = 0; j < items.recordCount(); ++j) {
            const KTBRecord item = items.records(j);
            if (item.asInteger(QStringLiteral("MeasureItemTitleID")) != id)
                continue;
            for (const char *field : {"Amount", "LaborAmount", "MaterialAmount", "MachineAmount"})
                if (has(items, field))
                    itemSums[QLatin1String(field)] += number(item, field);
        }
        // Parts of 30, 50, 10, 6 and 4 require an Amount of 100, or 105 at adjusted rates with
        // differences of 5; those differences are the sum over the whole unit. A parent without
        // parts is held only to its children, by the check above.
        if (partSum != 0)
            check(name + QStringLiteral(" Amount"), number(title, "Amount"), partSum + (adjustedRates ? measureDifferences : 0));
        else if (!hasChildren)
            check(name + QStringLiteral(" Amount"), number(title, "Amount"), itemSums.value(QStringLiteral("Amount")));
        // Only titles at the bottom of the tree are compared with items part by part, and overhead
        // and profit are left out of that comparison.
        if (!hasChildren && partSum != 0)
            for (const char *field : {"LaborAmount", "MaterialAmount", "MachineAmount"})
                if (has(items, field))
                    check(name + QLatin1Char(' ') + QLatin1String(field), number(title, field), itemSums.value(QLatin1String(field)));
        check(name + QStringLiteral(" OrgAmount + TechAmount"), number(title, "OrgAmount") + number(title, "TechAmount"), number(title, "Amount"));
        // Parents already contain their children, so adding up more than the roots would count
        // amounts twice.
        if (title.isNull(QStringLiteral("PID"))) {
            measureTotal += number(title, "Amount");
            for (const char *field : {"LaborAmount", "MaterialAmount", "MachineAmount"})
                rootParts[QLatin1String(field)] += number(title, field);
        }
    }
    // Ties the two sides together: the roots' labour, material and machine amounts must equal what
    // the resource rows gave for the measures.
    for (const char *field : {"LaborAmount", "MaterialAmount", "MachineAmount"})
        check(QStringLiteral("measures' %1 against their resources").arg(QLatin1String(field)), rootParts.value(QLatin1String(field)),
              measures.value(QLatin1String(field)));

    const KTBTable others = table(model, "OtherItem");
    double otherItems = 0;
    for (int i = 0; i < others.recordCount(); ++i)
        otherItems += number(others.records(i), "Amount");

    // The fee summary: its lines are their items, the tax 3.41 % of what comes before it, the
    // total everything; the part of the measures (1204) lies within them.
    QHash<int, double> lines;
    const KTBTable summary = table(model, "Summary");
    // Keyed by GrossRateTypeID, a later row with the same key replaces the earlier one, and a line
    // that is absent reads as zero below.
    for (int i = 0; i < summary.recordCount(); ++i)
        lines.insert(summary.records(i).asInteger(QStringLiteral("GrossRateTypeID")), number(summary.records(i), "Amount"));
    check(QStringLiteral("1100 分部分项"), lines.value(1100), bills);
    check(QStringLiteral("1200 措施项目"), lines.value(1200), measureTotal);
    check(QStringLiteral("1300 其他项目"), lines.value(1300), otherItems);
    const double preTax = lines.value(1100) + lines.value(1200) + lines.value(1300) + lines.value(800);
    // The product is formed from decimal digits rather than by multiplying doubles.
    check(QStringLiteral("900 税金"), lines.value(900), kbyhand::product(kbyhand::digitsOf(preTax), QStringLiteral("0.0341"), 3).toDouble());
    check(QStringLiteral("1 工程造价"), lines.value(1), preTax + lines.value(900));
    // An upper bound only: a smaller 1204 passes unchecked, and a larger one is reported once it
    // exceeds the tolerance.
    if (lines.value(1204) > lines.value(1200))
        check(QStringLiteral("1204 within 1200"), lines.value(1204), lines.value(1200));
}

} // namespace

// An empty list means agreement only if error was left untouched, so callers should pass one that
// starts empty. The first unit that cannot be read or loaded ends the run, and the list then holds
// what earlier units gave.
QStringList sampleDisagreements(const QString &kce5File, bool adjustedRates, QString *error)
{
    QStringList out;
    QuaZip zip(kce5File);
    QTemporaryDir folder;
    if (!zip.open(QuaZip::mdUnzip) || !folder.isValid()) {
        if (error)
            *error = QStringLiteral("cannot open ") + kce5File;
        return out;
    }
    int units = 0;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        const QString name = zip.getCurrentFileName();
        // The folder part is dropped, so "a/KCE_31.KTB" is copied as "KCE_31.KTB" and reported as
        // unit "KCE_31". The prefix must match in case, the suffix need not.
        const QString leaf = name.section(QLatin1Char('/'), -1);
        if (!leaf.startsWith(QLatin1String("KCE_")) || !leaf.endsWith(QLatin1String(".KTB"), Qt::CaseInsensitive))
            continue;
        QuaZipFile entry(&zip);
        QFile copy(folder.filePath(leaf));
        if (!entry.open(QIODevice::ReadOnly) || !copy.open(QIODevice::WriteOnly) || copy.write(entry.readAll()) < 0) {
            if (error)
                *error = QStringLiteral("cannot read ") + name;
            return out;
        }
        // Closing flushes the buffered bytes, without which the engine could load a truncated
        // file.
        copy.close();
        try {
            KTBModel model = ktbEngine(QStringLiteral(KTR_ENGINE_LIBRARY)).createModel(true);
            KTBModelPersistent(model).loadFromFile(copy.fileName(), true, true);
            checkUnit(model, adjustedRates, Check{leaf.chopped(4), &out});
            ++units;
        } catch (const KVNException &e) {
            if (error)
                *error = name + QStringLiteral(": ") + e.message();
            return out;
        }
    }
    // Keeps an archive without units from passing as one whose figures all agree.
    if (units == 0 && error)
        *error = QStringLiteral("no unit file in ") + kce5File;
    return out;
}

// Gives an empty object when the file cannot be opened or does not hold a JSON object.
QJsonObject kitDescription()
{
    QFile file(QStringLiteral(KTR_HANDLER_DESCRIPTION));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The entry is matched by its full name within the archive. If none matches, change is not called
// and the result is still true, a plain copy. Names and contents are carried over, other entry
// attributes are not.
bool changedCopy(const QString &source, const QString &target, const QString &entry,
                 const std::function<QByteArray(const QByteArray &)> &change)
{
    QuaZip in(source);
    QuaZip out(target);
    if (!in.open(QuaZip::mdUnzip) || !out.open(QuaZip::mdCreate))
        return false;
    for (bool more = in.goToFirstFile(); more; more = in.goToNextFile()) {
        const QString name = in.getCurrentFileName();
        QuaZipFile file(&in);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = file.readAll();
        file.close();
        if (name == entry)
            bytes = change(bytes);
        QuaZipFile copy(&out);
        if (!copy.open(QIODevice::WriteOnly, QuaZipNewInfo(name)) || copy.write(bytes) != bytes.size())
            return false;
        // An archive takes one open entry at a time, so this one is closed before the next begins.
        copy.close();
    }
    // Closing writes the archive's central directory, so the error state is read only afterwards.
    out.close();
    return out.getZipError() == 0;
}

} // namespace ktaxreform
