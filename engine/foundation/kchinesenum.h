#pragma once
// Numbers and money amounts written in Chinese words.
#include <QString>

// Lower-case numerals: 一千零五, 十万零五, 三点一四, 负五.
QString chnNumText(double value);
// Capital money text with yuan, jiao and fen: 壹拾贰元叁角肆分, 壹万元整.
QString rmbText(double amount);
// 1 to 99 in numerals; empty for other values.
QString chnNumber99(int n);
