#pragma once
// The model layer's exception: a message and a code, caught by type across deliverables.
#include "kvnexception.h"

class KTBException : public KVNException {
public:
    explicit KTBException(const QString &message) : KVNException(message, -1) {}
    KTBException(const QString &message, int code) : KVNException(message, code) {}
    ~KTBException() override;
};
