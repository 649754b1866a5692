/*
 * Implements the layout helpers declared in form.h. Each helper builds or adjusts one widget or
 * layout and returns it, so calls nest inside a screen's layout code. Buttons go through the
 * screen's commands, and hint labels get numbered names.
 */
#include "kit/form.h"

#include "data/schema.h"
#include "kit/keys.h"
#include "kit/lengthnote.h"

#include <QAction>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>

namespace mz::form {

namespace detail {

QLabel *label(const QString &text, const QString &boxName, QWidget *box)
{
    auto *label = new QLabel(text);
    // The label's name is the box's name plus "Label", the naming the labelled templates promise.
    label->setObjectName(boxName + QStringLiteral("Label"));
    label->setBuddy(box);
    return label;
}

} // namespace detail

QLineEdit *limitTo(QLineEdit *box, const QString &table, const QString &column)
{
    const int width = schema::columnWidth(table, column);
    // A width of 0 or less leaves the box without a length limit and without the full-box note.
    if (width > 0) {
        box->setMaxLength(width);
        noteWhenFull(box);
    }
    return box;
}

QLineEdit *showOnly(QLineEdit *box)
{
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette p = box->palette();
    // Painting the base with the window colour makes the box blend into its background.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    box->setPalette(p);
    return box;
}

QHBoxLayout *buttonRow(QWidget *screen, const QList<Button> &buttons, Qt::Alignment align)
{
    auto *row = new QHBoxLayout;
    // Its own spacing: a row inside a layout without spacing would
    // otherwise set its buttons edge to edge.
    row->setSpacing(8);
    // Right alignment puts the stretch first and pushes the buttons to the right; otherwise the
    // stretch follows them.
    if (align & Qt::AlignRight)
        row->addStretch();
    for (const Button &spec : buttons) {
        // The command is registered on the screen before its button exists, so its key works even
        // while the button is hidden.
        QAction *command = addCommand(screen, spec.caption, spec.key);
        // A button without run only gets its key; the screen can connect to its command later.
        if (spec.run)
            QObject::connect(command, &QAction::triggered, screen, spec.run);
        QPushButton *button = commandButton(command, spec.objectName);
        button->setVisible(spec.visible);
        row->addWidget(button);
    }
    if (!(align & Qt::AlignRight))
        row->addStretch();
    return row;
}

QStatusBar *hintBar(const QStringList &texts, QStatusBar *bar)
{
    if (!bar)
        bar = new QStatusBar;
    bar->setSizeGripEnabled(false);
    bar->setContentsMargins(10, 0, 10, 0);
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto *label = new QLabel(texts[i]);
        label->setObjectName(QStringLiteral("hint%1").arg(i));
        // Only the last label gets stretch 1, e.g. three texts get stretches 0, 0, 1, so the last
        // takes the spare room.
        bar->addWidget(label, i + 1 == texts.size() ? 1 : 0);
    }
    return bar;
}

} // namespace mz::form
