#pragma once
// Template version updates: the loader hands the root element of an older template and its
// version text to the driver, which applies every registered step whose source version is the
// document's current one, until none applies.
#include <QDomElement>
#include <QString>
#include <memory>
#include <vector>

// The packed form a × 65536 + b × 256 + c of a text "a.b.c"; fewer than three parts give 0.
// A part that is no integer in 0..255, or a fourth part, raises the version error.
int versionNumber(const QString &text);

// One update step.
class CKRTUpdateCause {
public:
    virtual ~CKRTUpdateCause() = default;
    virtual bool canUpdate(int version) = 0;
    // Rewrites the document in place and names the version it produced.
    virtual bool update(QDomElement &root, int &newVersion) = 0;
};

class CKRTUpdateCauseClass {
public:
    virtual ~CKRTUpdateCauseClass() = default;
    virtual CKRTUpdateCause *create() = 0;
};

// 4.0.0 to 4.1.0: the outer line widths of the options become one enabled outer rim.
class CKRTUpdateRimSetting : public CKRTUpdateCause {
public:
    bool canUpdate(int version) override;
    bool update(QDomElement &root, int &newVersion) override;
};

class CKRTUpdateRimSettingClass : public CKRTUpdateCauseClass {
public:
    CKRTUpdateCause *create() override { return new CKRTUpdateRimSetting; }
};

// The process-wide steps, in order, made on first use.
const std::vector<std::unique_ptr<CKRTUpdateCauseClass>> &updateCauseClasses();

// The driver; a bad version text raises before anything changes. Always true otherwise.
bool updateTemplate(QDomElement root, const QString &versionText, const QString &unused = QString());
// The loader's form: the file's version ("4.0.0" when it has none) and the current one.
bool upgradeTemplate(QDomElement root, const QString &fileVersion, const QString &currentVersion);
