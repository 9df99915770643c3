// Reads the fuzzer's bytes as a unit settings file; what was read saves and reads back to the same
// model (order indices aside, which the writer renumbers).
#include "kuvmgr.h"
#include <QDir>
#include <unistd.h>
#include <QFile>
#include <QStringList>
#include <cstddef>
#include <cstdint>

namespace {

// Stores the input bytes as a file, loads them into the static model of KUVMgr and flattens that
// model to one string. If the load succeeds, the model is saved and loaded again, and must flatten
// to the same string. The dump walks configs, measures and units, then the digit formats; a value
// missing from it is not compared. As the second load replaces shared static state, the first dump
// has to be taken before it.
QString dumpModel()
{
    using namespace KUV;
    QStringList out;
    out << QString::number(KUVMgr::getCurConfigIndex()) << QString::number(KUVMgr::m_curDigitFormatStyleIndex);
    for (const KConfig *c : *KUVMgr::curUseUnitConfigContainer()) {
        out << c->getDescription();
        for (const KMeasure *m : *c->measureContainer()) {
            out << m->getDescription() << m->getExampleValue() << QString::number(m->getDefUnitIndex())
                << QString::number(m->getCurUnitIndex()) << QString::number(m->getClassifyCode());
            for (const KUnit *u : *m->unitContainer()) {
                out << u->getDescription() << u->getDefUnitSymbolWhenNone() << u->getUnitParserClassName()
                    << QString::number(u->getUnitIdentifyCode()) << QString::number(u->getDefRoundIndex())
                    << QString::number(u->getCurRoundIndex()) << QString::number(u->getDefUnitSymbolIndex())
                    << QString::number(u->getCurUnitSymbolIndex());
                for (const KRound *r : *u->roundContainer())
                    out << r->description << r->increment << QString::number(r->incrementCanEdit)
                        << QString::number(r->incrementCanVisible);
                for (const KUnitSymbol *s : *u->unitSymbolContainer())
                    out << s->description;
                // One number holds the four flags as bits 8, 4, 2 and 1: enable and checked alone
                // give 4 + 1 = 5.
                for (const KCheckBoxSetting *s :
                     {u->getUseProjectSetting(), u->getSuppressTrail0(), u->getSuppress0Feet(),
                      u->getShowPlusForPosValue(), u->getUseDigitGroup(), u->getSuppressSpace()})
                    out << QString::number(s->defEnable * 8 + s->enable * 4 + s->defChecked * 2 + s->checked);
            }
        }
    }
    for (const KDigitFormat *f : *KUVMgr::curUseDigitGroupContainer()) {
        out << f->decimalFormat << f->digitSeparatorFormat << QString::number(f->digitFormatIndex)
            << QString::number(f->curDigitGroupIndex);
        for (const KDigitGroup *g : *f->digitGroups)
            out << g->description << g->digitGroupParserClassName;
    }
    // The 0x1F separator keeps the borders between values: without it "ab", "c" and "a", "bc"
    // would dump alike.
    return out.join(QChar(0x1F));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The process id keeps fuzzer processes that run side by side out of each other's files.
    static const QString folder = QDir::temp().filePath(QStringLiteral("kuv_unitconfig_fuzz_%1").arg(getpid()));
    QDir().mkpath(folder);
    const QString input = folder + QStringLiteral("/input.xml");
    const QString saved = folder + QStringLiteral("/saved.xml");
    {
        // The block closes the file, which flushes it, before the parser opens the same path.
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    // An odd input size sets the second argument; the reload passes false whatever the first load
    // used.
    if (KUV::KUVMgr::parseUnitConfigXMLFile(input, size % 2 == 1)) {
        const QString first = dumpModel();
        if (!KUV::KUVMgr::saveConfigFile(saved))
            __builtin_trap();
        if (!KUV::KUVMgr::parseUnitConfigXMLFile(saved, false) || dumpModel() != first)
            __builtin_trap();
    }
    return 0;
}
