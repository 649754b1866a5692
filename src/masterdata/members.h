#pragma once

#include <QString>

namespace mz::members {

// The member list with its points, which are never stored: points earned
// are the accumulated spending divided by the card's spending per point,
// rounded to a whole number; a card without a rate (0 or empty) lists with
// empty points instead of failing the whole list.
// `search` filters on card number, name, telephone, birthday, address and
// identity number (anywhere in the text); empty lists every card.
QString listStatement(bool withSearch);
// Its first line: every column of the card and the two computed points.
QString selectLine();
inline const QString kSearchParameters[] = {QStringLiteral("hykh"), QStringLiteral("xm"),
                                             QStringLiteral("dh"),   QStringLiteral("sr"),
                                             QStringLiteral("dz"),   QStringLiteral("sfzh")};

// Points left on a card (earned minus used); 0 for a card without a rate.
double pointsLeft(qint64 rowId);

// Exchanges points for a gift. Throws mz::Error "该会员剩余积分不够兑换礼品!"
// when the card has fewer points left, and for a count below one.
void exchange(qint64 rowId, qint64 points);

// Sets the shop's spending per point and gives every card that rate, in one
// transaction. Throws mz::Error for a rate below one (a rate of 0 would
// leave every card without points).
void changeRate(int rate);

// Gives every card the shop's rate (cards added since the last change).
void applyRate();

// The shop's spending per point.
int rate();

} // namespace mz::members
