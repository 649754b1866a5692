#pragma once

#include <QDialog>

namespace mz {

// The version screen: program name, version, a picture and a notice.
// F2, its button and Esc close it; nothing is read or written.
class TverForm : public QDialog {
    Q_OBJECT

public:
    explicit TverForm(QWidget *parent = nullptr);
};

} // namespace mz
