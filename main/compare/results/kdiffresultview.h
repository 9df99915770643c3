/*
 * Callers set the data source first and then call refresh; after that the view runs on its own,
 * with clicks arriving through eventFilter and list or detail changes through slot_onFBFXChange.
 * The accessors hand out inner widgets and layouts that stay owned by the view.
 */
#pragma once
// The last page of the comparison window: a navigation list beside the three result pages
// (single project, bill items with their detail, main quantities) and the workbook export.
#include <QWidget>

class KDiffDataSource;
class KDiffResultDXGCView;
class KDiffResultFBFXDetailView;
class KDiffResultFBFXView;
class KDiffResultKVQView;
class QLabel;
class QPushButton;
class QStackedLayout;

class KDiffResultView : public QWidget {
    Q_OBJECT
public:
    explicit KDiffResultView(QWidget *parent = nullptr);
    ~KDiffResultView() override;

    void setDataSource(KDiffDataSource *source);
    void refresh();
    bool eventFilter(QObject *object, QEvent *event) override;

    KDiffResultDXGCView *dxgcView() const { return m_dxgc; }
    KDiffResultFBFXView *fbfxView() const { return m_fbfx; }
    KDiffResultFBFXDetailView *fbfxDetailView() const { return m_detail; }
    KDiffResultKVQView *kvqView() const { return m_kvq; }
    QWidget *fbfxContainer() const { return m_fbfxBox; }
    QStackedLayout *pageStack() const { return m_stack; }
    QStackedLayout *fbfxStack() const { return m_fbfxStack; }
    QWidget *currentItem() const { return m_current; }
    // Valid for i from 0 to 2, without a check; the same holds for itemText.
    QWidget *item(int i) const { return m_items[i]; }
    QLabel *itemText(int i) const { return m_texts[i]; }
    QPushButton *exportButton() const { return m_export; }

public Q_SLOTS:
    void slot_onFBFXChange(int key);
    void slot_exportCompareResult();

private:
    void setupForm();
    void select(int i);

    QWidget *m_client = nullptr;
    QPushButton *m_export = nullptr;
    QWidget *m_items[3] = {};
    QLabel *m_icons[3] = {};
    QLabel *m_texts[3] = {};
    QStackedLayout *m_stack = nullptr;
    QStackedLayout *m_fbfxStack = nullptr;
    KDiffResultDXGCView *m_dxgc = nullptr;
    // Outer page 1, which holds m_fbfxStack with the list and its detail.
    QWidget *m_fbfxBox = nullptr;
    KDiffResultFBFXView *m_fbfx = nullptr;
    KDiffResultFBFXDetailView *m_detail = nullptr;
    KDiffResultKVQView *m_kvq = nullptr;
    // Copied from items 0 and 1 at construction and swapped between items by select.
    QString m_selectedStyle;
    QString m_unselectedStyle;
    // The highlighted item; it changes together with the index of m_stack.
    QWidget *m_current = nullptr;
    // Not owned; null until setDataSource is called.
    KDiffDataSource *m_source = nullptr;
};
