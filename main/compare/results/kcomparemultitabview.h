#pragma once
// The trade tabs above the bill-item tables: as many tabs as fit the bar's width make one page,
// and two arrows turn the pages. The selected tab carries a blue underline.
#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;

class KCompareMultiTabItem : public QWidget {
    Q_OBJECT
public:
    KCompareMultiTabItem(QWidget *parent, int index, QString title);

    int index() const { return m_index; }
    QString title() const;
    bool isUnderlined() const;
    void setUnderlined(bool on);
    QLabel *textLabel() const { return m_text; }

    bool eventFilter(QObject *object, QEvent *event) override;

Q_SIGNALS:
    void sig_itemClicked(int index);

private:
    int m_index;
    QLabel *m_gapLeft = nullptr;
    QLabel *m_text = nullptr;
    QLabel *m_gapRight = nullptr;
    QLabel *m_bottom = nullptr;
    QString m_underlineStyle;
};

class KCompareMultiTabView : public QWidget {
    Q_OBJECT
public:
    explicit KCompareMultiTabView(QWidget *parent);
    ~KCompareMultiTabView() override;

    void setItems(const QStringList &titles);
    void rebuild();
    void clearItems();

    const QList<KCompareMultiTabItem *> &items() const { return m_items; }
    const QList<KCompareMultiTabItem *> &shownItems() const { return m_shown; }
    QList<int> selected() const { return m_selected; }
    int pageCount() const { return m_pageCount; }
    int currentPage() const { return m_currentPage; }
    QPushButton *leftButton() const { return m_left; }
    QPushButton *rightButton() const { return m_right; }

Q_SIGNALS:
    void sig_itemClicked(int index);
    void sig_pageChanged(int pageIndex);

public Q_SLOTS:
    void slot_onItemClicked(int nIndex);
    void slot_onNextPage();
    void slot_onPrePage();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void countPages();
    void layoutPage();
    // The page of every tab, by the paging rule.
    QList<int> pagesOfItems() const;

    QWidget *m_frame = nullptr;
    QPushButton *m_left = nullptr;
    QPushButton *m_right = nullptr;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_contentLayout = nullptr;
    QList<KCompareMultiTabItem *> m_shown;
    QList<KCompareMultiTabItem *> m_items;
    QStringList m_titles;
    QList<int> m_selected;
    int m_pageCount = 0;
    int m_currentPage = 0;
};
