#pragma once
// The objects one report expression is evaluated against: the data store and parameters it
// holds, the design grid and cell it belongs to, and during report generation the extended grid
// and the extended cell being computed, which it only points to.
#include "ikrtdata.h"
#include "ikrtmatrix.h"
#include "ikrttemplate.h"
#include "kinterfaceobject.h"

class CKRTDataStore;
class IKRTExtendRowObjects;

class CKRTParserContext : public KNoRefInterfaceObject, public IKRTParserContext {
public:
    CKRTParserContext() = default;
    ~CKRTParserContext() override;
    CKRTParserContext(const CKRTParserContext &) = delete;
    CKRTParserContext &operator=(const CKRTParserContext &) = delete;
    K_FORWARD_IUNKNOWN(KNoRefInterfaceObject)

    IKRTExtendCell *currentCell() override { return m_currentCell; }
    IKRTDataStore *dataStore() override;
    IKRTDesignCell *designCell() override { return m_designCell; }
    IKRTDesignMatrix *designMatrix() override;
    IKRTExtendMatrix *extendMatrix() override;
    IKRTParameters *parameters() override;
    void setCurrentCell(IKRTExtendCell *cell) override { m_currentCell = cell; }
    void setDataStore(IKRTDataStore *store) override;
    void setDesignCell(IKRTDesignCell *cell) override;
    void setDesignMatrix(IKRTDesignMatrix *matrix) override { m_designMatrix = matrix; }
    void setExtendMatrix(IKRTExtendMatrix *matrix) override
    {
        m_extendMatrix = matrix;
        m_rowObjectsKnown = false;
    }
    void setParameters(IKRTParameters *parameters) override;
    // Copies another context's objects through the setters; the template stays this one's.
    void assign(IKRTParserContext *other) override;

    CKRTDataStore *dataStoreObj() const;
    // The extended grid's row objects, or null when it keeps none; found once per grid set.
    IKRTExtendRowObjects *rowObjects() const;
    // The template, set by the owning parser; not held.
    IKRTMetaData *metaData() const { return m_metaData; }
    void setMetaData(IKRTMetaData *metaData) { m_metaData = metaData; }

protected:
    HRESULT _QueryInterface(REFIID iid, void **out) override;

private:
    IKRTDataStore *m_dataStore = nullptr;
    mutable CKRTDataStore *m_dataStoreObj = nullptr;
    mutable bool m_dataStoreKnown = false;
    IKRTParameters *m_parameters = nullptr;
    IKRTDesignMatrix *m_designMatrix = nullptr;
    IKRTExtendMatrix *m_extendMatrix = nullptr;
    mutable IKRTExtendRowObjects *m_rowObjects = nullptr;
    mutable bool m_rowObjectsKnown = false;
    IKRTExtendCell *m_currentCell = nullptr;
    IKRTDesignCell *m_designCell = nullptr;
    IKRTMetaData *m_metaData = nullptr;
};
