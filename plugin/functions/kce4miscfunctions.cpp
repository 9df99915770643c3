/*
 * Implements a mixed set of expression functions: sums of products, integer sets kept as text,
 * number formatting and rounding, an MD5 text, degrees to radians, a quantity total and a display
 * choice for mixed materials. CheckParams judges a call by the types of its arguments, and
 * DoExecute reads them and stores the result. The quantity total fills a scratch model and
 * evaluates an expression there; it keeps one model for reuse, guarded by a lock and a busy flag.
 * The degree conversion hands its call to the host's own function when there is one.
 */
#include "functions/kce4miscfunctions.h"
#include "kfiguretext.h"

#include "kconvert.h"
#include "knumeric.h"
#include "ktbdatabaseinterfaces.h"
#include "ktbfieldinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbproptableinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include "kxpfunctioncenterinterfaces.h"
#include "model/kce4modelutils.h"
#include "model/kce4quantitydetailutils.h"
#include "model/kce4recordaccess.h"
#include "shared/kce4convert.h"
#include "shared/kqshash.h"
#include "shared/ktbutils.h"
#include "vasto/vastoclasses.h"
#include "shared/vastosortutils.h"
#include "text/kgbkcodec.h"
#include "vasto/vastoerror.h"

#include <QBuffer>
#include <QCoreApplication>
#include <charconv>
#include <algorithm>
#include <climits>
#include <cmath>
#include <set>

namespace {

template <class T>
TIntf<T> OwnMF(T *p)
{
    return TIntf<T>::Adopt(p);
}

// Empty when the argument has no data or its data is no list, so callers must test the pointer
// before they read a count.
TIntf<IKXPListData> ListOfMF(IKXPNodeList *params, int index)
{
    TIntf<IKXPData> data = OwnMF(ParamNode(params, index)->data());
    void *list = nullptr;
    if (!data || data->QueryInterface(IID_IKXPListData, &list) != S_OK)
        return TIntf<IKXPListData>();
    return OwnMF(static_cast<IKXPListData *>(list));
}

// Takes single numbers, either literal or from a field; lists are refused here and in the three
// tests below.
bool IsNumberArg(uint8_t t)
{
    return t == edtInteger || t == edtFloat || t == edtIntegerProvider || t == edtFloatProvider;
}

bool IsIntArgMF(uint8_t t)
{
    return t == edtInteger || t == edtIntegerProvider;
}

bool IsFloatArgMF(uint8_t t)
{
    return t == edtFloat || t == edtFloatProvider;
}

bool IsTextArgMF(uint8_t t)
{
    return t == edtString || t == edtStringProvider;
}

// Gives the record that owns the argument's field, or an empty pointer when there is no field
// behind the argument.
TIntf<IKTBRecord> OwnerRecord(IKXPNodeList *params, int index)
{
    TIntf<IKTBField> field = GetParamField(ParamNode(params, index).get());
    return field ? OwnMF(field->record()) : TIntf<IKTBRecord>();
}

// Looks in the database the record itself belongs to. A missing database, a missing table and a
// table that is no property table all end in an empty pointer.
TIntf<IKTBPropTable> PropTableOf(IKTBRecord *record, const QString &name)
{
    TIntf<IKTBDatabase> db = OwnMF(TableOf(record)->database());
    TIntf<IKTBTable> table = db ? OwnMF(db->findTable(name)) : TIntf<IKTBTable>();
    void *p = nullptr;
    if (!table || table->QueryInterface(IID_IKTBPropTable, &p) != S_OK || !p)
        return TIntf<IKTBPropTable>();
    return OwnMF(static_cast<IKTBPropTable *>(p));
}

} // namespace

// A negative digits means no rounding. Infinity and NaN take the same way out, having no decimals
// to round.
QString KCE4FormatFloatText(int digits, double value)
{
    if (digits < 0)
        return floatToStr(value);
    if (!std::isfinite(value))
        return floatToStr(value);
    // The figure the plug-in computes with is the one printed, by the engine's rounding: 1.005 and
    // a computed 0.10 x 0.35 show 1.01 and 0.04 as they compute, and a large figure shows no digit
    // it does not have. Decimals beyond 1074 (more than any double has) are held there.
    constexpr int kExactDecimals = 1074;
    return QString::fromStdString(RoundShortestDecimalText(value, std::min(digits, kExactDecimals)));
}

// Passes digits on unchecked; TKCE4FRoundFunc refuses negative ones before it calls.
double KCE4FRoundValue(double value, int digits)
{
    // The engine's rounding, half away from zero whatever the sign: a lift of 1e-12 would send a
    // negative half toward zero (-0.125 to -0.12, so +0.125 and -0.125 rounded added to 0.01) and
    // a figure just below a half up (4.499999999999 to 5). No negative zero.
    const double rounded = RoundShortestDecimal(value, digits);
    // For example, -0.001 at two digits gives 0.0 and not -0.0.
    return isZero(rounded) ? 0.0 : rounded;
}

// The digest covers what WriteTextToStream writes for the GBK bytes of the text, so another
// encoding would change the hash of Chinese text. The result is 32 uppercase hex digits.
QString KCE4MD5HashText(const QString &text)
{
    QBuffer stream;
    stream.open(QIODevice::ReadWrite);
    KTBUtils::WriteTextToStream(&stream, kgbk::encode(text));
    quint8 digest[16];
    // data() returns the whole buffer whatever the stream position, so no rewind is needed after
    // writing.
    Md5OfBuffer(digest, stream.data().constData(), stream.data().size());
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), 16).toHex().toUpper());
}

// ---- KCE4SumProduct

QString TKCE4SumProductFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "乘积后累加");
}

// The last argument is the number of digits, and all before it must be integer or float field
// lists; hence at least two arguments.
uint8_t TKCE4SumProductFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 2 || !IsNumberArg(ParamType(params, count - 1)))
        return 0;
    for (int32_t i = 0; i < count - 1; ++i) {
        const uint8_t t = ParamType(params, i);
        if (t != edtIntegerProviderList && t != edtFloatProviderList)
            return 0;
    }
    return 1;
}

// Multiplies the lists position by position and adds the rounded products. The shortest list sets
// the length: lists of 3 and 2 values give two products.
void TKCE4SumProductFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (count < 2) {
        result->setAsFloat(0.0);
        return;
    }
    const int digits = ParamNode(params, count - 1)->asInteger();
    std::vector<TIntf<IKXPListData>> lists;
    // Stands for no limit yet. The guard above ensures at least one list, which lowers it before
    // it is used as a size.
    int n = INT_MAX;
    for (int32_t i = 0; i < count - 1; ++i) {
        lists.push_back(ListOfMF(params, i));
        n = std::min(n, lists.back() ? lists.back()->count() : 0);
    }
    std::vector<double> products(size_t(n), 1.0);
    // A list that could not be obtained has already set n to 0, so the empty pointer is not used
    // here.
    for (const TIntf<IKXPListData> &list : lists)
        for (int j = 0; j < n; ++j)
            products[size_t(j)] *= list->floatValues(j);
    FigureTotal sum;
    // Each product is rounded before it is added: 0.04 and 0.04 at one digit give 0, whereas
    // rounding their sum would give 0.1.
    for (double p : products)
        sum += RoundValue(digits, 1e-12, p);
    result->setAsFloat(sum.value());
}

// ---- dtor

TIntf<IKXPFunction> TKCE4dtorFunc::HostFunction(int32_t count, IKXPNodeList *params)
{
    // Looked up anew on each call with the actual arguments; empty when there is no center or it
    // finds no match.
    return m_center ? OwnMF(m_center->findFunction(QStringLiteral("DegToRad"), count, params)) : TIntf<IKXPFunction>();
}

// The host's function judges the arguments when there is one, so what is accepted here agrees with
// what Execute passes on.
uint8_t TKCE4dtorFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (TIntf<IKXPFunction> host = HostFunction(count, params))
        return uint8_t(host->matchParam(count, params));
    return count == 1 && IsNumberArg(ParamType(params, 0)) ? 1 : 0;
}

// Overridden ahead of DoExecute, so a call the host can serve skips the base class's Execute;
// without a host function the base runs and reaches the DoExecute below.
void TKCE4dtorFunc::Execute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (TIntf<IKXPFunction> host = HostFunction(count, params)) {
        host->execute(count, params, result);
        return;
    }
    TKCE4CustomFunc::Execute(count, params, result);
}

void TKCE4dtorFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    // The factor is pi / 180, so 90 gives about 1.5708. Arguments that do not fit leave the result
    // as it was.
    if (count == 1 && IsNumberArg(ParamType(params, 0)))
        result->setAsFloat(ParamNode(params, 0)->asFloat() * 0.017453292519943295769);
}

// ---- integer sets

QString TKCE4UniqueIntArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "构造不重复的IntArray");
}

uint8_t TKCE4UniqueIntArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 1)
        return 0;
    const uint8_t t = ParamType(params, 0);
    return t == edtInteger || t == edtIntegerList || t == edtStringList || t == edtIntegerProvider ||
                   t == edtIntegerProviderList || t == edtStringProviderList
               ? 1
               : 0;
}

void TKCE4UniqueIntArrayFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const uint8_t type = ParamType(params, 0);
    // A single integer is already a set of one and needs no list.
    if (IsIntArgMF(type)) {
        result->setAsString(QString::number(ParamNode(params, 0)->asInteger()));
        return;
    }
    TIntf<IKXPListData> list = ListOfMF(params, 0);
    if (!list || list->count() == 0) {
        result->setAsString(QString());
        return;
    }
    std::vector<int32_t> values;
    // The set both drops repeats and sorts, so 3, 1, 3 becomes 1, 3.
    if (type == edtIntegerList || type == edtIntegerProviderList) {
        std::set<int32_t> distinct;
        for (int i = 0, n = list->count(); i < n; ++i)
            distinct.insert(list->integerValues(i));
        values.assign(distinct.begin(), distinct.end());
    } else if (type == edtStringList || type == edtStringProviderList) {
        // Distinct as texts: "2" and "02" are two pieces that both give 2.
        std::set<QByteArray> pieces;
        // Keeps the pieces in order of first appearance. One string may hold several: "3,02" and
        // "2,3" give the pieces 3, 02 and 2, hence the values 3, 2 and 2.
        std::vector<QByteArray> order;
        for (int i = 0, n = list->count(); i < n; ++i)
            for (const QByteArray &piece : kgbk::encode(list->stringValues(i)).split(','))
                if (pieces.insert(piece).second)
                    order.push_back(piece);
        for (const QByteArray &piece : order)
            values.push_back(ConvertStrToInt(kgbk::decode(piece)));
    } else {
        result->setAsString(QString());
        return;
    }
    // Takes the last index, not the count. The list was not empty and each branch stored at least
    // one value, so that index is 0 or more.
    SortIntegers(values, int(values.size()) - 1);
    result->setAsString(kgbk::decode(TKCE4ModelStrUtils::IntArrayToStr(values, ",")));
}

QString TKCE4InIntArrayFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "判断是否在IntArray中");
}

uint8_t TKCE4InIntArrayFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 2 && IsIntArgMF(ParamType(params, 0)) && IsTextArgMF(ParamType(params, 1)) ? 1 : 0;
}

void TKCE4InIntArrayFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const int32_t value = ParamNode(params, 0)->asInteger();
    std::vector<int32_t> items;
    TKCE4ModelStrUtils::StrToIntArray(kgbk::encode(ParamNode(params, 1)->asString()), ",", items);
    // Returns before the sort, whose last index would be -1 for an empty list.
    if (items.empty()) {
        result->setAsBoolean(false);
        return;
    }
    // The text may list its numbers in any order, but the search below works on sorted ones.
    SortIntegers(items, int(items.size()) - 1);
    result->setAsBoolean(TKCE4ModelStrUtils::IndexOfSortedInt(value, items) >= 0);
}

// ---- numbers and texts

QString TKCE4FormatFloatFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "格式化浮点数");
}

uint8_t TKCE4FormatFloatFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    // The digits come first and the value second, the reverse of TKCE4FRoundFunc.
    return count == 2 && IsIntArgMF(ParamType(params, 0)) && IsFloatArgMF(ParamType(params, 1)) ? 1 : 0;
}

void TKCE4FormatFloatFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    result->setAsString(KCE4FormatFloatText(ParamNode(params, 0)->asInteger(), ParamNode(params, 1)->asFloat()));
}

QString TKCE4FRoundFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "取浮点数精度");
}

uint8_t TKCE4FRoundFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count == 2 && IsFloatArgMF(ParamType(params, 0)) && IsIntArgMF(ParamType(params, 1)) ? 1 : 0;
}

void TKCE4FRoundFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    const int digits = ParamNode(params, 1)->asInteger();
    // A negative digits ends the call without setting a result.
    if (digits < 0)
        return;
    result->setAsFloat(KCE4FRoundValue(ParamNode(params, 0)->asFloat(), digits));
}

QString TKCE4MD5HashStrFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算MD5哈希字符串");
}

uint8_t TKCE4MD5HashStrFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 1 && IsTextArgMF(ParamType(params, 0)) ? 1 : 0;
}

void TKCE4MD5HashStrFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    // Set first so that the result is an empty text if the hashing throws.
    result->setAsString(QString());
    result->setAsString(KCE4MD5HashText(ParamNode(params, 0)->asString()));
}

// ---- the quantity-detail total

QString TKCE4QuantityDetailValueFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "工程量明细合计");
}

// The first argument must be a text field, since its record is the one evaluated. Further
// arguments may be variables or functions but not constants; DoExecute does not read their values.
uint8_t TKCE4QuantityDetailValueFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    if (count < 1 || ParamKind(params, 0) != ntVariable || ParamType(params, 0) != edtStringProvider)
        return 0;
    for (int32_t i = 1; i < count; ++i) {
        const int32_t kind = ParamKind(params, i);
        if (kind != ntVariable && kind != ntFunction)
            return 0;
    }
    return 1;
}

void TKCE4QuantityDetailValueFunc::DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result)
{
    if (count < 1)
        VastoAssertionFailure("KCE4MiscFunctions", 611);
    TIntf<IKTBRecord> record = OwnerRecord(params, 0);
    if (!record)
        VastoAssertionFailure("KCE4MiscFunctions", 613);
    // The address of the argument list goes along as the site, which is used only in the log
    // reports.
    result->setAsFloat(QuantityDetailValue(record.get(), params));
}

// Counts models built, not calls served by a reused one; read under the lock because calls may
// raise it at the same time.
int TKCE4QuantityDetailValueFunc::BuiltModels()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_built;
}

// Throws when either table is missing. Failures in the final evaluation are logged and give 0.
double TKCE4QuantityDetailValueFunc::QuantityDetailValue(IKTBRecord *record, const void *site)
{
    TIntf<IKTBDatabase> db = OwnMF(TableOf(record)->database());
    TIntf<IKTBTable> calcSchema = OwnMF(db->findTable(QStringLiteral("QuantityDetailCalcSchema")));
    TIntf<IKTBPropTable> options = PropTableOf(record, QStringLiteral("QuantityDetailOption"));
    if (!calcSchema || !options)
        throw EVastoError(QStringLiteral("the database %1 has no QuantityDetailCalcSchema or QuantityDetailOption table")
                              .arg(db->name()));
    const QString hashKey = options->asString(QStringLiteral("HashKey"));
    // The cached model serves one call at a time; a call that finds it in use builds its own.
    TIntf<IKTBModel> model;
    bool cached = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Reuse needs an idle model built under the same hash key, ignoring case. The flag is
        // raised under the same lock as the test, so two calls cannot both take the model.
        if (!m_busy && m_model && m_hashKey.compare(hashKey, Qt::CaseInsensitive) == 0) {
            model = m_model;
            m_busy = cached = true;
        }
    }
    // Clears the busy flag on every way out, exceptions included, but only for a call that holds
    // the shared model. It is set up before the reset below, so a throw there also frees the
    // model.
    struct Release {
        TKCE4QuantityDetailValueFunc *owner;
        bool cached;
        ~Release()
        {
            if (!cached)
                return;
            std::lock_guard<std::mutex> guard(owner->m_lock);
            owner->m_busy = false;
        }
    } release{this, cached};
    if (cached) {
        // A reused model may have been filled by an earlier call, so it is reset before it is
        // filled again.
        TKCE4QuantityDetailUtils::ResetQuantityDetailModel(model.get());
    } else {
        // Built outside the lock, so a long build does not hold up other calls.
        model = TKCE4QuantityDetailUtils::BuildQuantityDetailModel(calcSchema.get());
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_built;
        // Asked again because another call may have taken the model during the build. If it is
        // idle, the new model replaces it and is marked busy until this call ends; if not, the new
        // model stays private and goes with this call.
        if (!m_busy) {
            m_model = model;
            m_hashKey = hashKey;
            // Setting release.cached makes the destructor free the flag raised here; without it
            // the shared model would stay busy and later calls would each build their own.
            m_busy = release.cached = true;
        }
    }
    const QString where = QStringLiteral("record %1 of %2").arg(record->id()).arg(TableOf(record)->fullName());
    // Errors handed to the callback are logged with the record's id and table and are not rethrown
    // by it.
    TKCE4QuantityDetailUtils::FillQuantityDetailModel(record, model.get(), [&](const std::exception &e) {
        m_log.Report(site, "KCE4QuantityDetailValue", where, e);
    });
    // The model expects 0 for a detail whose total does not evaluate.
    try {
        TIntf<IKTBDatabase> scratch = OwnMF(model->databases(0));
        TIntf<IKTBTable> detail = OwnMF(scratch->findTable(QStringLiteral("QuantityDetail")));
        // The expression comes from the options of the record's own database, but it is evaluated
        // on the QuantityDetail table of the model.
        TIntf<IKXPData> value = OwnMF(detail->evalExpr(options->asString(QStringLiteral("CalcString"))));
        return value ? value->asFloat() : 0.0;
    } catch (const std::exception &e) {
        m_log.Report(site, "KCE4QuantityDetailValue", where, e);
        return 0.0;
    }
}

// ---- mixed materials

QString TKCE4NeedListDetailFunc::GetDescription()
{
    return QCoreApplication::translate("KCE4", "计算一条配比材料是否需要显示明细");
}

// Only an integer field will do, as a literal has no record to look at.
uint8_t TKCE4NeedListDetailFunc::CheckParams(int32_t count, IKXPNodeList *params)
{
    return count >= 1 && ParamType(params, 0) == edtIntegerProvider ? 1 : 0;
}

void TKCE4NeedListDetailFunc::DoExecute(int32_t, IKXPNodeList *params, IKXPData *result)
{
    TIntf<IKTBRecord> record = OwnerRecord(params, 0);
    result->setAsBoolean(record ? NeedListDetail(record.get()) : false);
}

// The first rule that fits decides, so their order matters. With MixResTypeID 1, CostTypeID 3 and
// HasDetail set, the machine option answers and not the concrete one.
bool TKCE4NeedListDetailFunc::NeedListDetail(IKTBRecord *record)
{
    // A value set on the record itself overrides all options, even when it is false.
    if (!record->isNull(QStringLiteral("ListDetail")))
        return record->asBoolean(QStringLiteral("ListDetail"));
    TIntf<IKTBPropTable> options = PropTableOf(record, QStringLiteral("Option"));
    // Without an Option table each option counts as off.
    const auto option = [&](const char *name) { return options && options->asBoolean(QLatin1String(name)); };
    const int mix = record->asInteger(QStringLiteral("MixResTypeID"));
    if (mix == 2 || mix == 4)
        return option("PreMixedConcreteListDetail");
    if (record->asInteger(QStringLiteral("CostTypeID")) == 3 && record->asBoolean(QStringLiteral("HasDetail")))
        return option("MachineListDetail");
    if (mix == 1 || mix == 3 || mix == 5)
        return option("ConcreteListDetail");
    return false;
}
