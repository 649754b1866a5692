#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace mz {

enum class MessageKind { Information, Warning, Error, Question };

struct Message {
    MessageKind kind;
    QString caption;
    QString text;
};

// Every message box of the program goes through here, so that tests can
// record the messages and answer the questions.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual void show(const Message &message, QWidget *parent) = 0;
    // A yes/no question; returns true for yes.
    virtual bool ask(const Message &message, QWidget *parent) = 0;
};

namespace msg {

inline const QString kInfoCaption = QStringLiteral("信息");
inline const QString kPromptCaption = QStringLiteral("提示信息");

void info(const QString &text, QWidget *parent = nullptr, const QString &caption = kInfoCaption);
void warning(const QString &text, QWidget *parent = nullptr,
             const QString &caption = kInfoCaption);
void error(const QString &text, QWidget *parent = nullptr, const QString &caption = kInfoCaption);
bool ask(const QString &text, QWidget *parent = nullptr, const QString &caption = kInfoCaption);

// Replaces the service (not owned); nullptr restores the message boxes.
void install(MessageService *service);

} // namespace msg

// Keeps every message; answers questions from a script (yes when the
// script has run out).
class MessageRecorder : public MessageService {
public:
    MessageRecorder() { msg::install(this); }
    ~MessageRecorder() override { msg::install(nullptr); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    void show(const Message &message, QWidget *parent) override;
    bool ask(const Message &message, QWidget *parent) override;

    void answer(bool yes) { m_answers.append(yes); }
    const QList<Message> &messages() const { return m_messages; }
    QString lastText() const { return m_messages.isEmpty() ? QString() : m_messages.last().text; }
    void clear() { m_messages.clear(); }

private:
    QList<Message> m_messages;
    QList<bool> m_answers;
};

} // namespace mz
