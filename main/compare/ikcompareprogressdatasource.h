#pragma once
// What a progress list asks of its data: one row per file, numbered from 0. The list never
// changes the data and does not own the source.
#include <QString>

class IKCompareProgressDataSource {
public:
    virtual ~IKCompareProgressDataSource() = default;
    virtual int count() = 0;
    virtual QString name(int row) = 0;
    virtual int percent(int row) = 0;
    virtual bool isError(int row) = 0;
    virtual QString errorText(int row) = 0;
};
