#include "kit/look.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>

namespace mz {

namespace {

// Fusion with room around a button's caption: "导出Excel F6" would
// otherwise fill its button from edge to edge.
class Look final : public QProxyStyle {
public:
    Look() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &contents,
                           const QWidget *widget) const override
    {
        QSize size = QProxyStyle::sizeFromContents(type, option, contents, widget);
        if (type == CT_PushButton)
            size += QSize(2 * kButtonPadding, 4);
        return size;
    }

    static constexpr int kButtonPadding = 10;
};

} // namespace

void applyLook(QApplication &app)
{
    app.setStyle(new Look);
    // Named explicitly: left to itself Qt may pick Japanese glyph forms.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSize(10);
    app.setFont(font);

    QPalette p = app.style()->standardPalette();
    p.setColor(QPalette::Window, QColor(0xf4, 0xf5, 0xf7));
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::AlternateBase, QColor(0xf0, 0xf4, 0xfa));
    p.setColor(QPalette::Button, QColor(0xe9, 0xec, 0xf1));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xb5));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xfb, 0xe6));
    app.setPalette(p);
}

} // namespace mz
