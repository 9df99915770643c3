#pragma once
// The model layer's exceptions: a message and a code, caught by type across deliverables. The
// per-object kinds also point at the failing object (not counted, valid only while it lives).
#include "kvnexception.h"

struct IUnknown;
struct IKTBModel;
struct IKTBDatabase;
struct IKTBTables;
struct IKTBTable;
struct IKTBRecord;
struct IKTBField;
struct IKTBTableSchema;
struct IKTBFieldSchema;

class KTBException : public KVNException {
public:
    explicit KTBException(const QString &message) : KVNException(message, -1) {}
    KTBException(const QString &message, int code) : KVNException(message, code) {}
    ~KTBException() override;
};

// Shared shape of the exceptions that name their object.
template <class I> class KTBObjectException : public KTBException {
public:
    KTBObjectException(const QString &message, I *object, int code)
        : KTBException(message, code), m_object(object)
    {
    }
    I *object() const { return m_object; }

private:
    I *m_object;
};

#define KTB_DECLARE_OBJECT_EXCEPTION(Name, Interface)                                              \
    class Name : public KTBObjectException<Interface> {                                            \
    public:                                                                                        \
        using KTBObjectException<Interface>::KTBObjectException;                                   \
        ~Name() override;                                                                          \
    };

KTB_DECLARE_OBJECT_EXCEPTION(KTBModelException, IKTBModel)
KTB_DECLARE_OBJECT_EXCEPTION(KTBDatabaseException, IKTBDatabase)
KTB_DECLARE_OBJECT_EXCEPTION(KTBTablesException, IKTBTables)
KTB_DECLARE_OBJECT_EXCEPTION(KTBTableException, IKTBTable)
KTB_DECLARE_OBJECT_EXCEPTION(KTBRecordException, IKTBRecord)
KTB_DECLARE_OBJECT_EXCEPTION(KTBFieldException, IKTBField)
KTB_DECLARE_OBJECT_EXCEPTION(KTBTableSchemaException, IKTBTableSchema)
KTB_DECLARE_OBJECT_EXCEPTION(KTBFieldSchemaException, IKTBFieldSchema)
KTB_DECLARE_OBJECT_EXCEPTION(KTBRuleException, IUnknown)

#undef KTB_DECLARE_OBJECT_EXCEPTION
