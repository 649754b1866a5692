#pragma once

#include <QString>

namespace mz {

// A money amount in Chinese financial capitals, as printed on receipts:
// 123456789.12 -> 壹亿贰仟叁佰肆拾伍万陆仟柒佰捌拾玖圆壹角贰分.
// The amount is first rounded to fen (halves away from zero), so a
// fraction that rounds up to a whole yuan carries into the yuan
// (1.996 -> 贰圆整). A negative amount is written with 负 in front.
// Throws mz::Error for amounts of 10^16 yuan or more (or not a number).
QString amountInCapitals(double amount);

} // namespace mz
