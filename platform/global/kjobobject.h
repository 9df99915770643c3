#pragma once
// The base of every job-data class: a job frees its parts through one list of them. Not copyable,
// as each part has one owner that frees it.
#include "kglobalexport.h"

class KGLOBAL_EXPORT KJobObject {
public:
    KJobObject() = default;
    KJobObject(const KJobObject &) = delete;
    KJobObject &operator=(const KJobObject &) = delete;
    virtual ~KJobObject();

    // Set while a release holds the object in its list: a part listed twice is freed once.
    bool releaseListed = false;
};
