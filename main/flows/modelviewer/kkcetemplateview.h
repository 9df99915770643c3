#pragma once
// The viewer's page over any model file: its path and the project elements it holds.
#include "ktb/ktbhandles.h"

#include <QWidget>

class IKKCETemplateDataSource;
class QLabel;
class QTextEdit;
class QTreeWidget;

class KKCETemplateView : public QWidget {
    Q_OBJECT
public:
    explicit KKCETemplateView(QWidget *parent = nullptr);
    ~KKCETemplateView() override;

    // Owned when ownsSource (the default).
    void setDataSource(IKKCETemplateDataSource *source, bool ownsSource = true);
    void load();

    QTextEdit *m_pathEdit = nullptr; // "textEdit_2"
    QTreeWidget *m_treeWidget = nullptr;
    QTextEdit *m_ruleEdit = nullptr; // "textEdit"

private:
    IKKCETemplateDataSource *m_pDataSource = nullptr;
    bool m_bOwnsSource = true;
    KTBModel m_model;
};
