#pragma once

#include "masterdata/jcmd.h"

namespace mz::masterdata {

// The six master-data screens; each binds the base screen to its table.
class TSplbForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TSplbForm(QWidget *parent = nullptr);
};

class TSpdwForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TSpdwForm(QWidget *parent = nullptr);
};

class TCkzlForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TCkzlForm(QWidget *parent = nullptr);
};

class TKhzlForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TKhzlForm(QWidget *parent = nullptr);
};

class TGyszlForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TGyszlForm(QWidget *parent = nullptr);
};

class TygzlForm : public TJcMdForm {
    Q_OBJECT
public:
    explicit TygzlForm(QWidget *parent = nullptr);
};

// Makes the master-data screen of that object name ("KhzlForm" ...), the
// materials screen included; nullptr for a name this subsystem lacks.
QDialog *makeScreen(const QString &objectName, QWidget *parent);

} // namespace mz::masterdata
