/*
 * Routes every message box and file dialog through a replaceable service pointer. The msg and
 * files functions pack their arguments into a Message or FileRequest and call whichever service is
 * installed, by default one backed by QMessageBox or QFileDialog. Installing null restores the
 * default. The recorders install themselves on construction, restore the default on destruction
 * and answer from queued scripts.
 */
#include "kit/messages.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>

namespace mz {

namespace {

class BoxService final : public MessageService {
public:
    void show(const Message &message, QWidget *parent) override
    {
        QMessageBox box(icon(message.kind), message.caption, message.text, QMessageBox::Ok, parent);
        // Captions are set on the buttons directly, so they do not depend on which Qt translations
        // are loaded.
        box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
        box.exec();
    }

    bool ask(const Message &message, QWidget *parent) override
    {
        QMessageBox box(QMessageBox::Question, message.caption, message.text,
                        QMessageBox::Yes | QMessageBox::No, parent);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
        // Enter presses the default button, so noByDefault decides what a hasty Enter answers.
        box.setDefaultButton(message.noByDefault ? QMessageBox::No : QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    }

private:
    static QMessageBox::Icon icon(MessageKind kind)
    {
        switch (kind) {
        case MessageKind::Information: return QMessageBox::Information;
        case MessageKind::Warning: return QMessageBox::Warning;
        case MessageKind::Error: return QMessageBox::Critical;
        case MessageKind::Question: return QMessageBox::Question;
        }
        // Reached only for a value outside the enumeration.
        return QMessageBox::NoIcon;
    }
};

BoxService g_boxes;
MessageService *g_service = &g_boxes;

class DialogService final : public FileDialogService {
public:
    // The file type's extension is added to a name typed without it, and
    // the dialog asks before replacing the file that name then gives.
    static QString saveFileName(const FileRequest &request, QWidget *parent)
    {
        QFileDialog dialog(parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The first "*.ext" pattern in the filter gives the default suffix. Example: "Excel 文件
        // (*.xlsx *.xls)" yields xlsx; a filter without such a pattern adds none.
        const QRegularExpressionMatch suffix =
            QRegularExpression(QStringLiteral("\\*\\.(\\w+)")).match(request.filter);
        if (suffix.hasMatch())
            dialog.setDefaultSuffix(suffix.captured(1));
        // A cancel, or no selected file, gives the empty path the service promises.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        return dialog.selectedFiles().constFirst();
    }

    QString choose(const FileRequest &request, QWidget *parent) override
    {
        switch (request.kind) {
        case FileDialogKind::Open:
            // Open and Folder use Qt's static helpers, which return an empty string on cancel.
            return QFileDialog::getOpenFileName(parent, request.caption, request.directory,
                                                request.filter);
        case FileDialogKind::Save:
            return saveFileName(request, parent);
        case FileDialogKind::Folder:
            return QFileDialog::getExistingDirectory(parent, request.caption, request.directory);
        }
        return {};
    }
};

DialogService g_dialogs;
FileDialogService *g_files = &g_dialogs;

} // namespace

namespace msg {

void info(const QString &text, QWidget *parent, const QString &caption)
{
    g_service->show({MessageKind::Information, caption, text, false}, parent);
}

void warning(const QString &text, QWidget *parent, const QString &caption)
{
    g_service->show({MessageKind::Warning, caption, text, false}, parent);
}

void error(const QString &text, QWidget *parent, const QString &caption)
{
    g_service->show({MessageKind::Error, caption, text, false}, parent);
}

bool ask(const QString &text, QWidget *parent, const QString &caption)
{
    return g_service->ask({MessageKind::Question, caption, text, false}, parent);
}

bool askNoByDefault(const QString &text, QWidget *parent, const QString &caption)
{
    return g_service->ask({MessageKind::Question, caption, text, true}, parent);
}

// Null brings back the message-box service.
void install(MessageService *service) { g_service = service ? service : &g_boxes; }

} // namespace msg

namespace files {

QString open(QWidget *parent, const QString &caption, const QString &directory,
             const QString &filter)
{
    return g_files->choose({FileDialogKind::Open, caption, directory, filter}, parent);
}

QString save(QWidget *parent, const QString &caption, const QString &suggested,
             const QString &filter)
{
    // For Save the request's directory field carries the suggested file, used as the dialog's
    // starting path.
    return g_files->choose({FileDialogKind::Save, caption, suggested, filter}, parent);
}

QString folder(QWidget *parent, const QString &caption, const QString &directory)
{
    return g_files->choose({FileDialogKind::Folder, caption, directory, {}}, parent);
}

void install(FileDialogService *service) { g_files = service ? service : &g_dialogs; }

} // namespace files

void MessageRecorder::show(const Message &message, QWidget *)
{
    m_messages.append(message);
}

bool MessageRecorder::ask(const Message &message, QWidget *)
{
    m_messages.append(message);
    // Each question takes the next scripted answer; an empty script answers yes.
    return m_answers.isEmpty() ? true : m_answers.takeFirst();
}

QString FileDialogRecorder::choose(const FileRequest &request, QWidget *)
{
    m_requests.append(request);
    // Each request takes the next scripted path; an empty script returns an empty path, which
    // reads as a cancel.
    return m_answers.isEmpty() ? QString() : m_answers.takeFirst();
}

} // namespace mz
