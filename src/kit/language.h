#pragma once

class QCoreApplication;

namespace mz {

// Qt's own texts in Chinese: the buttons of message boxes, file dialogs,
// the context menus of boxes. Returns false when the translations are not
// installed (Qt's English texts stay then).
bool installChineseTranslations(QCoreApplication &app);

} // namespace mz
