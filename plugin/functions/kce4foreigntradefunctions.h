#pragma once
// Amounts for projects priced in international trade: conversion between the trade terms EXW,
// FOB, CFR and CIF by the charges between them, and an amount written in French words.
#include "framework/kce4basecustomfunctions.h"

#include <QString>

class TCalcInterTradeRateFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TCalcInterTradeRateFunc"); }
    QString GetName() override { return QStringLiteral("CalcInterTradeRate"); }
    uint8_t GetResultType() override { return edtFloat; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

class TTransToFranceFunc : public TKCE4CustomFunc {
public:
    QString ClassName() const override { return QStringLiteral("TTransToFranceFunc"); }
    QString GetName() override { return QStringLiteral("TransNumToFrance"); }
    uint8_t GetResultType() override { return edtString; }
    uint8_t CheckParams(int32_t count, IKXPNodeList *params) override;
    void DoExecute(int32_t count, IKXPNodeList *params, IKXPData *result) override;
};

// The amount converted from one term to another; 0 for an unknown term or a zero amount.
double KCE4InterTradeAmount(const QString &targetTerm, double amount, const QString &sourceTerm, double rate1,
                            double rate2, double rate3);
// The French words of a whole number; a negative one is "moins" and the words of its magnitude.
QString KCE4FrenchWords(qint64 n);
// The amount in words with its unit and sub-unit names; an amount whose whole part does not fit
// 32 bits raises the conversion error.
QString KCE4FrenchAmount(double amount, QString unit, QString units, const QString &subUnit,
                         const QString &subUnits);
