#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;

namespace mz {

// Lock-time settings: the idle time after which the screen locks, for the
// logged-in operator or for every operator. It takes effect at the next login.
class Tstm_form : public QDialog {
    Q_OBJECT
public:
    explicit Tstm_form(QWidget *parent = nullptr);

    void save();

private:
    QButtonGroup *m_times = nullptr;
    QCheckBox *m_everyone = nullptr;
};

} // namespace mz
