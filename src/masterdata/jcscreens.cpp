/*
 * Constructs six table screens, each by handing the base screen the description that
 * masterdata::screen gives for its object name and then calling build(), and maps an object name
 * to a new screen of that kind, including the materials screen from spzl.h.
 */
#include "masterdata/jcscreens.h"
#include "masterdata/spzl.h"

namespace mz::masterdata {

TSplbForm::TSplbForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("SplbForm")), parent)
{
    build();
}

TSpdwForm::TSpdwForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("SpdwForm")), parent)
{
    build();
}

TCkzlForm::TCkzlForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("CkzlForm")), parent)
{
    build();
}

TKhzlForm::TKhzlForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("KhzlForm")), parent)
{
    build();
}

TGyszlForm::TGyszlForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("GyszlForm")), parent)
{
    build();
}

TygzlForm::TygzlForm(QWidget *parent) : TJcMdForm(masterdata::screen(QStringLiteral("ygzlForm")), parent)
{
    build();
}

QDialog *makeScreen(const QString &objectName, QWidget *parent)
{
    // Names compare exactly and case-sensitively, so "ygzlForm" must keep its lower-case first
    // letter; an unmatched name gives nullptr, which callers must check.
    if (objectName == QLatin1String("SplbForm"))
        return new TSplbForm(parent);
    if (objectName == QLatin1String("SpdwForm"))
        return new TSpdwForm(parent);
    if (objectName == QLatin1String("CkzlForm"))
        return new TCkzlForm(parent);
    if (objectName == QLatin1String("KhzlForm"))
        return new TKhzlForm(parent);
    if (objectName == QLatin1String("GyszlForm"))
        return new TGyszlForm(parent);
    if (objectName == QLatin1String("ygzlForm"))
        return new TygzlForm(parent);
    if (objectName == QLatin1String("SpzlForm"))
        return new TSpzlForm(parent);
    return nullptr;
}

} // namespace mz::masterdata
