#pragma once

#include <QDataStream>

// What the .xls reading process (mozhou-xls) and the program say to each
// other. The process is started as `mozhou-xls FILE [SHEET]` and writes
// on its standard output, through QDataStream: the workbook's sheet names
// (QStringList); then, when a sheet was named, the index of the first
// sheet of that name ignoring letter case (qint32, -1 when there is none)
// and each non-empty cell of it as row (qint32, from 1), column (qint32,
// from 0) and value (kNumber and a double, or kText and a QString), ended
// by a row of 0.
namespace mz::sheets::xls {

inline constexpr QDataStream::Version kStreamVersion = QDataStream::Qt_6_0;
inline constexpr quint8 kNumber = 1;
inline constexpr quint8 kText = 2;

// Exit codes of the process besides 0.
inline constexpr int kUsage = 1;
inline constexpr int kDamaged = 2;
inline constexpr int kPassword = 3;
inline constexpr int kTooLarge = 4;

// A sheet with more cells than this is refused rather than read into
// memory; far beyond any list a shop keeps.
inline constexpr quint64 kMaxCells = 20'000'000;

} // namespace mz::sheets::xls
