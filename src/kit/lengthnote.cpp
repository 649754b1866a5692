/*
 * Attaches to a limited line edit one helper object that watches the box's focus, visibility,
 * geometry and text, and shows or hides a small label in the box's window when the box is full.
 * The helper is found again by its object name as a direct child of the box, so noteWhenFull adds
 * at most one and lengthNote reads its label. The label is parented to the window rather than the
 * box so that it can sit outside the box's area.
 */
#include "kit/lengthnote.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>

namespace mz {

namespace {

const char *const kNoteName = "mzLengthNote";

class LengthNote final : public QObject {
public:
    // Parented to the box, so it goes with the box; every text change and each watched event
    // recomputes the note.
    explicit LengthNote(QLineEdit *box)
        : QObject(box), m_box(box)
    {
        setObjectName(QString::fromLatin1(kNoteName));
        box->installEventFilter(this);
        connect(box, &QLineEdit::textChanged, this, &LengthNote::refresh);
    }

    ~LengthNote() override { delete m_note; } // it lives in the window, not in the box

    QLabel *label() const { return m_note; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            refresh();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool full() const
    {
        // 32767 is QLineEdit's default maxLength, taken as no limit. Example: maxLength 10 with 10
        // characters while focused shows the note; 9 characters hide it.
        return m_box->isVisible() && m_box->hasFocus() && !m_box->isReadOnly()
               && m_box->maxLength() < 32767 && m_box->text().size() >= m_box->maxLength();
    }

    void refresh()
    {
        if (!full()) {
            if (m_note)
                m_note->hide();
            return;
        }
        QWidget *window = m_box->window();
        // A label is made on first need, or anew when the box now sits in another window; the
        // QPointer reads null if the window has deleted the label.
        if (!m_note || m_note->parentWidget() != window) {
            delete m_note;
            m_note = new QLabel(window);
            m_note->setObjectName(m_box->objectName() + QStringLiteral("Note"));
            m_note->setStyleSheet(QStringLiteral("QLabel { background: #fffbe6; color: #7a4b00; "
                                                 "border: 1px solid #e0b84a; border-radius: 3px; "
                                                 "padding: 1px 6px; }"));
            m_note->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        m_note->setText(QStringLiteral("最多 %1 个字").arg(m_box->maxLength()));
        m_note->adjustSize();
        // Beside the box where the window has room, else under its right end.
        const QRect box(m_box->mapTo(window, QPoint(0, 0)), m_box->size());
        // Example: box right edge at x 200, note 80 wide, window 260 wide: 206 + 80 exceeds 256,
        // so the note goes under the box at x 120.
        QPoint at(box.right() + 6, box.center().y() - m_note->height() / 2);
        if (at.x() + m_note->width() > window->width() - 4)
            at = QPoint(std::max(0, box.right() - m_note->width()), box.bottom() + 2);
        m_note->move(at);
        m_note->raise();
        m_note->show();
    }

    QLineEdit *m_box;
    QPointer<QLabel> m_note;
};

LengthNote *noteOf(const QLineEdit *box)
{
    // A null box has no note.
    return box ? box->findChild<LengthNote *>(QString::fromLatin1(kNoteName), Qt::FindDirectChildrenOnly) : nullptr;
}

} // namespace

void noteWhenFull(QLineEdit *box)
{
    if (!noteOf(box))
        new LengthNote(box);
}

QLabel *lengthNote(const QLineEdit *box)
{
    const LengthNote *note = noteOf(box);
    return note ? note->label() : nullptr;
}

} // namespace mz
