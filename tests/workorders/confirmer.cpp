// One workstation confirming work orders into a shared database:
//     confirmer DATABASE WORKSTATION COUNT
// Exits 0 when every order was confirmed.
#include "data/database.h"
#include "data/error.h"
#include "data/clock.h"
#include "session/workstation.h"
#include "workorders/workorder.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // A wrong argument count exits with 2, apart from the 1 an error gives.
    if (argc != 4)
        return 2;
    try {
        mz::Db::open(QString::fromLocal8Bit(argv[1]));
        mz::workstation::setIdForTest(QString::fromLocal8Bit(argv[2]));
        // Text that is not a number counts as 0, so no orders are made and the exit is 0.
        const int count = QByteArray(argv[3]).toInt();
        for (int i = 0; i < count; ++i) {
            const qint64 id = mz::workorder::startOrder(mz::Clock::today());
            // The customer name carries the workstation argument and the amount carries the
            // order's index, so each confirmer's orders can be told apart afterwards.
            mz::workorder::saveOrder(id, {{QStringLiteral("客户名称"), QString::fromLocal8Bit(argv[2])},
                                          {QStringLiteral("制作金额"), double(i)}});
            mz::workorder::confirm(id);
        }
        mz::Db::close();
    } catch (const mz::Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
