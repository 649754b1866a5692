#pragma once

#include <QString>

#include <functional>

class QDialog;
class QWidget;

// The screens the main window opens, by their object names ("sprkform",
// "ywdForm" ...). Each subsystem adds its screens at start-up; a screen is
// made on first use and then kept, so its boxes keep their contents
// between openings.
namespace mz::screens {

using Factory = std::function<QDialog *(QWidget *parent)>;

void add(const QString &name, Factory make);
bool has(const QString &name);

// The one instance of the screen, made now if need be (owned by `parent`);
// nullptr when no subsystem provides the screen yet.
QDialog *instance(const QString &name, QWidget *parent);

// Shows the screen modally; a screen not provided yet shows a short notice.
void open(const QString &name, QWidget *parent);

inline const QString kNotAvailable = QStringLiteral("该功能尚未提供。");

// Forgets every screen (instances included); for tests.
void clear();

} // namespace mz::screens
