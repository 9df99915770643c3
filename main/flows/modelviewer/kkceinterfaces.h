/*
 * Abstracts where a page gets its model or its file path, so that pages need not know the
 * supplier; the one concrete source returns the path given at construction.
 */
#pragma once
// The sources the model-table viewer's pages read from.
#include "ktb/ktbhandles.h"

#include <QString>

class IKKCEDataViewDataSource {
public:
    virtual ~IKKCEDataViewDataSource() = default;
    virtual KTBModel model() = 0;
};

class IKKCETemplateDataSource {
public:
    virtual ~IKKCETemplateDataSource() = default;
    virtual QString filePath() = 0;
};

class KKCETemplateDataSource : public IKKCETemplateDataSource {
public:
    explicit KKCETemplateDataSource(const QString &path) : m_strPath(path) {}
    QString filePath() override { return m_strPath; }

private:
    QString m_strPath;
};
