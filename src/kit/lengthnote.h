#pragma once

class QLabel;
class QLineEdit;

namespace mz {

// A box limited to the width of its column (setMaxLength) says when it is
// full: while it holds as many characters as it takes and has the focus, a
// short note "最多 N 个字" shows beside it, or under its right end where the
// window has no room beside it. A character typed beyond is then not
// dropped without a word. form::limitTo does this for every limited box.
void noteWhenFull(QLineEdit *box);

// The note of a box; nullptr until the box first filled up.
QLabel *lengthNote(const QLineEdit *box);

} // namespace mz
