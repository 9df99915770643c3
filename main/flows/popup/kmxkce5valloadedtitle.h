#pragma once
// The result page's title bar of the pop-up flow: the job's file name and the button that saves
// the indices.
#include <QFrame>

class QLabel;
class QPushButton;

namespace kpopup {
// The save button's looks: save the indices, or edit the saved project.
QString saveIndicesLook();
QString editProjectLook();
} // namespace kpopup

class KMXKCE5ValLoadedTitle : public QFrame {
    Q_OBJECT
public:
    explicit KMXKCE5ValLoadedTitle(const QString &uuid, QWidget *parent = nullptr);

    // 1 pricing, 2 civil works, anything else rebar; the title goes back to its placeholder.
    void setKind(int kind);
    void setProject(const QString &uuid);
    int kind() const { return m_nKind; }

public Q_SLOTS:
    void slot_widgetZoom(bool maximised);

public:
    QPushButton *m_saveBtn = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;

private:
    int m_nKind = 1;
    QString m_strUuid;
};
