/*
 * Lays out a text label and a stretched line image side by side, styled from an ini file. The
 * private object reads the settings, builds both labels and applies the values during
 * construction; a theme change repeats the reading and applying on the same labels. The owner then
 * sets the text and fits the label's width to it.
 */
#include "korvanseparateline.h"

#include "themeengine/kvnthemeengine.h"

#include <QDebug>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QSettings>

class KorvanSeparateLinePrivate {
public:
    explicit KorvanSeparateLinePrivate(KorvanSeparateLine *owner);
    void readIni();
    void apply();

    KorvanSeparateLine *q;
    QLabel *textLabel = nullptr;
    QLabel *lineLabel = nullptr;
    QString fontFamily;
    int fontSize = 14;
    QColor textColour{QStringLiteral("#434343")};
    int lineWidth = 1;
};

// Runs while the owner's d is still unset, so it may use the owner as a plain QWidget but must not
// call its accessors or setText, which go through d.
KorvanSeparateLinePrivate::KorvanSeparateLinePrivate(KorvanSeparateLine *owner)
    : q(owner)
{
    readIni();
    lineLabel = new QLabel(q);
    // The image's own width must not widen the separator: the line fills what the title leaves.
    lineLabel->setMinimumWidth(1);
    lineLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textLabel = new QLabel(q);
    apply();
    auto *layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(textLabel);
    layout->addWidget(lineLabel);
    q->setLayout(layout);
}

void KorvanSeparateLinePrivate::readIni()
{
    // Asking for the path also registers the widget for theme changes.
    const QString path = getIniFilePath(q);
    // Leaves the fields untouched, so the first run keeps the member defaults and a later one
    // keeps the previous theme's values.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        qDebug() << "Configuration file does not exist!";
        return;
    }
    QSettings settings(path, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("KorvanSeparateLine"));
    // The fallback 12 applies when the file exists but lacks the key; the member default 14
    // applies when there is no file.
    fontSize = settings.value(QStringLiteral("fontSize"), 12).toInt();
    fontFamily = settings.value(QStringLiteral("fontFamily"), QStringLiteral("Microsoft YaHei")).toString();
    textColour = QColor(settings.value(QStringLiteral("colorText"), QStringLiteral("#434343")).toString());
    lineWidth = settings.value(QStringLiteral("lineWidth"), 1).toInt();
}

void KorvanSeparateLinePrivate::apply()
{
    lineLabel->setFixedHeight(lineWidth);
    // Stretches the image to the label, whose height is the configured thickness and whose width
    // comes from the layout.
    lineLabel->setScaledContents(true);
    lineLabel->setPixmap(QPixmap(QStringLiteral(":/Icons/separateLine.png")));
    QFont font(fontFamily);
    font.setPointSize(fontSize);
    textLabel->setFont(font);
    QPalette palette;
    // Covers the disabled group too, so the title keeps its colour when the widget is disabled.
    palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(textColour));
    textLabel->setPalette(palette);
}

KorvanSeparateLine::KorvanSeparateLine(const QString &text, QWidget *parent)
    : QWidget(parent)
    , d(new KorvanSeparateLinePrivate(this))
{
    setText(text);
}

KorvanSeparateLine::~KorvanSeparateLine() = default;

void KorvanSeparateLine::setText(const QString &text)
{
    d->textLabel->setText(text);
    // Pins the label to its text's advance in the current font, which leaves the remaining width
    // to the line. Empty text gives width 0.
    d->textLabel->setFixedWidth(QFontMetrics(d->textLabel->font()).horizontalAdvance(text));
}

QString KorvanSeparateLine::text() const { return d->textLabel->text(); }
QLabel *KorvanSeparateLine::textLabel() const { return d->textLabel; }
QLabel *KorvanSeparateLine::lineLabel() const { return d->lineLabel; }

void KorvanSeparateLine::onThemeChanged()
{
    d->readIni();
    d->apply();
}
