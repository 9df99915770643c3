/*
 * Sorts files in two independent steps. fileState looks for zip signatures in the raw bytes
 * without parsing the container, and projectKind judges a list of entry names that the caller has
 * already read. Nothing is kept between calls.
 */
#include "archive/kprojectfile.h"

#include <QFile>

namespace karchive {

namespace {

// A zip's end record may carry a comment of up to 65,535 bytes after its 22 bytes.
constexpr qint64 kEndWindow = 65535 + 22;
// Some containers carry a header block before their first entry.
constexpr qint64 kHeadWindow = 64 * 1024;

QString lastPart(const QString &name)
{
    QString n = name;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Without a separator lastIndexOf gives -1, so mid(0) returns the whole name.
    return n.mid(n.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

KFileState fileState(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return KFileState::Missing;
    const qint64 size = file.size();
    if (size == 0)
        return KFileState::Empty;
    const QByteArray head = file.read(qMin(size, kHeadWindow));
    // The size was above 0, so reading nothing means the read failed; the file is not reported as
    // Empty.
    if (head.isEmpty())
        return KFileState::Missing;
    QByteArray tail;
    if (size <= kHeadWindow) {
        tail = head;
    } else {
        // The end window is 21 bytes longer than the head window, so a file of 65,540 bytes would
        // start at -17 without the clamp.
        const qint64 from = qMax(qint64(0), size - kEndWindow);
        if (!file.seek(from))
            return KFileState::Missing;
        tail = file.read(size - from);
    }
    // The end record is looked for first, so an archive without entries, which has no entry
    // signature, still counts as Zip.
    if (tail.contains(QByteArrayLiteral("PK\x05\x06")))
        return KFileState::Zip;
    return head.contains(QByteArrayLiteral("PK\x03\x04")) ? KFileState::Cut : KFileState::NotZip;
}

KProjectKind projectKind(const QStringList &entryNames)
{
    bool projectModel = false, rebarResults = false, civilParts = false, pricingModels = false;
    for (const QString &name : entryNames) {
        const QString base = lastPart(name);
        const bool top = base.size() == name.size();
        // This branch comes before the general ".KTB" one, so a top-level PROJDATA.KTB does not
        // count as a pricing model. Alone, without quantity parts, it gives Unknown.
        if (top && base.compare(QLatin1String("PROJDATA.KTB"), Qt::CaseInsensitive) == 0)
            projectModel = true;
        else if (top && (base.compare(QLatin1String("COLLECTRESULT.QTY"), Qt::CaseInsensitive) == 0 ||
                         base.compare(QLatin1String("MANCHINEANCHOR.QTY"), Qt::CaseInsensitive) == 0))
            rebarResults = true;
        else if (top && base.startsWith(QLatin1String("ProjData_"), Qt::CaseInsensitive) &&
                 base.endsWith(QLatin1String(".Qty"), Qt::CaseInsensitive))
            civilParts = true;
        else if (name.contains(QLatin1String("KTBFiles/"), Qt::CaseInsensitive) ||
                 base.endsWith(QLatin1String(".KTB"), Qt::CaseInsensitive))
            pricingModels = true;
    }
    if (projectModel && rebarResults)
        return KProjectKind::Rebar;
    if (projectModel && civilParts)
        return KProjectKind::Civil;
    return pricingModels ? KProjectKind::Pricing : KProjectKind::Unknown;
}

QString projectKindName(KProjectKind kind)
{
    switch (kind) {
    case KProjectKind::Pricing: return QStringLiteral("计价文件");
    case KProjectKind::Rebar: return QStringLiteral("钢筋算量工程文件");
    case KProjectKind::Civil: return QStringLiteral("土建算量工程文件");
    case KProjectKind::Unknown: break;
    }
    return QString();
}

} // namespace karchive
