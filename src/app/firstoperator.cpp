/*
 * Dialog for creating the first operator. It checks that ID, name and password are filled in and
 * that the two passwords match. It then calls login::createFirstOperator and accepts only when
 * that succeeds. F2 saves and Esc rejects.
 */
#include "app/firstoperator.h"

#include "app/logincheck.h"
#include "data/error.h"
#include "kit/form.h"
#include "kit/messages.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mz {

TFirstOperatorForm::TFirstOperatorForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FirstOperatorForm"));
    setWindowTitle(QStringLiteral("建立第一个操作员"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    auto *intro = new QLabel(QStringLiteral(
        "欢迎使用！这是本系统第一次启动，还没有任何操作员。\n"
        "请先建立第一个操作员：他拥有全部权限，登录后可在“系统设置”中增加其他操作员。"));
    intro->setObjectName(QStringLiteral("intro"));
    intro->setWordWrap(true);
    outer->addWidget(intro);

    auto *boxes = new QFormLayout;
    boxes->setHorizontalSpacing(10);
    boxes->setVerticalSpacing(10);
    m_id = form::labelled(boxes, QStringLiteral("gh"), QStringLiteral("工号："));
    m_name = form::labelled(boxes, QStringLiteral("xm"), QStringLiteral("姓名："));
    m_password = form::labelled(boxes, QStringLiteral("mm1"), QStringLiteral("密码："));
    m_confirm = form::labelled(boxes, QStringLiteral("mm2"), QStringLiteral("确认密码："));
    m_password->setEchoMode(QLineEdit::Password);
    m_confirm->setEchoMode(QLineEdit::Password);
    outer->addLayout(boxes);

    outer->addLayout(form::buttonRow(this,
                                     {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"),
                                       QKeySequence(Qt::Key_F2), [this] { save(); }},
                                      {QStringLiteral("BitBtn2"), QStringLiteral("退出 Esc"),
                                       QKeySequence(Qt::Key_Escape), [this] { reject(); }}},
                                     Qt::AlignRight));
    setMinimumWidth(460);
}

void TFirstOperatorForm::save()
{
    struct Required {
        QLineEdit *box;
        QString message;
    };
    const Required required[] = {{m_id, QStringLiteral("请输入工号!")},
                                 {m_name, QStringLiteral("请输入姓名!")},
                                 {m_password, QStringLiteral("请输入密码!")}};
    // The first empty box, checked in the order ID, name, password, gets the message and the
    // focus. Text made only of blanks counts as empty.
    for (const Required &r : required) {
        if (r.box->text().trimmed().isEmpty()) {
            msg::warning(r.message, this);
            r.box->setFocus();
            return;
        }
    }
    // On a mismatch the confirmation box is cleared and the password is selected, so both are
    // typed again.
    if (m_password->text().trimmed() != m_confirm->text().trimmed()) {
        msg::warning(QStringLiteral("输入密码不一致,请重新输入!"), this);
        m_confirm->clear();
        m_password->setFocus();
        m_password->selectAll();
        return;
    }
    try {
        // The texts are passed as typed. On an Error the message is shown and the dialog stays
        // open for another try.
        login::createFirstOperator(m_id->text(), m_name->text(), m_password->text());
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    // The confirmation shows the trimmed ID. The dialog is accepted only after the operator was
    // created.
    msg::info(QStringLiteral("操作员已建立，请用工号 %1 和刚才的密码登录。").arg(m_id->text().trimmed()), this);
    accept();
}

} // namespace mz
