/*
 * Turns a plain line edit into a number box by hanging a hidden Spec child object under it,
 * holding the box's label and NumberRule. Every later read looks that child up again by its object
 * name. read() and check() both pass the text through fmt::readNumber with that rule. An edit that
 * was never made a number box falls back to NumberRule::any() and its object name. read() also
 * shows a refusal and returns the user to the box, while check() only returns the message.
 */
#include "kit/numberbox.h"

#include "kit/messages.h"

#include <QLineEdit>
#include <QTabWidget>

namespace mz::numberbox {

namespace {

// What a number box takes, kept with the box.
class Spec final : public QObject {
public:
    // Parented to the box, so the rule lives and dies with the box and needs no separate
    // bookkeeping.
    Spec(QLineEdit *box, QString boxLabel, fmt::NumberRule boxRule)
        : QObject(box), label(std::move(boxLabel)), rule(std::move(boxRule))
    {
        setObjectName(QStringLiteral("mzNumberRule"));
    }
    QString label;
    fmt::NumberRule rule;
};

Spec *specOf(const QLineEdit *box)
{
    return box ? box->findChild<Spec *>(QStringLiteral("mzNumberRule"), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

QLineEdit *make(QLineEdit *box, const QString &label, const fmt::NumberRule &rule)
{
    // Calling make() again on the same box updates the existing Spec instead of adding a second
    // child under the same object name.
    if (Spec *spec = specOf(box)) {
        spec->label = label;
        spec->rule = rule;
    } else {
        new Spec(box, label, rule);
    }
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return box;
}

bool isNumberBox(const QLineEdit *box) { return specOf(box) != nullptr; }

namespace {

// Brings a box into sight: the tab it is on becomes the current one.
void reveal(QWidget *box)
{
    // Walks up from the box to its window. A page of a QTabWidget sits in the tab widget's
    // internal stack, so the tab widget is the page's grandparent. Each such page on the way is
    // made current, so tabs nested inside tabs are all turned to the box.
    for (QWidget *w = box; w && !w->isWindow(); w = w->parentWidget()) {
        QWidget *stack = w->parentWidget();
        if (auto *tabs = qobject_cast<QTabWidget *>(stack ? stack->parentWidget() : nullptr);
            tabs && tabs->indexOf(w) >= 0)
            tabs->setCurrentWidget(w);
    }
}

bool readWith(QLineEdit *box, bool required, std::optional<double> *value, QWidget *parent)
{
    const Spec *spec = specOf(box);
    fmt::NumberRule rule = spec ? spec->rule : fmt::NumberRule::any();
    // The caller can only tighten the rule: a box whose own rule requires a number stays required
    // even when read through the optional overload.
    rule.required = rule.required || required;
    const QString problem = fmt::readNumber(box->text(), rule, spec ? spec->label : box->objectName(), value);
    if (problem.isEmpty())
        return true;
    reveal(box);
    msg::error(problem, parent ? parent : box->window());
    box->setFocus();
    box->selectAll();
    return false;
}

} // namespace

bool read(QLineEdit *box, std::optional<double> *value, QWidget *parent)
{
    return readWith(box, false, value, parent);
}

bool read(QLineEdit *box, double *value, QWidget *parent)
{
    std::optional<double> read;
    if (!readWith(box, true, &read, parent))
        return false;
    *value = read.value_or(0.0);
    return true;
}

QString check(const QLineEdit *box, const QString &text, double *value)
{
    const Spec *spec = specOf(box);
    fmt::NumberRule rule = spec ? spec->rule : fmt::NumberRule::any();
    rule.required = true;
    std::optional<double> read;
    const QString problem = fmt::readNumber(text, rule, spec ? spec->label : box->objectName(), &read);
    if (problem.isEmpty())
        *value = read.value_or(0.0);
    return problem;
}

} // namespace mz::numberbox
