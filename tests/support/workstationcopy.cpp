// One copy of the program at work on a shared database, driven a line at a
// time on stdin, for tests of what copies running at once keep apart:
//     workstationcopy DATABASE TAG
// It opens the database and takes its workstation id as the program's
// start does, prints "id ID", then answers each command with one line:
//     line CODE   a purchase line for material CODE, marked TAG   -> ok
//     expense     an expense line marked TAG                       -> ok
//     mine        "mine LINES EXPENSES TAGS": its purchase lines, its
//                 expense lines and their marks (sorted, comma-separated)
//     post        posts its purchase                -> posted NUMBER LINES
//     hold ID     tries to hold another id          -> held | busy
//     quit        closes the database and ends
// A failure answers "error MESSAGE". The settings (and so the saved ids)
// are those XDG_CONFIG_HOME names.
#include "data/database.h"
#include "data/error.h"
#include "data/sql.h"
#include "documents/lines.h"
#include "documents/lookup.h"
#include "documents/numbering.h"
#include "documents/posting.h"
#include "session/workstation.h"
#include "session/workstationhold.h"
#include "workorders/expenses.h"

#include <QCoreApplication>
#include <QSet>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace mz;
using namespace mz::documents;

namespace {

QString tag;
QString shownNumber;
std::vector<std::unique_ptr<workstation::Hold>> otherHolds;

void answer(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

QString mine()
{
    const QString me = workstation::id();
    QStringList tags;
    int lines = 0;
    Sql q(QStringLiteral("select 备注 from pur where owner = :w"));
    q.bind(QStringLiteral("w"), me).exec();
    while (q.next()) {
        ++lines;
        tags << q.value(0).toString();
    }
    const int remark = int(expenses::columns().indexOf(QStringLiteral("备注")));
    const QList<expenses::Line> spent = expenses::workingLines();
    for (const expenses::Line &l : spent)
        tags << l.values.value(remark).toString();
    tags = QStringList(QSet<QString>(tags.cbegin(), tags.cend()).values());
    tags.sort();
    return QStringLiteral("mine %1 %2 %3").arg(lines).arg(spent.size()).arg(tags.join(QLatin1Char(',')));
}

QString run(const QString &command)
{
    const QStringList words = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString verb = words.value(0);
    if (verb == QLatin1String("line") && words.size() == 2) {
        if (shownNumber.isEmpty())
            shownNumber = numbering::assign(*info(Kind::Purchase).series);
        std::optional<Material> m = materialForLine(words[1], true);
        if (!m)
            return QStringLiteral("error no material %1").arg(words[1]);
        m->remark = tag;
        LineInput in;
        in.number = shownNumber;
        in.warehouse = QStringLiteral("一号库");
        in.partner = QStringLiteral("甲");
        in.quantity = 1;
        in.price = 2;
        addLine(Kind::Purchase, *m, in, workstation::id());
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("expense")) {
        const qint64 id = expenses::addLine();
        expenses::setValue(id, QStringLiteral("备注"), tag);
        return QStringLiteral("ok");
    }
    if (verb == QLatin1String("mine"))
        return mine();
    if (verb == QLatin1String("post")) {
        HeaderInput h;
        h.number = shownNumber;
        h.date = QStringLiteral("2026-03-15");
        h.partner = QStringLiteral("甲");
        h.warehouse = QStringLiteral("一号库");
        const Posted posted = post(Kind::Purchase, h, workstation::id());
        shownNumber.clear();
        return QStringLiteral("posted %1 %2").arg(posted.number).arg(posted.lines);
    }
    if (verb == QLatin1String("hold") && words.size() == 2) {
        std::unique_ptr<workstation::Hold> h = workstation::tryHold(words[1]);
        if (!h)
            return QStringLiteral("busy");
        otherHolds.push_back(std::move(h));
        return QStringLiteral("held");
    }
    return QStringLiteral("error unknown command %1").arg(command);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    tag = QString::fromLocal8Bit(argv[2]);
    try {
        Db::open(QString::fromLocal8Bit(argv[1]));
        answer(QStringLiteral("id ") + workstation::claim());
    } catch (const Error &e) {
        answer(QStringLiteral("error ") + e.message());
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        if (command == QLatin1String("quit"))
            break;
        try {
            answer(run(command));
        } catch (const PostingRefused &e) {
            answer(QStringLiteral("error ") + e.message());
        } catch (const Error &e) {
            answer(QStringLiteral("error ") + e.message());
        }
    }
    otherHolds.clear();
    workstation::release();
    Db::close();
    return 0;
}
