#pragma once
// The seven exports of the extraction library, resolved by name from the built library.
#include <QLibrary>

struct KMXLibraryExports {
    using Init = void (*)();
    using Check = bool (*)(const char *, const char *, const char *, const char *, const char *);
    using Start = bool (*)(const char *);
    using ById = bool (*)(const char *);

    QLibrary library{QStringLiteral(KMX_LIBRARY)};
    Init InitializeData = nullptr;
    Init UnInitilizeData = nullptr;
    Check ProjectCheck = nullptr;
    Start StartExtractor = nullptr;
    ById PauseWork = nullptr;
    ById ResumeWork = nullptr;
    ById CancelTask = nullptr;

    bool load()
    {
        if (!library.load())
            return false;
        InitializeData = reinterpret_cast<Init>(library.resolve("InitializeData"));
        UnInitilizeData = reinterpret_cast<Init>(library.resolve("UnInitilizeData"));
        ProjectCheck = reinterpret_cast<Check>(library.resolve("ProjectCheck"));
        StartExtractor = reinterpret_cast<Start>(library.resolve("StartExtractor"));
        PauseWork = reinterpret_cast<ById>(library.resolve("PauseWork"));
        ResumeWork = reinterpret_cast<ById>(library.resolve("ResumeWork"));
        CancelTask = reinterpret_cast<ById>(library.resolve("CancelTask"));
        return InitializeData && UnInitilizeData && ProjectCheck && StartExtractor && PauseWork && ResumeWork
               && CancelTask;
    }
};
