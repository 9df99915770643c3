#pragma once
// Checks of a finished window that a person would otherwise find by eye: a label or button that
// shows outside what its ancestors let be seen or whose text is cut by its own size, texts drawn
// over each other, and texts drawn over a picture.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QStringList>
#include <QStyle>
#include <QWidget>

namespace klook {

inline QRect rectIn(const QWidget *w, const QWidget *window) { return QRect(w->mapTo(window, QPoint(0, 0)), w->size()); }

inline QString describe(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    const QRect r = rectIn(w, w->window());
    return QStringLiteral("%1 %2 \"%3\" at %4,%5 %6x%7")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), text.left(40))
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

inline QString textOf(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    return QString();
}

// Whether a frame laid over the widget later (above it, as a sibling of it or of an ancestor)
// hides all of it.
inline bool hiddenUnder(const QWidget *w, const QWidget *window)
{
    const QRect r = rectIn(w, window);
    for (const QWidget *a = w; a && a != window; a = a->parentWidget()) {
        const QObjectList &siblings = a->parentWidget()->children();
        for (int i = siblings.indexOf(const_cast<QWidget *>(a)) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QFrame *>(siblings[i]);
            if (above && above->isVisibleTo(window) && rectIn(above, window).contains(r))
                return true;
        }
    }
    return false;
}

// The labels and buttons of the window a person sees, outside scrolled areas.
inline QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> shown;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window) || !(qobject_cast<QLabel *>(w) || qobject_cast<QAbstractButton *>(w)) || w->size().isEmpty()
            || hiddenUnder(w, window))
            continue;
        bool scrolled = false;
        for (QWidget *a = w->parentWidget(); a && a != window; a = a->parentWidget())
            scrolled = scrolled || (a->parentWidget() && qobject_cast<QAbstractScrollArea *>(a->parentWidget()));
        if (!scrolled)
            shown << w;
    }
    return shown;
}

// Where the text of a label or button is drawn, in the window's coordinates; empty without text.
inline QRect textRect(const QWidget *w, const QWidget *window)
{
    const QString text = textOf(w);
    if (text.isEmpty())
        return QRect();
    QRect inside = w->contentsRect();
    QSize size;
    Qt::Alignment align = Qt::AlignCenter;
    if (auto *label = qobject_cast<const QLabel *>(w)) {
        align = label->alignment();
        const int margins = 2 * label->margin();
        size = label->wordWrap() ? QSize(inside.width(), label->heightForWidth(inside.width()))
                                 : label->sizeHint() - QSize(margins, margins);
    } else {
        size = w->fontMetrics().size(Qt::TextShowMnemonic, text);
    }
    const QRect drawn = QStyle::alignedRect(w->layoutDirection(), align, size.boundedTo(inside.size()), inside);
    return QRect(w->mapTo(window, drawn.topLeft()), drawn.size());
}

// What a window paints of itself: a translucent window keeps its layout's margins for a shadow.
inline QRect bodyOf(const QWidget *window)
{
    if (window->testAttribute(Qt::WA_TranslucentBackground) && window->layout())
        return window->rect().marginsRemoved(window->layout()->contentsMargins());
    return window->rect();
}

// Controls that show beyond an ancestor's edge, or whose text needs more room than they have.
inline QStringList cutOff(QWidget *window)
{
    QStringList faults;
    for (QWidget *w : shownControls(window)) {
        const QRect r = rectIn(w, window);
        QRect seen = bodyOf(window);
        for (QWidget *a = w->parentWidget(); a && a != window; a = a->parentWidget())
            seen &= rectIn(a, window);
        if (!seen.contains(r))
            faults << describe(w) + QStringLiteral(" reaches past its parent");
        auto *label = qobject_cast<QLabel *>(w);
        if (!textOf(w).isEmpty() && label) {
            const QSize need = label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : label->sizeHint();
            if (need.height() > label->height() || need.width() > label->width())
                faults << describe(w) + QStringLiteral(" has less room than its text");
        }
    }
    return faults;
}

// Pairs of texts drawn over each other.
inline QStringList overlappingTexts(QWidget *window)
{
    QStringList faults;
    const QList<QWidget *> shown = shownControls(window);
    for (int i = 0; i < shown.size(); ++i)
        for (int j = i + 1; j < shown.size(); ++j) {
            const QRect a = textRect(shown[i], window), b = textRect(shown[j], window);
            if (!a.isEmpty() && !b.isEmpty() && a.intersects(b))
                faults << describe(shown[i]) + QStringLiteral(" over ") + describe(shown[j]);
        }
    return faults;
}

// Texts drawn over a picture: the window painted without its texts must show one colour under
// each text.
inline QStringList textsOverPictures(QWidget *window)
{
    QList<QWidget *> texts;
    for (QWidget *w : shownControls(window))
        if (!textOf(w).isEmpty())
            texts << w;
    QList<QRect> where;
    for (QWidget *w : texts)
        where << textRect(w, window);
    for (QWidget *w : texts)
        w->hide();
    const QImage bare = window->grab().toImage();
    for (QWidget *w : texts)
        w->show();
    QStringList faults;
    const qreal scale = bare.devicePixelRatio();
    for (int i = 0; i < texts.size(); ++i) {
        const QRect r = where[i];
        const QRgb first = bare.pixel(int(r.left() * scale), int(r.top() * scale));
        bool plain = true;
        for (int y = r.top(); y <= r.bottom() && plain; ++y)
            for (int x = r.left(); x <= r.right() && plain; ++x)
                plain = bare.pixel(int(x * scale), int(y * scale)) == first;
        if (!plain)
            faults << describe(texts[i]) + QStringLiteral(" is drawn over a picture");
    }
    return faults;
}

} // namespace klook
