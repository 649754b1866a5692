#pragma once

#include <QString>

namespace mz::numbering {
struct Series;
}

namespace mz::documents {

enum class Kind { Purchase, PurchaseReturn, Issue, ReworkReturn, Transfer, Scrap };

// Everything that tells one kind of material document from another: its
// tables, number series, price column, stock sign, and the texts its
// screen shows.
struct KindInfo {
    Kind kind;
    QString screen;      // object name of the entry screen
    QString caption;     // the screen's caption
    QString lines;       // working line table
    QString header;      // posted headers
    QString detail;      // posted lines
    const numbering::Series *series; // null: the rework return takes its issue's number
    QString priceColumn; // 进价 or 售价
    QString priceLabel;  // caption of the price box
    int stockSign;       // +1 adds to stock, -1 takes from it, 0 leaves it
    QString partnerLabel;    // caption of the partner box `gys`
    QString partnerRequired; // said when `gys` is empty as a line is completed
    QString warehouseLabel;  // caption of `ck`
    QString pickerCode;      // what the picker's TypeLab holds for this screen
    QString postCaption;     // the posting button
    QString templateFile;    // the print, empty for none
    QString dataset;         // report dataset of the lines
    QString deleteQuestion;  // F4
    QString closeQuestion;   // Esc
    bool emptyOnClose;       // lines discarded when the screen closes
    QString amountRequired;  // said when the total is not above 0; empty: no check
    QString postQuestion;    // asked before posting; empty: none
    QString lineTitle;       // what the main window calls the kind
};

const KindInfo &info(Kind kind);
// The kind whose screen has this object name; false when none.
bool kindOfScreen(const QString &screen, Kind *kind);

inline constexpr Kind kAllKinds[] = {Kind::Purchase, Kind::PurchaseReturn, Kind::Issue,
                                     Kind::ReworkReturn, Kind::Transfer, Kind::Scrap};

} // namespace mz::documents
