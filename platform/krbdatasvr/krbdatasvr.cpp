// Stand-in of the rebar product's data-service library: its bar-information service answers the
// diameter and diameter-grade packets from a JSON data file beside the database path it is given
// ("BarInfo.mdb" is read as "BarInfo.json"). The product's own database form is not read.
#include "ikrbdatasvr.h"
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QVariant>
#include <atomic>

namespace {

constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);

template <class Interface>
class TRefCounted : public Interface {
public:
    ULONG AddRef() override { return ULONG(++m_count); }
    ULONG Release() override
    {
        const int32_t count = --m_count;
        if (count == 0)
            delete this;
        return ULONG(count);
    }

protected:
    virtual ~TRefCounted() = default;

private:
    std::atomic<int32_t> m_count{1};
};

class TBarInfoDataSvr final : public TRefCounted<IKRBBarInfoDataSvr> {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == krbdatasvr::IID_IKRBBarInfoDataSvr) {
            *out = static_cast<IKRBBarInfoDataSvr *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }

#define KRB_PLACEHOLDER(n)                                                                                             \
    HRESULT Reserved##n() override { return E_NOTIMPL; }
    KRB_PLACEHOLDER(03)
    KRB_PLACEHOLDER(04)
    KRB_PLACEHOLDER(05)
    KRB_PLACEHOLDER(06)
    KRB_PLACEHOLDER(07)
    KRB_PLACEHOLDER(08)
    KRB_PLACEHOLDER(09)
    KRB_PLACEHOLDER(10)
    KRB_PLACEHOLDER(11)
    KRB_PLACEHOLDER(12)
    KRB_PLACEHOLDER(13)
    KRB_PLACEHOLDER(14)
    KRB_PLACEHOLDER(16)
    KRB_PLACEHOLDER(17)
    KRB_PLACEHOLDER(18)
    KRB_PLACEHOLDER(19)
    KRB_PLACEHOLDER(20)
    KRB_PLACEHOLDER(21)
    KRB_PLACEHOLDER(22)
    KRB_PLACEHOLDER(24)
    KRB_PLACEHOLDER(25)
    KRB_PLACEHOLDER(26)
    KRB_PLACEHOLDER(27)
#undef KRB_PLACEHOLDER

    HRESULT GetDiamGradeData(QVariant *packet) override
    {
        return packetOf(QStringLiteral("grades"), {QStringLiteral("DiamID"), QStringLiteral("BarLevel")}, packet);
    }

    HRESULT GetDiameterData(QVariant *packet) override
    {
        return packetOf(QStringLiteral("diameters"),
                        {QStringLiteral("DiamID"), QStringLiteral("Diameter"), QStringLiteral("Description")}, packet);
    }

    HRESULT OpenDatabase(const char16_t *path) override
    {
        if (!path)
            return E_POINTER;
        const QFileInfo database(QString::fromUtf16(path));
        QFile file(database.path() + QLatin1Char('/') + database.completeBaseName() + QStringLiteral(".json"));
        if (!file.open(QIODevice::ReadOnly))
            return STG_E_FILENOTFOUND;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        if (!document.isObject() || !document.object().value(QStringLiteral("diameters")).isArray() ||
            !document.object().value(QStringLiteral("grades")).isArray())
            return E_FAIL;
        m_data = document.object();
        m_open = true;
        return S_OK;
    }

private:
    HRESULT packetOf(const QString &table, const QStringList &fields, QVariant *packet) const
    {
        if (!packet)
            return E_POINTER;
        if (!m_open)
            return E_UNEXPECTED;
        QVariantList rows;
        for (const QJsonValue &item : m_data.value(table).toArray()) {
            const QJsonObject object = item.toObject();
            QVariantList row;
            for (const QString &field : fields)
                row << object.value(field).toVariant();
            rows << QVariant(row);
        }
        QVariantMap map;
        map.insert(QStringLiteral("fields"), fields);
        map.insert(QStringLiteral("rows"), rows);
        *packet = map;
        return S_OK;
    }

    QJsonObject m_data;
    bool m_open = false;
};

class TBarInfoFactory final : public TRefCounted<IClassFactory> {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory *>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    HRESULT CreateInstance(IUnknown *outer, REFIID iid, void **object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        TBarInfoDataSvr *service = new TBarInfoDataSvr;
        const HRESULT result = service->QueryInterface(iid, object);
        service->Release();
        return result;
    }
    HRESULT LockServer(int32_t) override { return S_OK; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (clsid != krbdatasvr::CLSID_BarInfoDataSvr)
        return CLASS_E_CLASSNOTAVAILABLE;
    TBarInfoFactory *factory = new TBarInfoFactory;
    const HRESULT result = factory->QueryInterface(iid, object);
    factory->Release();
    return result;
}
