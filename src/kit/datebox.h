#pragma once

#include <QDate>
#include <QLineEdit>

class QAction;
class QCalendarWidget;
class QFrame;

namespace mz {

// A text box holding a date as "yyyy-MM-dd", with a calendar button at
// its end. Choosing a date in the calendar (click, or Enter on the day
// moved to with the arrows) writes its text into the box; Esc closes the
// calendar and leaves the text. Alt+Down or F4 in the box opens it too.
// The text is the box's own: it may be empty or typed, and screens compare
// it as text; date() reads it.
class DateBox : public QLineEdit {
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);
    ~DateBox() override;

    // The date in the box; invalid when it holds no date.
    QDate date() const;
    void setDate(const QDate &date);
    // Empty, or a date: what a screen checks before it uses the box.
    bool isEmptyOrDate() const;

    // Where the calendar opens when the box holds no date (a screen's
    // "picker set to 30 days ago"); today by default.
    QDate pickerDate() const;
    void setPickerDate(const QDate &date);

    // The calendar button (named by the screen, e.g. "sfd").
    QAction *pickerAction() const { return m_pick; }

    void showCalendar();
    void hideCalendar();
    QCalendarWidget *calendar() const { return m_calendar; } // while shown, or nullptr

signals:
    void datePicked(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void pick(const QDate &date);

    QAction *m_pick;
    QDate m_pickerDate;
    QFrame *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};

} // namespace mz
