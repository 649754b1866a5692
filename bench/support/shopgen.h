#pragma once

#include "documents/kinds.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

// A shop's data at a realistic scale, made up: materials, parties, staff,
// operators, years of posted material documents of all six kinds, work
// orders with their deposits and receipts, expenses and logins, written the
// way the program writes them, so that every rule posting keeps holds:
//  - each material's stock (goods.仓库数量) is the sum of its logged
//    movements (stocklog: an opening figure, then one row per posted line
//    that changes stock, each with the figure after it);
//  - posted numbers follow the numbering rule (prefix, yyyymmdd of the
//    document's day, a sequence 00001, 00002 ... per kind and day) and the
//    counter row (djno) is where posting would have left it;
//  - every header has its lines under its number, and its totals are
//    theirs; a rework return carries the number of the production issue it
//    reworks, with that lines, and the issue is marked reworked;
//  - a production issue names a work order that exists, and that order is
//    marked made; a work order's owed amount is what its total, deposit and
//    received amount leave, and its receipt history (ywsk) leads from
//    nothing to what it received, one version a receipt.
// The same seed gives the same rows, on either engine.
namespace mz::shopgen {

struct Size {
    // Lists.
    int materials = 0;
    int categories = 0;
    int units = 0;
    int warehouses = 0;
    int customers = 0;
    int suppliers = 0;
    int staff = 0;
    int members = 0;
    int operators = 0;

    // History: the days it covers, both included; the last is "today" for
    // a program whose clock stands on it.
    QDate firstDay;
    QDate lastDay;
    int documents = 0;        // posted material documents of all six kinds
    int linesPerDocument = 0; // on average (1 .. 2 × this − 1 a document)
    int busyDays = 0;         // days with busyDayDocuments documents each ...
    int busyDayDocuments = 0; // ... taken from the total
    int lastDayPurchases = 0; // purchases on the last day besides the others (one to three lines each)
    int workOrders = 0;       // confirmed work orders; most get receipts, many a deposit
    int expenses = 0;         // posted expense lines
    int logins = 0;           // rows of the login record

    // What a workstation is in the middle of: this many lines on each of
    // the six entry screens' working tables and on the expense list, owned
    // by `workstation` (empty: workstation::id() of this process).
    int workingLines = 0;
    QString workstation;

    // The password of every operator made up (operator 001 has every
    // permission).
    QString password = QStringLiteral("shopgen");

    // Ten years of a busy shop: 100 000 materials, about 200 000 documents
    // with 2 000 000 lines (some days 2 000 documents), 50 000 work orders.
    static Size tenYears();
    // A few hundred rows in each list, a document of 200 lines being
    // entered on each entry screen, 1 000 and more posted documents, work
    // orders, receipts and expenses: enough for every grid to need its
    // scroll bars and every query to have pages of rows.
    static Size screens();
    // This size with `documents` documents over the same days, lines per
    // document kept, work orders, expenses and busy days in proportion.
    Size withDocuments(int documents) const;
};

struct Summary {
    QMap<QString, qint64> rows; // rows written per table
    qint64 documents = 0;       // posted headers of all six kinds
    qint64 lines = 0;           // their lines
    QDate busiestDay;           // the day with the most documents
    int busiestDayDocuments = 0;
    // Values found in the lists, for a test to search for.
    QString material;  // a material's code (编号)
    QString materialName;
    QString customer;  // a customer's name
    QString supplier;  // a supplier's name
    QString workOrder; // a work order's number that still owes money
};

// Fills the open, migrated database, which holds none of the shop's rows
// yet, with a shop of `size`, made up from `seed`, in one transaction:
// all of it, or nothing when the database refuses (DbError).
Summary generate(const Size &size, quint64 seed);

// Puts `lines` lines on the working table of `kind` for `owner`, as the
// entry screen's line strip adds them, from the shop's materials in turn:
// a document being entered, for a screen that was opened already (opening
// an entry screen clears its workstation's lines).
void addWorkingLines(documents::Kind kind, const QString &owner, int lines);

// A short text naming what `generate(size, seed)` makes, for a file or
// database name that caches its result: the same for the same size, seed
// and generator, different otherwise. The generator is its own code and
// what the program's rules it follows give (numbers, roundings, work-order
// amounts, the kinds' tables); the schema is the caller's to name.
QString fingerprint(const Size &size, quint64 seed);

} // namespace mz::shopgen
