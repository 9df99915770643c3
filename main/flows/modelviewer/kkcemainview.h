#pragma once
// The debug mode's model-table viewer: writes the jobs' data from memory into a working copy of
// the program's index model and browses it, or lists the elements of any model file. Scripts
// only ever run on the copy.
#include "flows/ksavethreaddata.h"
#include "kkceinterfaces.h"

#include "ktb/ktbhandles.h"

#include <QString>
#include <QWidget>

class QPushButton;
class QStackedLayout;

class KKCEMainView : public QWidget, public ISaveThreadDataSource, public IKKCEDataViewDataSource {
    Q_OBJECT
public:
    explicit KKCEMainView(QWidget *parent = nullptr);
    ~KKCEMainView() override;

    // The working copy, made and loaded on the first call (an empty model when that fails).
    KTBModel getModel(const QString &name) override;
    // Empty before the first getModel.
    QString getModelPath(const QString &name) override;
    KTBModel model() override { return getModel(QString()); }

    QWidget *currentPage() const { return m_pCurrentPage; }

    QPushButton *m_openFileButton = nullptr;     // "pushButton"
    QPushButton *m_templateButton = nullptr;     // "pushButtonCheckTemplate"
    QPushButton *m_memoryButton = nullptr;       // "pushButton_Memory"
    QPushButton *m_quitButton = nullptr;         // "pushButton_2"

protected Q_SLOTS:
    void slot_onQuit();
    void slot_onOpenKCEFile();
    void slot_onOpenKCETemplate();
    void slot_onMemory();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void replacePage(QWidget *page);
    // The page in place of the one shown, or, when its file could not be read, the reason in a
    // box and the page shown kept.
    void showOrRefuse(QWidget *page, const QString &error);

    KTBModel m_model;
    QString m_strCopyPath;
    QStackedLayout *m_pPageLayout = nullptr;
    QWidget *m_pCurrentPage = nullptr;
};
