#pragma once

#include <QString>

// Every change of a material's stock figure (goods.仓库数量) goes through
// here, so that the log `stocklog` explains each figure: a material's stock
// is its starting stock plus the sum of its logged changes.
namespace mz::stocklog {

// Where a change came from: the document kind or the screen ("材料采购",
// "材料资料"), and the document's number when there is one.
struct Source {
    QString what;
    QString number = {};
};

// Adds `change` to the stock of the material(s) with this code and logs
// each row changed with the figure after it. A code that no material has
// changes and logs nothing. Returns the number of materials changed. Run
// it inside the transaction of the action it belongs to.
int add(const QString &code, double change, const Source &source);

// Logs a figure set directly (typed on the material screen, counted at the
// stock-take): the change is after - before. Nothing is logged when the
// figure did not change.
void recordSet(const QString &code, double before, double after, const Source &source);

} // namespace mz::stocklog
