#pragma once
// The two kinds of item a histogram is built from: a bar's name under it, and the bar itself
// with its number.
#include <QColor>
#include <QLabel>
#include <QPointer>
#include <QString>

class QWidget;

class KMXHistogramItem {
public:
    virtual ~KMXHistogramItem() = default;
    virtual void setGeometry(int x, int y, int width, int height) = 0;
};

// One or two centred 16-pixel lines; a name too wide for one is split, and a rest still too
// wide is cut with "...".
class KMXHistogramNameItem : public KMXHistogramItem {
public:
    KMXHistogramNameItem(QWidget *view, const QString &name);
    ~KMXHistogramNameItem() override;

    void setGeometry(int x, int y, int width, int height) override;

    QString name() const { return m_name; }
    QLabel *firstLine() const { return m_first; }
    QLabel *secondLine() const { return m_second; }

private:
    // Children of the view, which may be destroyed first.
    QPointer<QLabel> m_first;
    QPointer<QLabel> m_second;
    QString m_name;
};

class KMXHistogramNumberItem : public KMXHistogramItem {
public:
    explicit KMXHistogramNumberItem(QWidget *view);
    ~KMXHistogramNumberItem() override;

    void setGeometry(int x, int y, int width, int height) override;

    void setColor(const QColor &colour) { m_colour = colour; }
    QColor color() const { return m_colour; }
    void setNumber(const QString &text);
    QLabel *bar() const { return m_bar; }
    QLabel *number() const { return m_number; }

private:
    QPointer<QLabel> m_bar;
    QPointer<QLabel> m_number;
    QColor m_colour = Qt::black;
};
