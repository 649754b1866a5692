/*
 * Login dialog. A drop-down of operators fills the ID box, and F1 checks the ID and password
 * through login::check. On a match, SessionWriter::begin starts the session and the dialog
 * accepts. Esc rejects it. The operator list is loaded when the dialog is shown, unless it is
 * already open.
 */
#include "app/login.h"

#include "app/logincheck.h"
#include "app/startup.h"
#include "data/error.h"
#include "data/sql.h"
#include "kit/dropdown.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QFont>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>

namespace mz {

TLoginForm::TLoginForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("LoginForm"));
    setWindowTitle(QStringLiteral("登录系统"));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The banner repeats the main window's title, without its surrounding blanks.
    auto *banner = new QLabel(kMainWindowTitle.trimmed());
    banner->setObjectName(QStringLiteral("banner"));
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(64);
    QFont bannerFont = banner->font();
    bannerFont.setPointSize(bannerFont.pointSize() + 5);
    bannerFont.setBold(true);
    banner->setFont(bannerFont);
    banner->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                         "stop:0 #2f6fb5, stop:1 #4f93d2); color: white;"));
    outer->addWidget(banner);

    auto *body = new QGridLayout;
    body->setContentsMargins(28, 20, 28, 12);
    body->setHorizontalSpacing(10);
    body->setVerticalSpacing(12);
    // The drop-down sits on row 0, with an F2 label in column 2 naming the key that opens its
    // list.
    m_sid = form::labelled(body, 0, 0, QStringLiteral("sid"), QStringLiteral("选择用户："), new DropDown);
    m_sid->setToolTip(QStringLiteral("右箭头进行选择"));
    m_sid->setMinimumWidth(220);
    auto *listKey = new QLabel(QStringLiteral("F2"));
    listKey->setObjectName(QStringLiteral("Label4"));
    body->addWidget(listKey, 0, 2);
    m_id = form::labelled(body, 1, 0, QStringLiteral("idedit"), QStringLiteral("用户  ID："));
    m_password = form::labelled(body, 2, 0, QStringLiteral("mm"), QStringLiteral("用户密码："));
    m_password->setEchoMode(QLineEdit::Password);
    outer->addLayout(body);

    auto *buttons = form::buttonRow(this,
                                    {{QStringLiteral("BitBtn1"), QStringLiteral("F1 登录"),
                                      QKeySequence(Qt::Key_F1), [this] { logIn(); }},
                                     {QStringLiteral("BitBtn2"), QStringLiteral("ESC 退出"),
                                      QKeySequence(Qt::Key_Escape), [this] { reject(); }}},
                                    Qt::AlignRight);
    auto *version = new QLabel(QStringLiteral("V 090916"));
    version->setObjectName(QStringLiteral("Label3"));
    version->setStyleSheet(QStringLiteral("color: #6b7785;"));
    // The version label is inserted at the start of the button row, so it sits at the left, before
    // the buttons.
    buttons->insertWidget(0, version);
    buttons->setContentsMargins(28, 0, 28, 12);
    outer->addLayout(buttons);

    // The list shows the operators' names. F2 anywhere in the dialog opens it.
    m_sid->setListFields({QStringLiteral("姓名")});
    m_sid->bindKey(this, QKeySequence(Qt::Key_F2));

    // The list gives the ID; the password is each operator's own.
    outer->addWidget(form::hintBar({QStringLiteral("提示："), QStringLiteral("用户ID请选择，再输入您的密码。")}));

    // picked puts the chosen value into the ID box and moves the focus to the password.
    connect(m_sid, &DropDown::picked, this, &TLoginForm::picked);
    setMinimumWidth(440);
}

void TLoginForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The query runs only while the list is not open, so showing the dialog again keeps the loaded
    // list.
    if (!m_sid->isOpen())
        loadOperators();
    // The focus starts on the ID box, so an ID can be typed without using the list.
    m_id->setFocus();
}

void TLoginForm::loadOperators()
{
    try {
        // Only what the list shows: the password hashes stay in the table.
        m_sid->open(QStringLiteral("工号"),
                    [](Sql &q) { q.add(QStringLiteral("select 工号, 姓名 from usertable order by 工号")); });
    } catch (const DbError &e) {
        // If the list cannot be loaded, only a message appears; the ID can still be typed by hand.
        msg::error(e.message(), this);
    }
}

void TLoginForm::picked(const QString &id)
{
    m_id->setText(id);
    m_password->setFocus();
}

void TLoginForm::dropDownList() { m_sid->dropDown(); }

void TLoginForm::logIn()
{
    // An empty ID is refused before any query is run. An empty password is still passed on to the
    // check.
    if (m_id->text().trimmed().isEmpty()) {
        msg::warning(QStringLiteral("请输入用户ID..."), this, msg::kPromptCaption);
        m_id->setFocus();
        return;
    }
    try {
        // An unknown ID and a wrong password get the same message. The password is selected so it
        // can be retyped at once.
        const std::optional<SessionData> found = login::check(m_id->text(), m_password->text());
        if (!found) {
            msg::warning(QStringLiteral("用户ID或用户密码不对,请检查..."), this, msg::kPromptCaption);
            m_password->setFocus();
            m_password->selectAll();
            return;
        }
        // Starting the session is inside the try, so an Error from it also keeps the dialog from
        // accepting.
        SessionWriter::begin(*found);
    } catch (const Error &e) {
        msg::error(e.message(), this);
        return;
    }
    accept();
}

} // namespace mz
