/*
 * Keeps a process-wide registry from each screen name to its factory and the dialog that factory
 * last made. instance() calls the factory only when no live dialog is held. The QPointer turns
 * null once that dialog is destroyed, so the next request makes it again.
 */
#include "kit/screens.h"

#include "kit/messages.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace mz::screens {

namespace {

struct Entry {
    Factory make;
    QPointer<QDialog> made;
};

QHash<QString, Entry> &registry()
{
    static QHash<QString, Entry> r;
    return r;
}

} // namespace

// Adding a name again replaces its factory and forgets, without deleting, any dialog already made
// for it.
void add(const QString &name, Factory make) { registry().insert(name, Entry{std::move(make), {}}); }

bool has(const QString &name) { return registry().contains(name); }

QDialog *instance(const QString &name, QWidget *parent)
{
    auto it = registry().find(name);
    if (it == registry().end())
        return nullptr;
    if (!it->made) {
        it->made = it->make(parent);
        if (it->made && it->made->objectName().isEmpty())
            it->made->setObjectName(name);
    }
    return it->made;
}

void open(const QString &name, QWidget *parent)
{
    QDialog *screen = instance(name, parent);
    if (!screen) {
        msg::info(kNotAvailable, parent);
        return;
    }
    screen->exec();
}

void clear() { registry().clear(); }

} // namespace mz::screens
