#pragma once

#include "data/format.h"

#include <optional>

class QLineEdit;
class QWidget;

// Number boxes: every box into which a user types a number reads it here,
// with fmt::readNumber and the box's own rule (range, whole numbers,
// required) and label, so that a number is never read two ways and a
// refused number is always said in the box's own words.
namespace mz::numberbox {

// Makes `box` a number box. `label` names the box in messages ("进价：");
// the number sits at the right of the box, as it does in the grids.
QLineEdit *make(QLineEdit *box, const QString &label, const fmt::NumberRule &rule);

bool isNumberBox(const QLineEdit *box);

// Reads a number box: true with *value set (nothing for an empty box that
// may stay empty). Otherwise the box is brought into sight (its tab made
// current), the box's message is shown (an error box through the message
// service, over `parent` or the box's window), the focus goes back to the
// box with its text selected, and false is returned.
bool read(QLineEdit *box, std::optional<double> *value, QWidget *parent = nullptr);
// The same for a box that may not stay empty.
bool read(QLineEdit *box, double *value, QWidget *parent = nullptr);

// Reads `text` typed elsewhere for what `box` holds (a grid cell showing
// the box's figure) by the box's rule and label, a number being required.
// Returns an empty text with *value set, or the message saying what is
// wrong; nothing is shown.
QString check(const QLineEdit *box, const QString &text, double *value);

} // namespace mz::numberbox
