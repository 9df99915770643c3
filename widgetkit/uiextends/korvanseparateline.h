#pragma once
// A titled separator: a text label and a line image filling the rest of the width. Its font,
// colour and line thickness come from the class's look-values file, not from a sheet.
#include "kwbuiextendsexport.h"

#include <QWidget>

#include <memory>

class QLabel;
class KorvanSeparateLinePrivate;

class KWBUIEXTENDS_EXPORT KorvanSeparateLine : public QWidget {
    Q_OBJECT
public:
    explicit KorvanSeparateLine(const QString &text = QString(), QWidget *parent = nullptr);
    ~KorvanSeparateLine() override;
    void setText(const QString &text);
    QString text() const;
    QLabel *textLabel() const;
    QLabel *lineLabel() const;

public Q_SLOTS:
    void onThemeChanged();

private:
    std::unique_ptr<KorvanSeparateLinePrivate> d;
};
