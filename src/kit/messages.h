#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace mz {

enum class MessageKind { Information, Warning, Error, Question };

struct Message {
    MessageKind kind;
    QString caption;
    QString text;
    // For a question: 否 is the answer Enter gives, because 是 would
    // discard or replace something the user may not mean to.
    bool noByDefault = false;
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
// The same, 否 being the default answer (Message::noByDefault).
bool askNoByDefault(const QString &text, QWidget *parent = nullptr, const QString &caption = kInfoCaption);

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

// The file-open, folder and save dialogs, behind one service like the
// messages, so that tests can say what the next dialog returns.
enum class FileDialogKind { Open, Save, Folder };

struct FileRequest {
    FileDialogKind kind;
    QString caption;
    QString directory; // where the dialog starts, or the suggested file for Save
    QString filter;    // e.g. "Excel 文件 (*.xlsx *.xls)"; empty for Folder
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path; empty when the user cancels.
    virtual QString choose(const FileRequest &request, QWidget *parent) = 0;
};

namespace files {

QString open(QWidget *parent, const QString &caption, const QString &directory = {},
             const QString &filter = {});
QString save(QWidget *parent, const QString &caption, const QString &suggested = {},
             const QString &filter = {});
QString folder(QWidget *parent, const QString &caption, const QString &directory = {});

// Replaces the service (not owned); nullptr restores the dialogs.
void install(FileDialogService *service);

} // namespace files

// Keeps every request; answers from a script of paths (an empty path is a
// cancel, and so is every request after the script has run out).
class FileDialogRecorder : public FileDialogService {
public:
    FileDialogRecorder() { files::install(this); }
    ~FileDialogRecorder() override { files::install(nullptr); }
    FileDialogRecorder(const FileDialogRecorder &) = delete;
    FileDialogRecorder &operator=(const FileDialogRecorder &) = delete;

    QString choose(const FileRequest &request, QWidget *parent) override;

    void answer(const QString &path) { m_answers.append(path); }
    const QList<FileRequest> &requests() const { return m_requests; }

private:
    QList<FileRequest> m_requests;
    QStringList m_answers;
};

} // namespace mz
