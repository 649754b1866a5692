#pragma once

#include "documents/kinds.h"
#include "documents/lookup.h"

#include <QString>
#include <QStringList>

#include <optional>

// The working lines of the document a workstation is entering: rows of the
// kind's line table that carry the workstation's name in `owner`. Every
// function here touches only the given owner's rows.
namespace mz::documents {

// What the line strip and the header boxes give a new line.
struct LineInput {
    QString number;    // rkbh
    QString warehouse; // ck (the from-warehouse of a transfer)
    QString partner;   // gys: supplier, customer, or to-warehouse; unused by scrap and issue
    double discount = 1; // zk
    double quantity = 0;
    double price = 0;
};

// Discards the owner's lines of the kind (what opening a screen does).
void clearLines(Kind kind, const QString &owner);

// Appends a line for `material`. Every kind adds a new line; the
// production issue adds to the line of the same material when there is one
// (quantity added, amount = quantity × that line's price, cost = quantity ×
// the material's purchase price).
void addLine(Kind kind, const Material &material, const LineInput &input, const QString &owner);

// Removes one of the owner's lines; false when there was no such line.
bool deleteLine(Kind kind, qint64 id, const QString &owner);

// The figures of a production-issue line that editing it changes.
struct IssueFigures {
    double quantity = 0; // 数量
    double price = 0;    // 售价
    double amount = 0;   // 金额
    double cost = 0;     // 成本
};

// Sets the quantity of one of the owner's production-issue lines. Its
// amount (quantity × price) and its cost (quantity × the material's
// purchase price, or the line's own cost per unit once the material is
// gone) follow, so the document's cost and profit stay true. Nothing when
// the owner has no such line.
std::optional<IssueFigures> setIssueQuantity(qint64 id, double quantity, const QString &owner);

// Sets the sale price of one of the owner's production-issue lines; its
// amount follows, its cost stays.
std::optional<IssueFigures> setIssuePrice(qint64 id, double price, const QString &owner);

// Replaces the owner's rework-return lines by the posted lines of the
// production issue `number`.
void loadIssueLines(const QString &number, const QString &owner);

// The columns of the kind's lines (as its detail table has them).
QStringList lineColumns(Kind kind);

struct Totals {
    int lines = 0;
    double quantity = 0; // slhj: sum of 数量
    double amount = 0;   // je: sum of 金额, to the cent
    double cost = 0;     // hjcb: sum of 成本, to the cent (issue and rework return)
};
Totals totals(Kind kind, const QString &owner);

} // namespace mz::documents
