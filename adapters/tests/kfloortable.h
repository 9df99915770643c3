#pragma once
// A project's floor table ("FloorID", "Description", "StartFloorNo") as an engine table, made
// through the engine library's export and its public interfaces.
#include "kadapterlibs.h"
#include "ktbengineinterfaces.h"
#include "ktbmodelinterfaces.h"
#include "ktbrecordinterfaces.h"
#include "ktbtableinterfaces.h"
#include <QString>
#include <vector>

namespace kadaptertest {

struct Floor {
    int32_t floorId;
    QString description;
    int32_t startFloorNo;
};

class FloorTable {
public:
    explicit FloorTable(const std::vector<Floor> &floors)
        : m_engineLibrary(std::string(KQTY_BIN_DIR) + "/libKTBEngine.so")
    {
        auto getEngine = m_engineLibrary.symbol<KTBGetEngineProc>("_GetKTBEngine");
        if (!getEngine || getEngine(&m_engine) != 0 || !m_engine)
            return;
        m_model = m_engine->createModel(false, nullptr);
        IKTBTable *created = m_model->executeSQL(
            QStringLiteral("create table Business.Floor (ID:[FieldKind=fkPrimaryKey; DataType=dtLongInt], "
                           "FloorID:[FieldKind=fkNormalData; DataType=dtLongInt], "
                           "Description:[FieldKind=fkNormalData; DataType=dtString; StrLength=100], "
                           "StartFloorNo:[FieldKind=fkNormalData; DataType=dtLongInt])"),
            false);
        if (created)
            created->Release();
        m_table = m_model->findTable(QStringLiteral("Business"), QStringLiteral("Floor"));
        for (const Floor &floor : floors) {
            IKTBRecord *record = m_table->newRecord();
            record->setAsInteger(QStringLiteral("FloorID"), floor.floorId);
            record->setAsString(QStringLiteral("Description"), floor.description);
            record->setAsInteger(QStringLiteral("StartFloorNo"), floor.startFloorNo);
            m_table->append(record);
            m_ids.push_back(record->id());
            record->Release();
        }
    }
    ~FloorTable()
    {
        if (m_table)
            m_table->Release();
        if (m_model)
            m_model->Release();
        if (m_engine)
            m_engine->Release();
    }
    FloorTable(const FloorTable &) = delete;
    FloorTable &operator=(const FloorTable &) = delete;

    IKTBTable *table() const { return m_table; }
    // Record IDs of the floors in the order given.
    const std::vector<int32_t> &ids() const { return m_ids; }

private:
    Library m_engineLibrary;
    IKTBEngine *m_engine = nullptr;
    IKTBModel *m_model = nullptr;
    IKTBTable *m_table = nullptr;
    std::vector<int32_t> m_ids;
};

} // namespace kadaptertest
