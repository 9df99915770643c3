#pragma once
// The window of one horizontal comparison: it owns the comparison's data source and leads through
// four pages, opening the chosen files, editing the project structure, calculating and the
// results. It deletes itself when it closes.
#include <QStringList>
#include <QWidget>

#include <functional>

class KDiffCmpCalcProgressView;
class KDiffDataSource;
class KDiffEditProjView;
class KDiffOpenFileProgressView;
class KDiffResultView;
class QPushButton;
class QStackedLayout;

class KDiffViewTest : public QWidget {
    Q_OBJECT
public:
    KDiffViewTest(QWidget *parent, bool showTestBar);
    ~KDiffViewTest() override;

    void openFiles(const QStringList &paths);
    bool confirmClose();
    void setFinishedCallback(std::function<void()> callback) { m_onFinished = std::move(callback); }

    // The open dialog's filter: the four project kinds, in either letter case.
    static QString openFileFilter();
    // Replaces the open dialog (tests); an empty hook restores it.
    using OpenFilesHook = std::function<QStringList(QWidget *parent, const QString &filter)>;
    static void setOpenFilesHook(OpenFilesHook hook);

    KDiffDataSource *dataSource() const { return m_source; }
    QStackedLayout *pageStack() const { return m_stack; }
    KDiffOpenFileProgressView *openPage() const { return m_openPage; }
    KDiffEditProjView *editPage() const { return m_editPage; }
    KDiffCmpCalcProgressView *calcPage() const { return m_calcPage; }
    KDiffResultView *resultPage() const { return m_resultPage; }
    QWidget *testBar() const { return m_testBar; }

Q_SIGNALS:
    void sig_closed();

public Q_SLOTS:
    void slot_onTest();
    void slot_onNext();
    void slot_onPre();
    void slot_onOpen();
    void slot_onCalcEnd();

private:
    void setupForm();
    void onCancelRequest();
    void onFilesOpened();
    void onOpenFailed();
    void onStartCalculation();
    void onCalculationFinished();

    QWidget *m_client = nullptr;
    QWidget *m_testBar = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_test = nullptr;
    QPushButton *m_pre = nullptr;
    QPushButton *m_next = nullptr;
    QStackedLayout *m_stack = nullptr;
    KDiffOpenFileProgressView *m_openPage = nullptr;
    KDiffEditProjView *m_editPage = nullptr;
    KDiffCmpCalcProgressView *m_calcPage = nullptr;
    KDiffResultView *m_resultPage = nullptr;
    bool m_showTestBar;
    std::function<void()> m_onFinished;
    KDiffDataSource *m_source = nullptr;
};
