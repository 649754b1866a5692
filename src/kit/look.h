#pragma once

class QApplication;

namespace mz {

// The program's look: Fusion style, the CJK font, a calm palette.
void applyLook(QApplication &app);

} // namespace mz
