#pragma once
// The items of a bar chart: a bar for a value, a hollow box for a zero, and a row's name.
#include <QList>
#include <QObject>
#include <QLabel>
#include <QPointer>
#include <QString>

class QWidget;

class KMXBarChartItem : public QObject {
    Q_OBJECT
public:
    explicit KMXBarChartItem(QWidget *chart) : m_chart(chart) {}

    // The three numbers go into an rgb() style in this order.
    virtual void setColor(int a, int b, int c) = 0;
    virtual void setGeometry(int x, int y, int width, int height) = 0;
    virtual double value() = 0;
    virtual void setClickable(bool on) = 0;

protected:
    QPointer<QWidget> m_chart;
};

class IndexItem : public KMXBarChartItem {
    Q_OBJECT
public:
    explicit IndexItem(QWidget *chart);
    ~IndexItem() override;

    void setValue(const QString &name, double value);

    void setColor(int a, int b, int c) override;
    void setGeometry(int x, int y, int width, int height) override;
    double value() override { return m_value; }
    void setClickable(bool on) override;

    QLabel *bar() const { return m_bar; }
    QLabel *valueLabel() const { return m_valueLabel; }
    QString name() const { return m_name; }

Q_SIGNALS:
    void clicked(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLabel> m_bar;
    QPointer<QLabel> m_valueLabel;
    double m_value = 0;
    QString m_name;
    bool m_clickable = false;
};

class IndexZeroItem : public KMXBarChartItem {
    Q_OBJECT
public:
    explicit IndexZeroItem(QWidget *chart);
    ~IndexZeroItem() override;

    // Set by the chart before the item is shown: "0.00" with a value, a dash without.
    void setHasValue(bool hasValue);
    bool hasValue() const { return m_hasValue; }
    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }

    void setColor(int a, int b, int c) override;
    void setGeometry(int x, int y, int width, int height) override;
    double value() override { return 0; }
    void setClickable(bool on) override;

    QLabel *box() const { return m_box; }
    QLabel *valueLabel() const { return m_valueLabel; }

Q_SIGNALS:
    void clicked(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QLabel> m_box;
    QPointer<QLabel> m_valueLabel;
    QString m_name;
    bool m_hasValue = true;
    bool m_clickable = false;
};

// A row's name in one or two 60-pixel lines; rows lower than 32 pixels keep one, cut with "...".
class ProjectNameItem : public KMXBarChartItem {
    Q_OBJECT
public:
    explicit ProjectNameItem(QWidget *chart) : KMXBarChartItem(chart) {}
    ~ProjectNameItem() override;

    void setText(const QString &name);

    void setColor(int a, int b, int c) override;
    void setGeometry(int x, int y, int width, int height) override;
    double value() override { return 0; }
    void setClickable(bool) override {}

    QString text() const { return m_name; }
    // The labels shown now.
    QList<QLabel *> labels() const;

private:
    QString m_name;
    QList<QPointer<QLabel>> m_labels;
    // The first line as set, before a low row cuts it.
    QString m_firstText;
    QString m_firstToolTip;
    bool m_cut = false;
};
