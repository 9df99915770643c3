#pragma once
// The viewer's page over any model file: its path and the project elements it holds.
#include "kkceelements.h"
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
    // The model file's elements; the reason, when the file cannot be read.
    QString load();
    // The pricing file's elements; the reason, when the file cannot be read.
    QString loadPricingFile();
    // After a pricing file was shown: the units it lists that cannot be read, "" when none.
    QString warning() const { return m_warning; }

    QTextEdit *m_pathEdit = nullptr; // "textEdit_2"
    QTreeWidget *m_treeWidget = nullptr;
    QTextEdit *m_ruleEdit = nullptr; // "textEdit"

private:
    void showElements(const QList<kflows::KProjectElement> &elements);

    IKKCETemplateDataSource *m_pDataSource = nullptr;
    QString m_warning;
    bool m_bOwnsSource = true;
    KTBModel m_model;
};
