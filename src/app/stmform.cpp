/*
 * A dialog that lists the lock-time choices from lock::choices() as radio buttons and saves the
 * picked one through lock::saveLockTime, either for the session's current operator or, with the
 * box ticked, for every operator. Each button's id is its index in that list, which is how save()
 * finds the seconds again. A failed or empty save shows its message and leaves the dialog open, so
 * the user can try again.
 */
#include "app/stmform.h"

#include "app/locktime.h"
#include "session/session.h"
#include "data/error.h"
#include "kit/form.h"
#include "kit/messages.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace mz {

Tstm_form::Tstm_form(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("stm_form"));
    setWindowTitle(QStringLiteral("锁定时间设置"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 8);
    body->setSpacing(12);

    auto *group = new QGroupBox(QStringLiteral("自动锁定时间"));
    group->setObjectName(QStringLiteral("tmgp"));
    auto *grid = new QGridLayout(group);
    grid->setHorizontalSpacing(24);
    m_times = new QButtonGroup(this);
    const QList<lock::Choice> &choices = lock::choices();
    for (qsizetype i = 0; i < choices.size(); ++i) {
        auto *item = new QRadioButton(choices[i].caption);
        item->setObjectName(QStringLiteral("tmgp%1").arg(i));
        // The id is the choice's index, read back by checkedId() in save(). With three to a row,
        // choice 4 sits at row 1, column 1.
        m_times->addButton(item, int(i));
        grid->addWidget(item, int(i / 3), int(i % 3));
    }
    // The first choice starts selected, so save() normally has a checked button.
    m_times->button(0)->setChecked(true);
    body->addWidget(group);

    m_everyone = form::add(body, QStringLiteral("sztime"), new QCheckBox(QStringLiteral("设置全部员工")));
    body->addLayout(form::buttonRow(this,
                                    {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"),
                                      QKeySequence(Qt::Key_F2), [this] { save(); }},
                                     {QStringLiteral("BitBtn2"), QStringLiteral("关闭 Esc"),
                                      QKeySequence(Qt::Key_Escape), [this] { reject(); }}},
                                    Qt::AlignRight));
    outer->addLayout(body);

    outer->addWidget(form::hintBar(
        {QStringLiteral("提示："), QStringLiteral("不选设置全部员工，则设置当前登录员工的锁定系统时间。")}));
    setMinimumWidth(460);
}

void Tstm_form::save()
{
    const int chosen = m_times->checkedId();
    // checkedId() gives -1 when no button is checked; nothing is saved then.
    if (chosen < 0)
        return;
    try {
        const int changed = lock::saveLockTime(lock::choices().at(chosen).seconds, m_everyone->isChecked(),
                                               Session::current());
        // No row changed counts as not saved: the user is warned and no success message follows.
        if (changed == 0) {
            msg::warning(QStringLiteral("没有找到要设置的员工，锁定时间没有保存。"), this);
            return;
        }
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    msg::info(QStringLiteral("时间已设置!"), this);
}

} // namespace mz
