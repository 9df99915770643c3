#pragma once
// The diameter dictionary of the rebar product: diameters with their IDs, descriptions and the
// grades (bar levels) each exists in, built from the data service's two packets.
#include "com/kcombase.h"
#include <QString>
#include <memory>
#include <vector>

class TKRBClientDataSet;

// Inline, so that the no-counting base can take them as template arguments.
// {D8B52048-B812-4170-8F25-21F3E587714A}
inline constexpr GUID IID_IKRBDiamDict = {0xD8B52048, 0xB812, 0x4170, {0x8F, 0x25, 0x21, 0xF3, 0xE5, 0x87, 0x71, 0x4A}};
// {6F3FA232-5A0B-4D3C-BE47-AEAD0D9500F7}
inline constexpr GUID IID_IKRBDiamDicts = {0x6F3FA232, 0x5A0B, 0x4D3C, {0xBE, 0x47, 0xAE, 0xAD, 0x0D, 0x95, 0x00, 0xF7}};

struct IKRBDiamDict : public IUnknown {
    virtual int32_t DiamID() = 0;
    virtual float Diameter() = 0;
    virtual QString Description() = 0;
    // Bit n set when grade n (below 32) exists for the diameter.
    virtual uint32_t GradeMask() = 0;

protected:
    ~IKRBDiamDict() = default;
};

struct IKRBDiamDicts : public IUnknown {
    virtual int32_t Count() = 0;
    virtual IKRBDiamDict *ItemByIndex(int32_t index) = 0;
    virtual IKRBDiamDict *ItemByID(int32_t id) = 0;
    virtual int32_t IDByDiameter(float diameter) = 0;
    virtual int32_t IDByDescription(const QString &description) = 0;

protected:
    ~IKRBDiamDicts() = default;
};

// Handed out as an interface but owned by another object: adding and releasing references does
// nothing and answers -1.
template <class Interface, const GUID &Iid>
class TVastoNoRefCntIntfObject : public Interface {
public:
    HRESULT QueryInterface(REFIID iid, void **out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == Iid) {
            *out = static_cast<Interface *>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ULONG(-1); }
    ULONG Release() override { return ULONG(-1); }
};

class TKRBDiamDict final : public TVastoNoRefCntIntfObject<IKRBDiamDict, IID_IKRBDiamDict> {
public:
    TKRBDiamDict(int32_t id, float diameter, uint32_t gradeMask, const QString &description)
        : m_id(id), m_diameter(diameter), m_gradeMask(gradeMask), m_description(description)
    {
    }
    virtual ~TKRBDiamDict() = default;
    int32_t DiamID() override { return m_id; }
    float Diameter() override { return m_diameter; }
    QString Description() override { return m_description; }
    uint32_t GradeMask() override { return m_gradeMask; }

private:
    int32_t m_id;
    float m_diameter;
    uint32_t m_gradeMask;
    QString m_description;
};

class TKRBDiamDicts final : public TVastoNoRefCntIntfObject<IKRBDiamDicts, IID_IKRBDiamDicts> {
public:
    // From the diameter data set ("DiamID", "Diameter", "Description") and the grade data set
    // ("DiamID", "BarLevel"), both loaded; the grade set's filter is used and removed again.
    TKRBDiamDicts(TKRBClientDataSet *diameters, TKRBClientDataSet *grades);
    virtual ~TKRBDiamDicts() = default;

    int32_t Count() override { return int32_t(m_items.size()); }
    IKRBDiamDict *ItemByIndex(int32_t index) override;
    IKRBDiamDict *ItemByID(int32_t id) override;
    // Equal within a relative 0.0001 in single precision; -1 when none is.
    int32_t IDByDiameter(float diameter) override;
    // Letter case ignored; -1 when none is.
    int32_t IDByDescription(const QString &description) override;

    static bool SameDiameter(float a, float b);

private:
    std::vector<std::unique_ptr<TKRBDiamDict>> m_items;
};
