#pragma once

#include <QDialog>
#include <QWidget>

class QLineEdit;
class QTimer;

namespace mz {

// A line of text that runs across the screen, right to left.
class Marquee : public QWidget {
    Q_OBJECT
public:
    explicit Marquee(const QString &text, QWidget *parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_text;
    QTimer *m_timer = nullptr;
    int m_offset = 0;
};

// The lock screen: covers the whole screen until the logged-in operator's
// password is typed. Neither Esc nor the window system's close command
// gets past it; Esc runs the same check as F2.
class Trlog_Form : public QDialog {
    Q_OBJECT
public:
    explicit Trlog_Form(QWidget *parent = nullptr);

    void unlock();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_password = nullptr;
    bool m_unlocking = false;
};

} // namespace mz
