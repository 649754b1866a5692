#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace mz::help {

inline constexpr const char *kFileName = "help.html";

// The help document beside the program.
QString documentPath();

// Asks the desktop to show the help document in its default viewer and
// returns at once. When nothing can show it, nothing is said.
void open();

// Replaces the desktop's viewer (tests); an empty function restores it.
using Viewer = std::function<bool(const QUrl &)>;
void setViewer(Viewer viewer);

} // namespace mz::help
