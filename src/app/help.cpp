/*
 * Help window that loads help.html from the program's directory into a QTextBrowser. Back and Home
 * walk the browser's history. Back is enabled only while there is history to go back to.
 * showDocument reloads from the start on every call.
 */
#include "app/help.h"

#include "kit/form.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace mz {

namespace help {

QString documentPath()
{
    // The path is help.html in the executable's directory, not in the working directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kFileName));
}

} // namespace help

THelpForm::THelpForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("helpForm"));
    setWindowTitle(QStringLiteral("帮助"));
    auto *column = new QVBoxLayout(this);
    m_browser = form::add(column, QStringLiteral("helpBrowser"), new QTextBrowser, 1);
    m_browser->setOpenExternalLinks(true); // web pages in the desktop's browser
    column->addLayout(form::buttonRow(
        this,
        {{QStringLiteral("backBtn"), QStringLiteral("返回 Backspace"), QKeySequence(Qt::Key_Backspace),
          [this] { m_browser->backward(); }},
         {QStringLiteral("homeBtn"), QStringLiteral("目录 Home"), QKeySequence(Qt::Key_Home),
          [this] { m_browser->home(); }},
         {QStringLiteral("closeBtn"), QStringLiteral("关闭 Esc"), QKeySequence(Qt::Key_Escape),
          [this] { reject(); }}},
        Qt::AlignRight));
    // The back button is found by its object name, so it must keep the name given in the button
    // row.
    connect(m_browser, &QTextBrowser::backwardAvailable, this, [this](bool available) {
        if (auto *back = findChild<QWidget *>(QStringLiteral("backBtn")))
            back->setEnabled(available);
    });
    resize(900, 680);
}

void THelpForm::showDocument()
{
    const QString path = help::documentPath();
    if (QFileInfo::exists(path)) {
        m_browser->setSource(QUrl::fromLocalFile(path));
        // Clearing the history makes a reopened window start fresh, so Back cannot return to pages
        // from an earlier viewing.
        m_browser->clearHistory();
    } else {
        // The path is escaped, so characters such as < or & in a folder name show literally
        // instead of breaking the page.
        m_browser->setHtml(QStringLiteral("<h2>找不到帮助文件</h2><p>帮助文件应在：%1</p>")
                               .arg(QDir::toNativeSeparators(path).toHtmlEscaped()));
    }
    if (!isVisible()) {
        // This applies to a first showing only. It shrinks to the screen's available area less 40
        // pixels on each axis; for example, 900x680 on an 800x600 area becomes 760x560.
        if (const QScreen *s = screen())
            resize(std::min(width(), s->availableGeometry().width() - 40),
                   std::min(height(), s->availableGeometry().height() - 40));
    }
    show();
    raise();
    activateWindow();
    m_browser->setFocus();
}

} // namespace mz
