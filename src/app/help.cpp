#include "app/help.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>

namespace mz::help {

namespace {

Viewer &viewer()
{
    static Viewer v;
    return v;
}

} // namespace

QString documentPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kFileName));
}

void open()
{
    const QUrl url = QUrl::fromLocalFile(documentPath());
    if (viewer())
        viewer()(url);
    else
        QDesktopServices::openUrl(url); // a failure is not the operator's concern
}

void setViewer(Viewer v) { viewer() = std::move(v); }

} // namespace mz::help
