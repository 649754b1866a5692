/*
 * A dialog for changing an operator's password. Each time it is shown, reload() fetches the
 * operator list and refills the picker. A user's choice in the picker goes through pick(), which
 * shows that operator's 工号 and name. m_currentRowId is the state shared by reload(), pick() and
 * current(), and it keeps the choice across reloads. confirm() checks the boxes and hands the old
 * and new passwords to operators::changePassword(), which decides whether the old one is right.
 */
#include "admin/epass.h"

#include "session/session.h"
#include "data/error.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace mz {

namespace {

QLineEdit *passwordBox(QLineEdit *box)
{
    box->setEchoMode(QLineEdit::Password);
    return box;
}

} // namespace

TePassForm::TePassForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ePassForm"));
    setWindowTitle(QStringLiteral("修改用户密码"));

    auto *column = new QVBoxLayout(this);
    auto *boxes = new QFormLayout;
    column->addLayout(boxes);
    m_picker = form::labelled(boxes, QStringLiteral("DBLookupComboBox1"), QStringLiteral("选择用户："), new QComboBox);
    m_id = form::labelled(boxes, QStringLiteral("ghedit"), QStringLiteral("工号："));
    form::showOnly(m_id);
    m_name = form::labelled(boxes, QStringLiteral("DBEdit5"), QStringLiteral("姓名："));
    form::showOnly(m_name);
    m_old = passwordBox(form::labelled(boxes, QStringLiteral("jmm"), QStringLiteral("旧密码：")));
    m_new = passwordBox(form::labelled(boxes, QStringLiteral("xmm"), QStringLiteral("新密码：")));
    m_confirm = passwordBox(form::labelled(boxes, QStringLiteral("qrmm"), QStringLiteral("确认密码：")));
    column->addStretch();
    column->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"), Qt::Key_F2, [this] { confirm(); }},
                                       {QStringLiteral("BitBtn2"), QStringLiteral("关闭 Esc"), Qt::Key_Escape, [this] { reject(); }}},
                                      Qt::AlignRight));

    // activated is emitted only when the user chooses an item, not on setCurrentIndex(), so
    // reload() fills the 工号 and name boxes itself.
    connect(m_picker, &QComboBox::activated, this, [this](int index) { pick(index); });
    resize(400, 280);
}

void TePassForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    reload();
}

// The list as it is now (operators come and go on the add screen); the
// operator picked last stays picked, the logged-in one the first time.
void TePassForm::reload()
{
    try {
        m_operators = operators::list();
    } catch (const Error &e) {
        m_operators.clear();
        msg::error(e.message(), this);
    }
    // m_currentRowId is 0 on the first show, and after a reload that no longer found the
    // remembered operator; in both cases the logged-in operator is preselected.
    if (m_currentRowId == 0)
        m_currentRowId = Session::current().operatorRowId();
    int index = -1;
    {
        // The blocker keeps clear() and addItem() from sending index-change signals while the list
        // is rebuilt.
        const QSignalBlocker quiet(m_picker);
        m_picker->clear();
        for (qsizetype i = 0; i < m_operators.size(); ++i) {
            m_picker->addItem(m_operators[i].id, m_operators[i].rowId);
            if (m_operators[i].rowId == m_currentRowId)
                index = int(i);
        }
        m_picker->setCurrentIndex(index);
    }
    const operators::Operator *o = index < 0 ? nullptr : &m_operators[index];
    // If the remembered operator was deleted, index stays -1 and the row id drops to 0, so the
    // next reload falls back to the logged-in operator.
    m_currentRowId = o ? o->rowId : 0;
    m_id->setText(o ? o->id : QString());
    m_name->setText(o ? o->name : QString());
    (o ? m_old : static_cast<QWidget *>(m_picker))->setFocus();
}

void TePassForm::pick(int index)
{
    // index can be -1 when nothing is chosen, so it is range-checked before indexing m_operators.
    const operators::Operator *o = index >= 0 && index < m_operators.size() ? &m_operators[index] : nullptr;
    m_currentRowId = o ? o->rowId : 0;
    m_id->setText(o ? o->id : QString());
    m_name->setText(o ? o->name : QString());
    clearPasswords();
    m_old->setFocus();
}

void TePassForm::clearPasswords()
{
    m_old->clear();
    m_new->clear();
    m_confirm->clear();
}

const operators::Operator *TePassForm::current() const
{
    for (const operators::Operator &o : m_operators) {
        if (o.rowId == m_currentRowId)
            return &o;
    }
    return nullptr;
}

void TePassForm::confirm()
{
    const QString &prompt = msg::kPromptCaption;
    bool missing = false;
    const struct {
        const QLineEdit *box;
        QString notice;
    } required[] = {
        {m_id, QStringLiteral("请选择输入工号!")},
        {m_old, QStringLiteral("请输入旧密码!")},
        {m_new, QStringLiteral("请输入新密码!")},
        {m_confirm, QStringLiteral("请输入确认密码!")},
    };
    // Every empty box gets its own notice, not just the first, and only then does the method
    // return.
    for (const auto &r : required) {
        if (r.box->text().isEmpty()) {
            msg::info(r.notice, this, prompt);
            missing = true;
        }
    }
    const operators::Operator *o = current();
    // o is null when no operator is picked, which is also when m_id is empty.
    if (missing || !o)
        return;
    // Only the comparison ignores leading and trailing blanks, so "abc " and "abc" count as equal
    // here.
    if (m_new->text().trimmed() != m_confirm->text().trimmed()) {
        msg::warning(QStringLiteral("新密码和确认密码输入不一致，请重新输入!"), this, prompt);
        m_new->setFocus();
        return;
    }
    if (m_new->text().trimmed().isEmpty()) {
        // Blanks never count in a password: all blanks would be no password.
        msg::warning(QStringLiteral("请输入新密码!"), this, prompt);
        m_new->setFocus();
        return;
    }
    // A database failure is shown as an error. Any other Error, such as a wrong old password, is a
    // warning, and focus returns to the old password box.
    try {
        operators::changePassword(o->rowId, m_old->text(), m_new->text());
    } catch (const DbError &e) {
        msg::error(e.message(), this);
        return;
    } catch (const Error &e) {
        msg::warning(e.message(), this, prompt);
        m_old->setFocus();
        return;
    }
    msg::info(QStringLiteral("密码已修改！"), this, prompt);
    // The boxes are emptied after success so the passwords do not stay on screen.
    clearPasswords();
    m_old->setFocus();
}

} // namespace mz
