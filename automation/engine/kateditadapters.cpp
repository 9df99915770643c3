#include "katconstants.h"
#include "kateditadapters.h"
#include "katinput.h"
#include "katsupport.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QGraphicsTextItem>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTextEdit>

namespace {

const QString kReadOnly = QStringLiteral("This edit is readonly");

QPoint centreOf(QWidget *widget)
{
    const QRect r = widget->rect();
    return widget->mapToGlobal(QPoint((r.left() + r.right()) / 2, (r.top() + r.bottom()) / 2));
}

void pressEnter(QWidget *widget)
{
    kat::simulateEnterKey(widget, QStringLiteral("enter"));
}

} // namespace

// ---- line edits

QLineEdit *KATQLineEditAdapter::lineEdit() const
{
    return qobject_cast<QLineEdit *>(object());
}

QString KATQLineEditAdapter::getText()
{
    QLineEdit *edit = lineEdit();
    return edit ? edit->text() : QString();
}

bool KATQLineEditAdapter::readOnly()
{
    QLineEdit *edit = lineEdit();
    return !edit || !edit->isEnabled() || edit->isReadOnly();
}

void KATQLineEditAdapter::setText(QString strText, bool enter)
{
    if (readOnly())
        throwAdapterException(kReadOnly);
    QLineEdit *edit = lineEdit();
    edit->setText(strText);
    if (enter)
        pressEnter(edit);
    else
        afterPlainSet(strText);
}

void KATQLineEditAdapter::afterPlainSet(const QString &text)
{
    QLineEdit *edit = lineEdit();
    Q_EMIT edit->textEdited(text);
    Q_EMIT edit->editingFinished();
}

void KATQLineEditAdapter::dbClick()
{
    if (QLineEdit *edit = lineEdit())
        kat::simulateDoubleClick(edit, centreOf(edit));
}

void KATQLineEditAdapter::active()
{
    if (QLineEdit *edit = lineEdit())
        kat::sendMousePress(edit, centreOf(edit), QStringLiteral("l"));
}

void KATQPipeMaxDevNumLineEditAdapter::afterPlainSet(const QString &text)
{
    Q_EMIT lineEdit()->textEdited(text);
}

void KATKHBLineEditAdapter::active()
{
    if (QLineEdit *edit = lineEdit())
        kat::systemClick(edit, centreOf(edit), QStringLiteral("l"));
}

// ---- expression line edits

QLineEdit *KATKWBExprLineEditAdapter::lineEdit() const
{
    return qobject_cast<QLineEdit *>(object());
}

QString KATKWBExprLineEditAdapter::getText()
{
    QLineEdit *edit = lineEdit();
    return edit ? edit->text() : QString();
}

bool KATKWBExprLineEditAdapter::readOnly()
{
    QLineEdit *edit = lineEdit();
    return !edit || !edit->isEnabled() || edit->isReadOnly();
}

void KATKWBExprLineEditAdapter::setText(QString strText, bool enter)
{
    if (readOnly())
        throwAdapterException(kReadOnly);
    QLineEdit *edit = lineEdit();
    beforeSet(edit);
    edit->setText(strText);
    if (enter) {
        pressEnter(edit);
    } else {
        Q_EMIT edit->textEdited(strText);
        Q_EMIT edit->editingFinished();
    }
    // The expression is evaluated when the field loses the focus.
    if (edit->hasFocus())
        edit->clearFocus();
}

void KATKWBExprLineEditAdapter::active()
{
    if (QLineEdit *edit = lineEdit())
        edit->setFocus(Qt::OtherFocusReason);
}

void KATKWBInternationalExpLineEditAdapter::beforeSet(QLineEdit *edit)
{
    edit->setFocus(Qt::OtherFocusReason);
}

// ---- text edits

QString KATQTextEditAdapter::getText()
{
    auto *edit = qobject_cast<QTextEdit *>(object());
    return edit ? edit->toPlainText() : QString();
}

bool KATQTextEditAdapter::readOnly()
{
    auto *edit = qobject_cast<QTextEdit *>(object());
    return !edit || edit->isReadOnly();
}

void KATQTextEditAdapter::setText(QString strText, bool enter)
{
    if (readOnly())
        throwAdapterException(kReadOnly);
    auto *edit = static_cast<QTextEdit *>(object());
    edit->setText(strText);
    if (enter)
        pressEnter(edit);
}

void KATQTextEditAdapter::dbClick()
{
    if (auto *edit = qobject_cast<QTextEdit *>(object()))
        kat::simulateDoubleClick(edit->viewport(), centreOf(edit));
}

void KATQTextEditAdapter::rightClick()
{
    if (auto *edit = qobject_cast<QTextEdit *>(object()))
        kat::simulateMouseClick(edit->viewport(), centreOf(edit), QStringLiteral("r"));
}

QString KATQPlainTextEditAdapter::getText()
{
    auto *edit = qobject_cast<QPlainTextEdit *>(object());
    return edit ? edit->toPlainText() : QString();
}

bool KATQPlainTextEditAdapter::readOnly()
{
    auto *edit = qobject_cast<QPlainTextEdit *>(object());
    return !edit || edit->isReadOnly();
}

void KATQPlainTextEditAdapter::setText(QString strText, bool enter)
{
    if (readOnly())
        throwAdapterException(kReadOnly);
    auto *edit = static_cast<QPlainTextEdit *>(object());
    edit->setPlainText(strText);
    if (enter)
        pressEnter(edit);
}

// ---- numbers

QString KATQSpinBoxAdapter::getText()
{
    auto *box = qobject_cast<QSpinBox *>(object());
    return box ? QString::number(box->value()) : QString();
}

void KATQSpinBoxAdapter::setText(QString strText, bool enter)
{
    auto *box = qobject_cast<QSpinBox *>(object());
    if (!box)
        notImplemented();
    const int v = strText.toInt(nullptr, 10);
    if (v < box->minimum() || v > box->maximum())
        throwAdapterException(QStringLiteral("超过的设置的最大范围，请在") + QString::number(box->minimum()) +
                              QLatin1Char(',') + QString::number(box->maximum()));
    box->setValue(v);
    // Listeners hear of the value even when it did not change.
    Q_EMIT box->valueChanged(v);
    if (enter)
        pressEnter(box);
}

QString KATQDoubleSpinBoxAdapter::getText()
{
    auto *box = qobject_cast<QDoubleSpinBox *>(object());
    // The value the box holds (rounded to its decimals already), whole: not six digits of it.
    return box ? QString::number(box->value(), 'f', QLocale::FloatingPointShortest) : QString();
}

void KATQDoubleSpinBoxAdapter::setText(QString strText, bool enter)
{
    auto *box = qobject_cast<QDoubleSpinBox *>(object());
    if (!box)
        notImplemented();
    const double v = strText.toDouble();
    if (v < box->minimum() || v > box->maximum())
        throwAdapterException(QStringLiteral("超过的设置的最大范围，请在") +
                              QString::number(box->minimum(), 'f', QLocale::FloatingPointShortest) + QLatin1Char(',') +
                              QString::number(box->maximum(), 'f', QLocale::FloatingPointShortest));
    box->setValue(v);
    if (enter)
        pressEnter(box);
}

KATQDateTimeEditAdapter::KATQDateTimeEditAdapter(QObject *pControl) : IEdit(pControl)
{
    // The nearer of the two classes decides: date edits speak dates only.
    for (const QMetaObject *m = pControl ? pControl->metaObject() : nullptr; m; m = m->superClass()) {
        if (m == &QDateTimeEdit::staticMetaObject)
            break;
        if (m == &QDateEdit::staticMetaObject) {
            m_isDateTime = false;
            break;
        }
    }
    m_format = m_isDateTime ? QStringLiteral(KAT_DATE_TIME_FORMAT) : QStringLiteral(KAT_DATE_FORMAT);
}

QString KATQDateTimeEditAdapter::getText()
{
    auto *edit = qobject_cast<QDateTimeEdit *>(object());
    return edit ? edit->dateTime().toString(m_format) : QString();
}

void KATQDateTimeEditAdapter::setText(QString strText, bool)
{
    auto *edit = qobject_cast<QDateTimeEdit *>(object());
    if (!edit)
        notImplemented();
    // A text that does not fit gives an invalid value, which the widget ignores.
    if (m_isDateTime)
        edit->setDateTime(QDateTime::fromString(strText, m_format));
    else
        edit->setDate(QDate::fromString(strText, m_format));
}

QString KATQAbstractSliderAdapter::getText()
{
    auto *slider = qobject_cast<QAbstractSlider *>(object());
    return slider ? QString::number(slider->value()) : QString();
}

void KATQAbstractSliderAdapter::setText(QString strText, bool)
{
    auto *slider = qobject_cast<QAbstractSlider *>(object());
    if (!slider)
        notImplemented();
    bool ok = false;
    const int v = strText.toInt(&ok, 10);
    if (!ok)
        throwAdapterException(QStringLiteral("请输入整数！"));
    if (v < slider->minimum() || v > slider->maximum())
        throwAdapterException(QStringLiteral("值超过了允许设置的范围！请在[%1,%2]之间设置")
                                  .arg(slider->minimum())
                                  .arg(slider->maximum()));
    slider->setValue(v);
}

// ---- calendar

QString KATQCalendarAdapter::getText()
{
    auto *calendar = qobject_cast<QCalendarWidget *>(object());
    return calendar ? calendar->selectedDate().toString(QStringLiteral(KAT_DATE_FORMAT)) : QString();
}

bool KATQCalendarAdapter::readOnly()
{
    auto *calendar = qobject_cast<QCalendarWidget *>(object());
    return calendar && calendar->isGridVisible();
}

void KATQCalendarAdapter::setText(QString strText, bool)
{
    auto *calendar = qobject_cast<QCalendarWidget *>(object());
    if (!calendar)
        notImplemented();
    const QDate date = kat::parseDate(strText);
    if (date < calendar->minimumDate() || date > calendar->maximumDate())
        throwAdapterException(QStringLiteral("超过了允许设置的范围，请在%1和%2之间设置")
                                  .arg(calendar->minimumDate().toString(QStringLiteral(KAT_DATE_FORMAT)),
                                       calendar->maximumDate().toString(QStringLiteral(KAT_DATE_FORMAT))));
    calendar->setSelectedDate(date);
}

// ---- graphics text items

QString KATQGraphicsTextItemAdapter::getText()
{
    auto *item = qobject_cast<QGraphicsTextItem *>(object());
    return item ? item->toPlainText() : QString();
}

void KATQGraphicsTextItemAdapter::setText(QString strText, bool)
{
    if (auto *item = qobject_cast<QGraphicsTextItem *>(object()))
        item->setPlainText(strText);
}
