/*
 * Turns stored values into display texts and back by handing the work to a unit command looked up
 * by classify code. The commands sit in one process-wide cache that is emptied when the settings
 * generation moves on, so a changed unit setting takes effect at the next call. The manager and
 * the conversion manager are made on first demand, the latter after a default configuration has
 * been loaded if there was none, and one exit handler deletes both. Several conversions catch
 * std::exception and answer with an empty text, 0, false or their own input.
 */
#include "kuvfuncmgr.h"
#include "kuvdigitgroup.h"
#include "kuvimperial.h"
#include "kuvmgr.h"
#include "kuvparsers.h"
#include "kvncommon/kvncommonfuncs.h"
#include <QHash>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>

namespace KUV {

namespace {

std::atomic<KUVMgr *> managerObject{nullptr};
std::atomic<KUVFuncMgr *> conversionManager{nullptr};
// The flags stay set after destroySingletons has run, so from then on both ensure functions return
// null and create no second object.
std::once_flag managerOnce;
std::once_flag conversionOnce;

// The static is built at the first call, which ensureManager makes before it registers
// destroySingletons. Exit clean-up runs in reverse order, so the mutex outlives the handler that
// locks it.
std::mutex &managerMutex()
{
    static std::mutex m;
    return m;
}

// Keeps the loading of a configuration and the first creation of the conversion manager apart
// between threads. It is not recursive: a thread holding it must not reach the locking part of
// getFuncMgrInner.
std::mutex &conversionMutex()
{
    static std::mutex m;
    return m;
}

void destroySingletons()
{
    std::lock_guard<std::mutex> lock(managerMutex());
    // The exchange puts null in place before the delete starts, so a later load gives null and not
    // a dead object.
    delete conversionManager.exchange(nullptr);
    delete managerObject.exchange(nullptr);
}

KUVMgr *ensureManager()
{
    std::call_once(managerOnce, [] {
        std::lock_guard<std::mutex> lock(managerMutex());
        managerObject = new KUVMgr;
        std::atexit(destroySingletons);
    });
    return managerObject.load();
}

KUVFuncMgr *ensureConversionManager()
{
    std::call_once(conversionOnce, [] { conversionManager = new KUVFuncMgr; });
    return conversionManager.load();
}

// Commands by classify code, let go when the settings change.
struct CommandCache {
    // The largest value stands for "nothing cached yet": the first lookup then sees a difference
    // and takes over the real generation.
    quint64 generation = ~quint64(0);
    QHash<int, KCommonUnitCommand *> commands;
};

// Made once and kept to the end of the process, so that no command is left behind unowned when
// statics are destroyed.
CommandCache &commandCache()
{
    static CommandCache *cache = new CommandCache;
    return *cache;
}

const QRegularExpression &exprPattern()
{
    // The longest form comes first because alternatives are tried in order: with the second one in
    // front, "5-6/8" would match just "5-6", and isExpr, which compares the match with the whole
    // text, would refuse it.
    static const QRegularExpression re(
        QStringLiteral("(\\d+\\s*-\\s*\\d+\\s*/\\s*\\d+)|(\\d+\\s*-\\s*\\d+)|(\\d+\\s*/\\s*\\d+)"));
    return re;
}

// Code -1 and a measure without a parser show the plain number text.
QString fiveDecimals(double value)
{
    // In the reversed text the place of the point tells how many decimals follow it. Short
    // fractions stay as they are, longer ones go through figureText.
    QString text = floatToStr(value);
    if (pos(QLatin1Char('.'), reverseString(text)) > 3)
        text = figureText(value, 5);
    return text;
}

} // namespace

KUVFuncMgr::KUVFuncMgr() = default;
// The class has no fields, so there is nothing to copy; all objects work on the same command
// cache.
KUVFuncMgr::KUVFuncMgr(const KUVFuncMgr &) {}
KUVFuncMgr &KUVFuncMgr::operator=(const KUVFuncMgr &) { return *this; }
KUVFuncMgr::~KUVFuncMgr() = default;

// The cache owns the result and deletes it at the first lookup after a settings change. Callers
// fetch the command anew and do not keep the pointer between calls.
KCommonUnitCommand *KUVFuncMgr::command(int classifyCode)
{
    CommandCache &cache = commandCache();
    if (cache.generation != KUVMgr::settingsGeneration()) {
        qDeleteAll(cache.commands);
        cache.commands.clear();
        cache.generation = KUVMgr::settingsGeneration();
    }
    // The lookup adds a null entry for a new code, and the reference lets the new command be
    // written into it. If the constructor throws, the entry stays null and the next call tries
    // again.
    KCommonUnitCommand *&command = cache.commands[classifyCode];
    if (!command)
        command = new KCommonUnitCommand(classifyCode);
    return command;
}

// Shared by both storeToDisplay overloads; a null ownSymbol means the caller does not ask. If the
// conversion throws, the text stays empty; if a later symbol step throws, the bare number text is
// returned.
QString KUVFuncMgr::formatted(bool *ownSymbol, int classifyCode, double value, int storeCode,
                              bool appendDefaultSymbol, bool noSymbol, bool noDigitGroup, bool fullPrecision,
                              bool noPlus)
{
    QString text;
    try {
        KCommonUnitCommand *c = command(classifyCode);
        text = c->storeToDisplay(value, storeCode, noSymbol, noDigitGroup, fullPrecision, noPlus);
        if (!appendDefaultSymbol && !ownSymbol)
            return text;
        const bool own = c->hasUnitSymbol();
        if (appendDefaultSymbol && !own)
            text += QLatin1Char(' ') + c->unitSymbol(false);
        // Written last, so after an exception the caller's variable keeps its old value; it should
        // be initialised before the call.
        if (ownSymbol)
            *ownSymbol = own;
    } catch (const std::exception &) {
    }
    return text;
}

QString KUVFuncMgr::storeToDisplay(int classifyCode, double value, int storeCode, bool appendDefaultSymbol,
                                   bool noSymbol, bool noDigitGroup, bool fullPrecision, bool noPlus)
{
    if (classifyCode == -1)
        return FormatData(fiveDecimals(value));
    return formatted(nullptr, classifyCode, value, storeCode, appendDefaultSymbol, noSymbol, noDigitGroup,
                     fullPrecision, noPlus);
}

QString KUVFuncMgr::storeToDisplay(bool &ownSymbol, int classifyCode, double value, int storeCode,
                                   bool appendDefaultSymbol, bool noSymbol, bool noDigitGroup, bool fullPrecision,
                                   bool noPlus)
{
    // On this path ownSymbol is not written, and the number text does not pass through
    // fiveDecimals as in the other overload.
    if (classifyCode == -1)
        return FormatData(floatToStr(value));
    return formatted(&ownSymbol, classifyCode, value, storeCode, appendDefaultSymbol, noSymbol, noDigitGroup,
                     fullPrecision, noPlus);
}

// Cuts one trailing unit symbol, whatever its case. With the symbol "mm", "12 MM" gives "12 ": the
// space before the symbol stays. Without a parser or a symbol the text comes back untrimmed.
QString KUVFuncMgr::removeUnitSymbol(int classifyCode, QString text)
{
    KCommonUnitParser *parser = command(classifyCode)->parser();
    if (!parser)
        return text;
    const QString symbol = trim(parser->unitSymbolText());
    if (symbol.isEmpty())
        return text;
    text = trim(text);
    if (text.right(symbol.size()).compare(symbol, Qt::CaseInsensitive) == 0)
        text.chop(symbol.size());
    return text;
}

double KUVFuncMgr::displayToStore(int classifyCode, QString text, int storeCode)
{
    // A text the parser cannot read is no error of the caller's: it stores as 0, and so do
    // "nan" and "inf", which would spoil every value computed from them.
    try {
        const double stored = command(classifyCode)->displayToStore(removeUnitSymbol(classifyCode, text), storeCode);
        return std::isfinite(stored) ? stored : 0;
    } catch (const std::exception &) {
        return 0;
    }
}

bool KUVFuncMgr::checkDisplay(int classifyCode, QString text)
{
    try {
        return command(classifyCode)->checkDisplay(removeUnitSymbol(classifyCode, text));
    } catch (const std::exception &) {
        return false;
    }
}

QString KUVFuncMgr::getUnitSymbol(int classifyCode, bool emptyForCode11)
{
    return command(classifyCode)->unitSymbol(emptyForCode11);
}

QString KUVFuncMgr::exprToStore(int classifyCode, QString expression, int, bool keepImperialTexts)
{
    // Other classify codes get their expression back unchanged.
    if (classifyCode != 0 && classifyCode != 3 && classifyCode != 7)
        return expression;
    try {
        // Applies when the whole expression is a single feet-inch value; literals inside a longer
        // expression are still converted below.
        if (keepImperialTexts && isImperialValue(expression, false))
            return expression;
        KCommonUnitCommand *c = command(classifyCode);
        KCommonUnitParser *parser = c->parser();
        if (!parser)
            return expression;
        double factor = parser->unitFactor(-1);
        if (parser->unit()->getUnitIdentifyCode() == 11)
            factor *= 12;
        // Store type 0 yields feet * 0.3048 * scale, so this scale makes it feet * 304.8 / factor.
        // With a factor of 1, 1' becomes 304.8; with 25.4 raised to 304.8 by the step above, 6"
        // becomes 0.5.
        return convertImperialInExpression(expression, 0, 1000 / factor);
    } catch (const std::exception &) {
        return expression;
    }
}

double KUVFuncMgr::decimalValueToStore(int classifyCode, double value, int storeCode)
{
    KCommonUnitParser *parser = command(classifyCode)->parser();
    if (!parser)
        return value;
    // The same correction by 12 as in exprToStore; the two must stay in step.
    double factor = parser->unitFactor(storeCode);
    if (parser->unit()->getUnitIdentifyCode() == 11)
        factor *= 12;
    return value * factor;
}

int KUVFuncMgr::getCurUnitIndexOfCurConfigOfMeasure(int classifyCode)
{
    // position is the measure's place in the configuration, which differs from the classify code;
    // family is a base that keeps the unit indexes of different groups apart. Code 6 with current
    // unit index 2 gives 502. Codes 0, 7 and 3 share the base 10.
    int position = 0, family = 0;
    switch (classifyCode) {
    case 0: position = 0; family = 10; break;
    case 7: position = 1; family = 10; break;
    case 3: position = 2; family = 10; break;
    case 1: position = 3; family = 100; break;
    case 2: position = 4; family = 200; break;
    case 6: position = 5; family = 500; break;
    case 4: position = 6; family = 300; break;
    case 5: position = 7; family = 400; break;
    default: return -1;
    }
    const KConfig *config = KUVMgr::curConfig();
    const KMeasure *measure = config ? config->getMeasure(position, false) : nullptr;
    return measure ? family + measure->getCurUnitIndex() : -1;
}

bool KUVFuncMgr::isExpr(QString text)
{
    const QString t = trim(text);
    const QRegularExpressionMatch m = exprPattern().match(t);
    // The match may lie anywhere in the text, so it has to equal the whole of it: in "1/2-3" the
    // match is "1/2" and the answer is false.
    return m.hasMatch() && m.captured().compare(t, Qt::CaseInsensitive) == 0;
}

bool KUVFuncMgr::isANum(int classifyCode, QString text, bool rejectFractionForms)
{
    try {
        KCommonUnitParser *parser = command(classifyCode)->parser();
        if (!parser)
            return false;
        bool result = isNumberOrImperial(parser->removeUnitSymbol(text), false);
        // "5-6" and "1/2" count as feet-inch literals above, yet they can also be read as a
        // subtraction and a division; this flag turns them down.
        if (result && rejectFractionForms)
            result = !isExpr(text);
        return result;
    } catch (const std::exception &) {
        return false;
    }
}

bool KUVFuncMgr::parseUnitConfigXMLFile(QString path, bool digitFormatOverride)
{
    std::lock_guard<std::mutex> lock(conversionMutex());
    // Must come before the parse: once the conversion manager exists, getFuncMgrInner returns
    // without locking, so a call to it during the parse cannot block on the mutex held here.
    ensureConversionManager();
    ensureManager();
    // A path that is already loaded is not parsed again, and digitFormatOverride then has no
    // effect.
    if (!KUVMgr::loaded() || KUVMgr::getUnitConfigFile() != path)
        KUVMgr::parseUnitConfigXMLFile(path, digitFormatOverride);
    return true;
}

KUVFuncMgr *KUVMgr::getFuncMgrInner()
{
    if (KUVFuncMgr *existing = conversionManager.load())
        return existing;
    std::lock_guard<std::mutex> lock(conversionMutex());
    // Checked again under the lock, since another thread may have finished while this one waited.
    // The parse precedes the creation, so other callers do not get the manager from the unlocked
    // check above while the defaults are still loading.
    if (!conversionManager.load() && !KUVMgr::loaded())
        KUVMgr::parseUnitConfigXMLFile(QString(), false);
    return ensureConversionManager();
}

void KUVMgr::updateDisplayValue()
{
    // Without a current configuration this returns before getFuncMgrInner, which could otherwise
    // load the default one.
    const KConfig *config = curConfig();
    if (!config)
        return;
    KUVFuncMgr *funcs = getFuncMgrInner();
    for (KMeasure *measure : *config->measureContainer()) {
        bool ok = false;
        const double value = measure->getExampleValue().toDouble(&ok);
        // An example that is no number has nothing to show; the other measures go on.
        measure->setExampleDisplayValue(
            ok ? funcs->storeToDisplay(measure->getClassifyCode(), value, -1, false, false, false, false, false)
               : QString());
    }
}

} // namespace KUV

KUV::KUVMgr *getKUVMgr() { return KUV::ensureManager(); }

KUV::KUVFuncMgr *getKUVFuncMgr()
{
    // Comes first because ensureManager registers the exit handler that also deletes the
    // conversion manager; ensureConversionManager registers none.
    KUV::ensureManager();
    return KUV::KUVMgr::getFuncMgrInner();
}
