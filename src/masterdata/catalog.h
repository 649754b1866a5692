#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace mz::masterdata {

struct GridColumn {
    QString column;
    QString title; // shown in the grid title and the export
};

struct DetailBox {
    QString column;
    QString label;       // with its colon, as the screen shows it
    QString suffix = {}; // shown after the box ("%")
};

struct SearchColumn {
    QString column;
    QString parameter; // ASCII placeholder name
};

// What one master-data screen shows and does; the base screen builds the
// rest from this.
struct Screen {
    QString objectName;   // "KhzlForm"
    QString caption;      // window caption
    QString browseTab;    // "客户浏览"
    QString detailTab;    // "客户资料"
    QString table;        // "cust"
    QString orderBy;      // the list's order, e.g. "编号"
    QList<GridColumn> grid;
    QList<DetailBox> boxes; // in order; the first is focused on add and edit
    QList<SearchColumn> search; // empty: the screen has no quick search
    QString exportTitle;
    QString deleteQuestion;
    QString savedMessage;
    bool canImport = false;
    QString select = {}; // the list's select line when it is not "select * from <table>"
};

// The six screens: categories, units, warehouses, customers, suppliers, staff.
const QList<Screen> &screens();
const Screen &screen(const QString &objectName);

// The material screen: its grid, detail boxes, quick search over seven
// columns and the stock value 库存金额 computed by the list statement.
const Screen &materials();

// The list's first line: "select * from cust", or the screen's own.
QString selectLine(const Screen &screen);

// The list statement of a screen: its fixed select line, "where (1=1)" and,
// with a search text, one condition over the search columns; each
// parameter is then bound to "%" + text + "%". Unsearched, the list keeps
// the screen's order; a search lists in stored order.
QStringList listLines(const Screen &screen, bool withSearch);

} // namespace mz::masterdata
