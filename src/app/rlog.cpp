/*
 * Shows the lock screen: a full-screen, frameless, stay-on-top dialog with a scrolling banner, a
 * painted padlock, the program title and a password panel for the logged-in operator. Esc and F2
 * both run unlock(), which checks the text against the current session's password. closeEvent
 * refuses every close except the one made while unlock() is accepting, so only a matching password
 * dismisses the dialog. Each time the dialog is shown, the operator line is refreshed and the
 * password box is emptied.
 */
#include "app/rlog.h"

#include "session/session.h"
#include "app/startup.h"
#include "kit/form.h"
#include "kit/keys.h"
#include "kit/messages.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

namespace mz {

Marquee::Marquee(const QString &text, QWidget *parent)
    : QWidget(parent), m_text(text), m_timer(new QTimer(this))
{
    // Every 30 ms the offset grows by 2 pixels and the widget repaints, which moves the text about
    // 67 pixels a second. The timer runs only while the widget is visible.
    m_timer->setInterval(30);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_offset += 2;
        update();
    });
    // The banner text is 8 points larger than the inherited font and bold; sizeHint takes its
    // height from these font metrics.
    QFont f = font();
    f.setPointSize(f.pointSize() + 8);
    f.setBold(true);
    setFont(f);
}

QSize Marquee::sizeHint() const { return {600, fontMetrics().height() * 2}; }

void Marquee::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Resetting the offset makes every showing start from the same mid-screen position.
    m_offset = 0;
    m_timer->start();
}

void Marquee::hideEvent(QHideEvent *event)
{
    m_timer->stop();
    QWidget::hideEvent(event);
}

void Marquee::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(QColor(0xff, 0xe0, 0x8a));
    const int textWidth = fontMetrics().horizontalAdvance(m_text);
    // One pass is the widget width plus the text width, after which the modulo wraps the position.
    // With width 600 and text width 200, span is 800: at offset 0 the term is 400 and x is 200; at
    // term 0 x is 600, just off the right edge; at term 799 x is -199, almost gone on the left.
    const int span = width() + textWidth;
    // Starts in the middle, so the text is readable at once.
    const int x = width() - (m_offset + (width() + textWidth) / 2) % span;
    p.drawText(QRect(x, 0, textWidth + 4, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

namespace {

// A padlock, drawn so the program needs no image files.
class Padlock : public QWidget {
public:
    // Every coordinate below is a fraction of the width, so the fixed 110-pixel square sets the
    // size of the whole drawing.
    Padlock() { setFixedSize(110, 110); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = width();
        p.setPen(QPen(QColor(255, 255, 255, 210), s / 11));
        p.setBrush(Qt::NoBrush);
        // Qt angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
        // shackle; the two lines below extend its legs down into the body.
        p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5), 0, 180 * 16);
        p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.45));
        p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.45));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 225));
        p.drawRoundedRect(QRectF(s * 0.16, s * 0.42, s * 0.68, s * 0.52), s / 14, s / 14);
        // The keyhole is a circle with a slot below it, filled in the dark blue over the white
        // body.
        p.setBrush(QColor(0x24, 0x4f, 0x82));
        p.drawEllipse(QPointF(s * 0.5, s * 0.62), s * 0.07, s * 0.07);
        p.drawRect(QRectF(s * 0.475, s * 0.62, s * 0.05, s * 0.18));
    }
};

} // namespace

Trlog_Form::Trlog_Form(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("rlog_Form"));
    setWindowTitle(QStringLiteral("系统锁定"));
    // Full-screen state together with the stay-on-top flag keeps the main window covered while
    // locked.
    setWindowState(Qt::WindowFullScreen);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 48, 0, 48);
    auto *banner = new Marquee(QStringLiteral("系统已锁定，请输入密码解锁！"));
    banner->setObjectName(QStringLiteral("RzMarqueeStatus1"));
    outer->addWidget(banner);
    outer->addStretch(2);
    outer->addWidget(new Padlock, 0, Qt::AlignHCenter);
    auto *title = new QLabel(kMainWindowTitle.trimmed());
    title->setObjectName(QStringLiteral("title"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("color: white;"));
    QFont tf = title->font();
    tf.setPointSize(tf.pointSize() + 6);
    title->setFont(tf);
    outer->addWidget(title);
    outer->addSpacing(24);
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("panel"));
    panel->setStyleSheet(QStringLiteral("#panel { background: rgba(255,255,255,235); border-radius: 10px; }"));
    panel->setFixedWidth(420);
    auto *inside = new QVBoxLayout(panel);
    inside->setContentsMargins(28, 22, 28, 22);
    inside->setSpacing(14);
    // This text is set again in showEvent, because a different operator may be logged in by the
    // time the lock appears.
    auto *who = new QLabel(QStringLiteral("当前操作员：%1  %2")
                               .arg(Session::current().operatorId().trimmed(), Session::current().operatorName()));
    who->setObjectName(QStringLiteral("who"));
    inside->addWidget(who);
    auto *row = new QHBoxLayout;
    m_password = form::labelled(row, QStringLiteral("redit"), QStringLiteral("密码："), new QLineEdit, 1);
    m_password->setEchoMode(QLineEdit::Password);
    inside->addLayout(row);
    // Esc is bound to the same check as the F2 button, so it cannot be used to dismiss the screen.
    addCommand(this, QStringLiteral("解锁"), QKeySequence(Qt::Key_Escape), [this] { unlock(); });
    inside->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"),
                                        QKeySequence(Qt::Key_F2), [this] { unlock(); }}},
                                      Qt::AlignRight));
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch(3);
}

void Trlog_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The operator shown is whoever is logged in now.
    if (auto *who = findChild<QLabel *>(QStringLiteral("who")))
        who->setText(QStringLiteral("当前操作员：%1  %2")
                         .arg(Session::current().operatorId().trimmed(), Session::current().operatorName()));
    m_password->clear();
    m_password->setFocus();
    // Activating the window makes sure typed keys reach the password box and not a window
    // underneath.
    activateWindow();
}

void Trlog_Form::unlock()
{
    if (Session::current().passwordMatches(m_password->text())) {
        m_password->clear();
        // The flag is raised only while accept() runs, so closeEvent lets a close through on this
        // path alone. The password is cleared first so it does not stay in the box.
        m_unlocking = true;
        accept();
        m_unlocking = false;
        return;
    }
    msg::warning(QStringLiteral("密码不正确，请重新输入!"), this);
    m_password->setFocus();
    // Selecting the wrong text lets the next attempt overwrite it without deleting it first.
    m_password->selectAll();
}

// Esc comes here in a dialog; it checks the password like F2.
void Trlog_Form::reject() { unlock(); }

void Trlog_Form::closeEvent(QCloseEvent *event)
{
    // Any close not made from unlock(), such as the window system's close command, is ignored and
    // the screen stays up.
    if (!m_unlocking)
        event->ignore();
}

void Trlog_Form::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A vertical gradient from top to bottom of the dialog forms the background that the white
    // title and padlock are drawn on.
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(0x1d, 0x3b, 0x5e));
    sky.setColorAt(1, QColor(0x2f, 0x6f, 0xb5));
    p.fillRect(rect(), sky);
}

} // namespace mz
