#pragma once
// The blue title bar over the pages of a flow while its project is loaded and calculated: an icon
// for the kind of flow, the project name and the save button (its owner connects clicked()).
#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;

class KMXValLoadedTitle : public QFrame {
    Q_OBJECT
public:
    explicit KMXValLoadedTitle(const QString &uuid, QWidget *parent = nullptr);

    // 1 pricing file, 2 civil works, anything else rebar.
    void setFlowKind(int kind);
    int flowKind() const { return m_nFlowKind; }
    // The pricing job's name from its match result; only for this bar's uuid.
    void showProjectName(const QString &uuid);
    // The quantity flows' name (g_hashSteelCalProject) and save button (g_hashSteelExtractorWidget).
    void showQuantityProjectName(const QString &uuid);

    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QPushButton *m_saveBtn = nullptr;

private:
    void showName(const QString &name);

    QString m_strUuid;
    int m_nFlowKind = 1;
};

namespace kflows {
// The save button's looks: "save the index" and, once saved, "edit the project".
QString saveButtonStyle();
QString editProjectButtonStyle();
// True when the logged-in account saves its projects automatically.
bool accountSavesAutomatically();
} // namespace kflows
