/*
 * Builds the version dialog. A 128-pixel picture is painted in code beside the program's name, its
 * version and a wrapped notice. The F2 button accepts and Esc rejects.
 */
#include "admin/ver.h"

#include "kit/form.h"
#include "kit/keys.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QVBoxLayout>

namespace mz {

namespace {

// A shop sign on a post: the picture beside the program's name.
QPixmap signPicture()
{
    // The transparent fill lets the dialog's background show around the rounded board and the
    // post.
    QPixmap picture(128, 128);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6b, 0x72, 0x80));
    // The post is painted first, and the board painted after it covers the post's top.
    p.drawRect(60, 70, 8, 54);
    QPainterPath board;
    board.addRoundedRect(QRectF(8, 14, 112, 60), 8, 8);
    p.setBrush(QColor(0x1f, 0x4e, 0x79));
    p.drawPath(board);
    // The gold frame lies 6 pixels inside the board's edge, with smaller corner radii.
    p.setPen(QPen(QColor(0xf2, 0xc1, 0x4e), 3));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(14, 20, 100, 48), 5, 5);
    // The font is asked for by family name. If that family is missing, Qt's font matching
    // substitutes another.
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The text is centred in the same rect as the gold frame.
    p.drawText(QRectF(14, 20, 100, 48), Qt::AlignCenter, QStringLiteral("墨舟"));
    return picture;
}

} // namespace

TverForm::TverForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("verForm"));
    setWindowTitle(QStringLiteral("软件版本"));

    auto *column = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    column->addLayout(top);

    auto *picture = form::add(top, QStringLiteral("Image1"), new QLabel);
    picture->setPixmap(signPicture());
    picture->setAlignment(Qt::AlignTop);

    auto *names = new QVBoxLayout;
    top->addLayout(names, 1);
    auto *program = form::add(names, QStringLiteral("Label1"), new QLabel(QStringLiteral("墨舟广告招牌制作管理软件")));
    QFont big = program->font();
    // The program's name is shown at one and a half times the label's usual point size.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    program->setFont(big);
    form::add(names, QStringLiteral("Label2"), new QLabel(QStringLiteral("V 090916")));
    auto *notice = form::add(names, QStringLiteral("Label3"),
                             new QLabel(QStringLiteral(
                                 "本软件用于广告招牌制作店的业务接单、收款、材料采购与库存、"
                                 "会员积分及统计报表等日常管理。\n\n"
                                 "请定期备份数据（系统设置→数据备份），并妥善保管操作员密码。"
                                 "本软件受著作权法保护，未经许可不得复制或传播。")),
                             1);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    column->addLayout(form::buttonRow(this,
                                      {{QStringLiteral("BitBtn1"), QStringLiteral("确定 F2"), Qt::Key_F2, [this] { accept(); }}},
                                      Qt::AlignRight));
    // Esc is bound as a separate command because the button row holds only the F2 button.
    addCommand(this, QStringLiteral("关闭"), Qt::Key_Escape, [this] { reject(); });
    resize(560, 280);
}

} // namespace mz
