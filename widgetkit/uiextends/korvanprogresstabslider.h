#pragma once
// The progress bar, tab widget and slider of the kit: themed like the basic widgets, each with a
// little behaviour of its own (corner pixels, a font out of the sheet, fixed click steps).
#include "kwbuiextendsexport.h"

#include <QProgressBar>
#include <QSlider>
#include <QTabWidget>

#include <memory>

namespace kvnkit {
// Scanners of a progress bar's sheet text; a value not found leaves `previous`.
KWBUIEXTENDS_EXPORT int progressBarTopMargin(const QString &sheet, int previous);
KWBUIEXTENDS_EXPORT QString progressBarChunkColour(const QString &sheet, const QString &previous);
} // namespace kvnkit

class KorvanProgressBarPrivate;
class KWBUIEXTENDS_EXPORT KorvanProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit KorvanProgressBar(QWidget *parent = nullptr);
    ~KorvanProgressBar() override;
    QString chunkColour() const;
    int topMargin() const;

public Q_SLOTS:
    void onThemeChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::unique_ptr<KorvanProgressBarPrivate> d;
};

class KWBUIEXTENDS_EXPORT KorvanTabWidget : public QTabWidget {
    Q_OBJECT
public:
    explicit KorvanTabWidget(QWidget *parent = nullptr);
    ~KorvanTabWidget() override;
    void setTabPosition(QTabWidget::TabPosition position);
    void parseSetStylesheet();

public Q_SLOTS:
    void onThemeChanged();
};

class KorvanSliderPrivate;
class KWBUIEXTENDS_EXPORT KorvanSlider : public QSlider {
    Q_OBJECT
public:
    explicit KorvanSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget *parent = nullptr);
    ~KorvanSlider() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::unique_ptr<KorvanSliderPrivate> d;
};
