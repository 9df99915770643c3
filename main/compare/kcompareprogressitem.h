#pragma once
// One row of a progress list: row number, name, and a progress bar or a red warning.
#include <QWidget>

namespace Ui {
class KCompareProgressItem;
}

class KCompareProgressItem : public QWidget {
    Q_OBJECT
public:
    explicit KCompareProgressItem(QWidget *parent = nullptr);
    ~KCompareProgressItem() override;

    Ui::KCompareProgressItem *ui() const { return m_ui; }

private:
    Ui::KCompareProgressItem *m_ui;
};
