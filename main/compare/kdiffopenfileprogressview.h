#pragma once
// The page shown while the chosen files are opened: one comparison controller per OpenFiles
// record, one progress row per file, and the window's callbacks when every file has ended or the
// user cancels. The page never changes pages itself.
#include "compare/kcompareprogress.h"

#include <QWidget>

#include <functional>

class KCompareProgressView;
class KCompareProgressViewKtbData;
class KDiffDataSource;

namespace Ui {
class KDiffOpenFileProgressView;
}

class KDiffOpenFileProgressView : public QWidget, public ICompareProgressObserver {
    Q_OBJECT
public:
    explicit KDiffOpenFileProgressView(QWidget *parent = nullptr);
    ~KDiffOpenFileProgressView() override;

    void setDataSource(KDiffDataSource *source) { m_source = source; }
    void setCancelCallback(std::function<void()> callback) { m_onCancel = std::move(callback); }
    void setFinishedCallback(std::function<void()> callback) { m_onFinished = std::move(callback); }
    // Runs, after the message box that says why, when nothing could be started: the comparison
    // model is missing or unreadable, or none of the chosen files is there.
    void setFailedCallback(std::function<void()> callback) { m_onFailed = std::move(callback); }

    // Starts the open step of every file of OpenFiles.
    void start();
    // A controller's progress of its open step.
    void onProgress(const QString &projectId, int value);
    void onProgressValueChanged(const QString &projectId, int value) override { onProgress(projectId, value); }

    KCompareProgressView *progressView() const { return m_view; }
    KCompareProgressViewKtbData *progressData() const { return m_data; }

public Q_SLOTS:
    void slot_onCancel();
    void slot_onOpenFinished(int nErr);

private:
    void fail(const QString &why);

    Ui::KDiffOpenFileProgressView *m_ui;
    KDiffDataSource *m_source = nullptr;
    std::function<void()> m_onCancel;
    std::function<void()> m_onFinished;
    std::function<void()> m_onFailed;
    KCompareProgressViewKtbData *m_data;
    KCompareProgressView *m_view;
    // The finished callback runs once per start, however many finish signals follow.
    bool m_finishedReported = false;
};
