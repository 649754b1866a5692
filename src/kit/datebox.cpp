/*
 * A line edit for dates with a popup calendar. Typing is limited to digits and separators, and the
 * text is read back through fmt::parseDate. The trailing icon, Alt+Down or F4 open a popup that is
 * built on first use and reused. It starts at the typed date, else at the picker date, else at
 * today. Clicking or activating a day closes the popup, writes the day into the box and emits
 * datePicked.
 */
#include "kit/datebox.h"

#include "data/clock.h"
#include "data/format.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace mz {

namespace {

// A small calendar page, drawn so it needs no icon file.
QIcon calendarIcon(const QPalette &palette)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = palette.color(QPalette::Text);
    const QColor accent = palette.color(QPalette::Highlight);
    p.setPen(QPen(ink, 2));
    p.setBrush(Qt::white);
    // The page outline, with a band in the highlight colour across its top.
    p.drawRoundedRect(QRectF(4, 6, 24, 22), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(QRectF(5, 7, 22, 6));
    p.setBrush(ink);
    // Six day marks, in two rows of three, spaced 6 px across and 5 px down.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(9 + col * 6, 16 + row * 5, 3, 3));
    // The two rings above the page.
    p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11, 3.5), QPointF(11, 8));
    p.drawLine(QPointF(21, 3.5), QPointF(21, 8));
    return QIcon(pixmap);
}

} // namespace

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    // Digits and the separators fmt::parseDate accepts; no more than a date.
    setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,4}([-/.][0-9]{0,2}([-/.][0-9]{0,2})?)?")), this));
    setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    m_pick = addAction(calendarIcon(palette()), QLineEdit::TrailingPosition);
    m_pick->setToolTip(QStringLiteral("选择日期 (Alt+↓)"));
    connect(m_pick, &QAction::triggered, this, &DateBox::showCalendar);
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00"));
    // The extra 48 px leave room for the trailing icon and the margins.
    setMinimumWidth(digits + 48);
}

DateBox::~DateBox() = default;

// Invalid when the text is empty or does not parse.
QDate DateBox::date() const { return fmt::parseDate(text().trimmed()); }

// An invalid date empties the box.
void DateBox::setDate(const QDate &date) { setText(date.isValid() ? fmt::dateText(date) : QString()); }

// True for an empty box or a parseable date; false only for text that does not parse.
bool DateBox::isEmptyOrDate() const { return text().trimmed().isEmpty() || date().isValid(); }

// With no picker date set, the calendar starts at today.
QDate DateBox::pickerDate() const { return m_pickerDate.isValid() ? m_pickerDate : Clock::today(); }

void DateBox::setPickerDate(const QDate &date) { m_pickerDate = date; }

void DateBox::showCalendar()
{
    // Built on first use and reused; Qt::Popup makes it close when the user clicks outside it.
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(objectName() + QStringLiteral("Calendar"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto *layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(1, 1, 1, 1);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        m_calendar->setFirstDayOfWeek(Qt::Monday);
        m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        m_calendar->setGridVisible(true);
        QTextCharFormat today;
        today.setFontWeight(QFont::Bold);
        today.setForeground(palette().color(QPalette::Highlight));
        // Today is marked once, when the popup is built; the mark does not move to a later day.
        m_calendar->setDateTextFormat(Clock::today(), today);
        layout->addWidget(m_calendar);
        connect(m_calendar, &QCalendarWidget::clicked, this, &DateBox::pick);
        connect(m_calendar, &QCalendarWidget::activated, this, &DateBox::pick);
    }
    // A valid typed date wins; otherwise the picker date, then today.
    const QDate shown = date().isValid() ? date() : pickerDate();
    m_calendar->setSelectedDate(shown);
    m_popup->adjustSize();
    // Below the box, or above it when the screen ends first.
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Flips the popup above the box when it would run past the screen's usable bottom. For
        // example, with the bottom at 1040, the box's lower edge at 1000 and a popup 200 high:
        // 1200 > 1040, so the popup's top goes to the box's top minus 200.
        if (at.y() + m_popup->height() > area.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // Kept horizontally within the usable area of the screen.
        at.setX(qBound(area.left(), at.x(), area.right() - m_popup->width()));
    }
    m_popup->move(at);
    m_popup->show();
    // The calendar takes the keyboard, so the arrow keys and Enter work on the days.
    m_calendar->setFocus(Qt::PopupFocusReason);
}

void DateBox::hideCalendar()
{
    if (m_popup)
        m_popup->hide();
}

void DateBox::pick(const QDate &date)
{
    // The popup closes and the text is set before the signal, so listeners already see the new
    // date in the box.
    hideCalendar();
    setDate(date);
    setFocus(Qt::OtherFocusReason);
    emit datePicked(date);
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    // Only Alt+Down, or F4 with no modifier, opens the calendar; every other key goes to
    // QLineEdit.
    if ((event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier)
        || (event->key() == Qt::Key_F4 && event->modifiers() == Qt::NoModifier)) {
        showCalendar();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

} // namespace mz
