#pragma once

#include <QDialog>
#include <QString>

class QTextBrowser;

namespace mz {

// The program's own help window: the help document shipped beside the
// program, in a text browser whose links work (the contents at the top
// lead to each part, links to web pages open in the desktop's browser).
// It needs no program of the desktop, so F1 works on any machine.
class THelpForm : public QDialog {
    Q_OBJECT
public:
    explicit THelpForm(QWidget *parent = nullptr);

    QTextBrowser *browser() const { return m_browser; }
    // Shows the document from its start (again, when it was shown before).
    void showDocument();

private:
    QTextBrowser *m_browser = nullptr;
};

namespace help {

inline constexpr const char *kFileName = "help.html";

// The help document beside the program.
QString documentPath();

} // namespace help

} // namespace mz
