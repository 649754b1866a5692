#pragma once

#include "documents/kinds.h"

#include <QString>
#include <stdexcept>

namespace mz::documents {

// What the entry screen's header boxes hold when the document is posted.
struct HeaderInput {
    QString number;     // rkbh: shown (provisional) number; the rework return's chosen issue
    QString operatorId; // czy (the maker box on the production issue)
    QString maker;      // ZZR of the rework return
    QString date;       // rq, yyyy-MM-dd
    QString partner;    // gys
    QString warehouse;  // ck
    QString customer;   // khmc: the work order's customer (production issue)
    QString orderTaker; // ywy (production issue)
    double discount = 1; // zk
};

// A posting the rules refuse, with the message the screen shows ("信息").
class PostingRefused : public std::runtime_error {
public:
    enum class Field { None, Partner, Number, Material };
    PostingRefused(const QString &message, Field field = Field::None)
        : std::runtime_error(message.toStdString()), m_message(message), m_field(field)
    {
    }
    const QString &message() const { return m_message; }
    Field field() const { return m_field; } // where the cursor goes
private:
    QString m_message;
    Field m_field;
};

struct Posted {
    QString number;   // the number the document was stored under
    bool renumbered = false; // differs from the number shown
    int lines = 0;
};

// Posts the owner's working lines of the kind as one document, in one
// transaction: the header row, the lines copied into the detail table
// under the document's final number, one stock change per line (logged),
// the mark on the work order or production issue, the working lines
// emptied and the counter advanced. All of it stays, or none of it does.
// Throws PostingRefused when the kind's rules refuse the document, and
// DbError when the database does.
Posted post(Kind kind, const HeaderInput &header, const QString &owner);

// The message a renumbered document gets on success.
QString renumberedMessage(const Posted &posted);

} // namespace mz::documents
