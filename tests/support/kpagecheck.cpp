#include "kpagecheck.h"
#include "kbyhand.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <cmath>
#include <utility>

namespace kpagecheck {

namespace {

const QStringList kRoots{QStringLiteral("工程造价"), QStringLiteral("总平米造价"), QStringLiteral("工程总造价")};

// Half a unit of the last decimal shown.
double halfUnit(const Figure &f) { return 0.5 * std::pow(10.0, -f.decimals); }

QString where(const Row &r)
{
    return r.project + QStringLiteral(" · ") + r.page + (r.table.isEmpty() ? QString() : QStringLiteral(" · ") + r.table) +
           QStringLiteral(" · ") + r.path.join(QStringLiteral(" / "));
}

QString text(const Figure &f) { return QString::number(f.value, 'f', f.decimals); }

// Checks one kind of figure of a parent against its parts; empty when it holds or cannot be told.
QString sumFault(const Row &parent, const QList<const Row *> &parts, Figure Row::*kind, const char *what)
{
    const Figure &whole = parent.*kind;
    if (!whole.shown)
        return QString();
    double sum = 0, slack = halfUnit(whole);
    QStringList terms;
    for (const Row *part : parts) {
        const Figure &f = part->*kind;
        if (!f.shown)
            return QString();
        sum += f.value;
        slack += halfUnit(f);
        terms << text(f);
    }
    if (std::abs(sum - whole.value) <= slack + 1e-9 * std::abs(whole.value))
        return QString();
    return where(parent) + QStringLiteral(": %1 %2 is not its parts' %3 = %4")
                               .arg(QLatin1String(what), text(whole), terms.join(QStringLiteral(" + ")))
                               .arg(sum, 0, 'f', whole.decimals);
}

} // namespace

Figure figure(const QString &shownText)
{
    Figure f;
    QString t = shownText.trimmed();
    t.remove(QLatin1Char(','));
    bool percent = false;
    if (t.endsWith(QLatin1Char('%'))) {
        percent = true;
        t.chop(1);
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty())
        return f;
    const int dot = t.indexOf(QLatin1Char('.'));
    f.shown = true;
    f.decimals = (dot < 0 ? 0 : t.size() - dot - 1) + (percent ? 2 : 0);
    f.value = percent ? v / 100 : v;
    return f;
}

Figure exact(double value, int decimals)
{
    Figure f;
    f.shown = std::isfinite(value);
    f.value = value;
    f.decimals = decimals;
    return f;
}

QString rootName() { return kRoots.first(); }

QString nameOf(const Row &row)
{
    QStringList path;
    for (const QString &name : row.path)
        path << (kRoots.contains(name) ? rootName() : name);
    if (path.size() > 1 && path.first() == rootName())
        path.removeFirst();
    return path.join(QLatin1Char('/')) + QStringLiteral(" [") + row.unit + QLatin1Char(']');
}

QStringList parentFaults(const QList<Row> &rows)
{
    QStringList faults;
    for (int p = 0; p < rows.size(); ++p) {
        const Row &parent = rows[p];
        QList<const Row *> parts;
        for (int c = p + 1; c < rows.size(); ++c) {
            const Row &row = rows[c];
            if (row.project != parent.project || row.page != parent.page || row.table != parent.table)
                continue;
            if (row.path.size() <= parent.path.size() || row.path.mid(0, parent.path.size()) != parent.path)
                break;
            if (row.path.size() == parent.path.size() + 1)
                parts << &row;
        }
        if (parts.isEmpty())
            continue;
        // Quantities of different things do not add up.
        bool sameUnit = true, sameBasis = true;
        for (const Row *part : qAsConst(parts)) {
            sameUnit = sameUnit && part->unit == parent.unit;
            sameBasis = sameBasis && part->basis == parent.basis;
        }
        if (!sameUnit)
            continue;
        for (const QString &fault : {sameBasis ? sumFault(parent, parts, &Row::per, "per unit") : QString(),
                                     sumFault(parent, parts, &Row::total, "total")})
            if (!fault.isEmpty())
                faults << fault;
        // The parts' shares of the parent make the whole of it.
        bool shares = true;
        double share = 0, slack = 0;
        for (const Row *part : qAsConst(parts)) {
            shares = shares && part->share.shown;
            share += part->share.value;
            slack += halfUnit(part->share);
        }
        if (shares && std::abs(share - 1) > slack + 1e-9)
            faults << where(parent) + QStringLiteral(": its parts' shares add to %1%").arg(kbyhand::digitsOf(share * 100));
    }
    return faults;
}

QStringList nameFaults(const QList<Row> &rows)
{
    struct Seen {
        const Row *row;
        Figure figure;
    };
    // Per unit and in total, each kind of figure on its own: a name shows one of each.
    QHash<QString, Seen> seen;
    QStringList faults;
    for (const Row &row : rows) {
        for (const auto &kind : {std::make_pair(&Row::per, "per unit"), std::make_pair(&Row::total, "total")}) {
            const Figure &b = row.*kind.first;
            if (!b.shown)
                continue;
            const QString key = row.project + QLatin1Char('|') + nameOf(row) + QLatin1Char('|') + QLatin1String(kind.second);
            const auto it = seen.constFind(key);
            if (it == seen.constEnd()) {
                seen.insert(key, {&row, b});
                continue;
            }
            const Figure &a = it->figure;
            if (std::abs(a.value - b.value) > std::max(halfUnit(a), halfUnit(b)) + 1e-9 * std::abs(a.value))
                faults << nameOf(row) + QStringLiteral(" of ") + row.project +
                              QStringLiteral(" (%1): %2 at %3, %4 at %5")
                                  .arg(QLatin1String(kind.second), text(a), where(*it->row), text(b), where(row));
        }
    }
    return faults;
}

QStringList orderFaults(const QList<Row> &first, const QList<Row> &second)
{
    auto byPage = [](const QList<Row> &rows) {
        QMap<QString, QStringList> pages;
        for (const Row &r : rows)
            pages[r.page + QStringLiteral(" · ") + r.table] << r.project + QLatin1Char(':') + r.path.join(QLatin1Char('/'));
        return pages;
    };
    const QMap<QString, QStringList> a = byPage(first), b = byPage(second);
    QStringList faults;
    QSet<QString> pages;
    for (const QString &k : a.keys())
        pages.insert(k);
    for (const QString &k : b.keys())
        pages.insert(k);
    for (const QString &page : qAsConst(pages))
        if (a.value(page) != b.value(page))
            faults << page + QStringLiteral(": ") + a.value(page).join(QStringLiteral(", ")) + QStringLiteral(" then ") +
                          b.value(page).join(QStringLiteral(", "));
    return faults;
}

} // namespace kpagecheck
