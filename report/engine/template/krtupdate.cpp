/*
 * Brings an older template document up to date by running small steps over its XML tree.
 * updateTemplate packs the version text into an int and works through a stack of versions; for
 * each it makes a fresh step from every entry of updateCauseClasses and runs those that accept the
 * version. A step edits the tree in place and reports the version reached, which goes back on the
 * stack. The work ends when the stack is empty.
 */
#include "krtupdate.h"
#include "krtconsts.h"
#include "krterrors.h"
#include "kvncommon/kvncommonfuncs.h"
#include "kvnxml/kvnxml.h"
#include <algorithm>

namespace {

const QString kUpdOption = QStringLiteral("Option");

// The first element named "Option" in document order, the root included; no recursion, so a
// deeply nested document cannot exhaust the stack.
QDomElement findOptionElement(const QDomElement &root)
{
    QDomElement e = root;
    while (!e.isNull()) {
        if (e.tagName().compare(kUpdOption, Qt::CaseInsensitive) == 0)
            return e;
        QDomElement next = e.firstChildElement();
        if (next.isNull()) {
            // At a leaf, climbs until some ancestor has a next sibling. Arriving back at root
            // means the whole subtree has been seen; root's own siblings are never visited.
            QDomElement up = e;
            while (!up.isNull() && up != root) {
                next = up.nextSiblingElement();
                if (!next.isNull())
                    break;
                up = up.parentNode().toElement();
            }
            if (up.isNull() || up == root)
                return QDomElement();
        }
        e = next;
    }
    return QDomElement();
}

} // namespace

int versionNumber(const QString &text)
{
    QString rest = text;
    int value = 0;
    // Takes parts from the right, so part i lands in byte i: "4.1.0" gives 0 + 1 × 256 + 4 × 65536
    // = 262400. Packed this way, versions compare in the order of their parts.
    for (int i = 0; i <= 2; ++i) {
        const int dot = rest.lastIndexOf(QLatin1Char('.'));
        const QString part = (dot < 0 ? rest : rest.mid(dot + 1)).trimmed();
        rest = dot < 0 ? QString() : rest.left(dot).trimmed();
        // "4.1" runs out of parts at i = 2 and gives 0, dropping what was summed so far; empty
        // text ends here at once.
        if (part.isEmpty())
            return 0;
        bool ok = isInt(part);
        const int number = ok ? part.toInt() : -1;
        // Above 255 a part would spill into the next byte. Text left over after the third part
        // means there was a fourth.
        ok = ok && number >= 0 && number <= 255 && !(i == 2 && !rest.isEmpty());
        if (!ok)
            krtErrorFmt(krtconst::message(krtconst::msgBadVersion), text);
        value += number << (8 * i);
    }
    return value;
}

bool CKRTUpdateRimSetting::canUpdate(int version) { return version == versionNumber(QStringLiteral("4.0.0")); }

bool CKRTUpdateRimSetting::update(QDomElement &root, int &newVersion)
{
    // Without an Option element no rim is added, but the version still moves on below.
    const QDomElement option = findOptionElement(root);
    if (!option.isNull()) {
        QDomElement rims = addChild(root, QStringLiteral("RimSetting"));
        QDomElement rim = addChild(rims, QStringLiteral("TKRTRimOption"));
        const auto width = [&](const char *to, const char *from) {
            // A width attribute that is absent is read as 0.
            writeIntToXMLAttr(rim, QString::fromLatin1(to), readIntFromXMLAttr(option, QString::fromLatin1(from), 0), 0);
        };
        width("Left", "BodyLeftLineWidth");
        width("Top", "BodyTopLineWidth");
        width("Right", "BodyRightLineWidth");
        width("Bottom", "BodyBottomLineWidth");
        writeBoolToXMLAttr(rim, QStringLiteral("Enabled"), true, false);
        writeStrToXMLAttr(rim, QStringLiteral("Caption"), QStringLiteral("OuterRim"), QString());
        writeIntToXMLAttr(rim, QStringLiteral("RangeLeft"), -1, 0);
        // The largest int leaves the range open to the right, and likewise to the bottom, so the
        // rim encloses the grid whatever its size.
        writeIntToXMLAttr(rim, QStringLiteral("RangeRight"), 2147483647, 0);
        writeIntToXMLAttr(rim, QStringLiteral("RangeTop"), -1, 0);
        writeIntToXMLAttr(rim, QStringLiteral("RangeBottom"), 2147483647, 0);
    }
    newVersion = versionNumber(QStringLiteral("4.1.0"));
    return true;
}

const std::vector<std::unique_ptr<CKRTUpdateCauseClass>> &updateCauseClasses()
{
    // Built once, on the first call, and kept until the process ends; callers get a reference and
    // must not store copies of the entries.
    static const std::vector<std::unique_ptr<CKRTUpdateCauseClass>> classes = [] {
        std::vector<std::unique_ptr<CKRTUpdateCauseClass>> list;
        list.emplace_back(new CKRTUpdateRimSettingClass);
        return list;
    }();
    return classes;
}

// QDomElement is a handle to a shared node, so edits through this by-value root reach the caller's
// document. "4.0.0" runs the rim step, which pushes 4.1.0; no step accepts that, and the loop
// ends.
bool updateTemplate(QDomElement root, const QString &versionText, const QString &)
{
    std::vector<int> pending{versionNumber(versionText)};
    // A step that led back to a version already handled would otherwise never end.
    std::vector<int> handled;
    while (!pending.empty()) {
        const int version = pending.back();
        pending.pop_back();
        if (std::find(handled.begin(), handled.end(), version) != handled.end())
            continue;
        handled.push_back(version);
        for (const auto &causeClass : updateCauseClasses()) {
            std::unique_ptr<CKRTUpdateCause> cause(causeClass->create());
            if (!cause->canUpdate(version))
                continue;
            // Starting from version means that a step which leaves newVersion alone yields a
            // version already handled, and the loop still ends.
            int newVersion = version;
            cause->update(root, newVersion);
            if (std::find(pending.begin(), pending.end(), newVersion) == pending.end())
                pending.push_back(newVersion);
        }
    }
    return true;
}

bool upgradeTemplate(QDomElement root, const QString &fileVersion, const QString &currentVersion)
{
    return updateTemplate(root, fileVersion, currentVersion);
}
