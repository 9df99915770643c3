#pragma once
// Day numbers (days after 1899-12-30, the fraction being the time of day) and their
// conversions to Qt dates, times and texts, and to the packed date and time of zip archives.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <cstdint>

// Date-times are wall-clock dates and times, the same in every time zone: the ones made here
// carry the UTC time spec, under which no daylight-saving change skips or repeats an hour.
QDateTime wallClock(const QDate &date, const QTime &time);
QDateTime doubleToDateTime(double value);
double dateTimeToDouble(const QDateTime &dateTime);
QDate daysToDate(int days);
int dateToDays(const QDate &date);
QTime doubleToTime(double value);
double timeToDouble(const QTime &time);

int yearOf(double value);
int monthOf(double value);
int dayOf(double value);
int weekOf(double value);
int hourOf(double value);
int minuteOf(double value);
int secondOf(double value);
int milliSecondOf(double value);

// At midnight only the part of the format before its first blank is written.
QString dateTimeToStr(const QDateTime &dateTime, const QString &format);
QString dateTimeToStr(double value);
QDateTime strToDateTime(const QString &text, const QString &format);
double chsStrToDateTime(const QString &text);
// The day number of a text chsStrToDateTime reads; false for a text that is no date-time of the
// calendar ("2024-02-30", "24:30", "yesterday"), which chsStrToDateTime reads as no date.
bool chsStrToDateTimeChecked(const QString &text, double &value);

bool sameDateTime(double a, double b);
int compareDateTime(double a, double b);
int compareDateTime(const QDateTime &a, const QDateTime &b);

double dosDateTimeToDouble(uint32_t dosDateTime);
uint32_t doubleToDosDateTime(double value);
