/*
 * Lays out the About box by hand. Each control sits at a rectangle given in dialog units, which
 * DialogUnits turns into pixels for the dialog's own font, so the whole layout grows or shrinks
 * with that font. The constructor fixes the window size first, then adds the icon, the version and
 * credit lines, the default OK button, the framed picture and the wrapped credit text, and finally
 * gives OK the focus. Text is the one helper: a top-left aligned label at a given rectangle,
 * wrapped or not.
 */
#include "ui/about_dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/artwork.h"
#include "ui/dialog_units.h"

namespace kesh {
namespace {

// The box's size in dialog units, turned into pixels by du.Size for the fixed window size.
constexpr int kWidth = 235;
constexpr int kHeight = 70;

QLabel* Text(QWidget* parent, const QString& text, const QRect& rect, bool wrap) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(wrap);
    label->setGeometry(rect);
    return label;
}

}  // namespace

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromLatin1(kAboutTitle));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(AppIcon());
    const DialogUnits du = DialogUnits::ForFont(font());
    setFixedSize(du.Size(kWidth, kHeight));

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("aboutIcon"));
    iconLabel->setPixmap(QPixmap::fromImage(PaintAppIcon(32)));
    // An icon control takes the size of its icon.
    iconLabel->setGeometry(QRect(du.Rect(9, 11, 0, 0).topLeft(), QSize(32, 32)));

    Text(this, QString::fromStdString(kVersionLine), du.Rect(40, 10, 119, 8), false)
        ->setObjectName(QStringLiteral("versionLine"));
    Text(this, QString::fromLatin1(kCreditLine), du.Rect(40, 25, 119, 8), false)
        ->setObjectName(QStringLiteral("creditLine"));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setProperty("controlId", 1);
    ok->setDefault(true);
    ok->setGeometry(du.Rect(181, 7, 47, 14));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The picture keeps its own size plus its border, centred in its place of the template
    // so that a larger font does not leave it in a corner.
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("aboutPicture"));
    picture->setPixmap(QPixmap::fromImage(PaintAboutPicture()));
    picture->setFrameStyle(QFrame::Box | QFrame::Sunken);
    picture->setLineWidth(1);
    picture->setMidLineWidth(1);
    // frameWidth covers the line and the mid line of the sunken box, so the picture's rectangle is
    // the pixmap plus that border on every side.
    const int border = picture->frameWidth();
    QRect pictureRect(QPoint(),
                      QSize(kAboutPictureWidth + 2 * border, kAboutPictureHeight + 2 * border));
    const QRect place = du.Rect(181, 32, 47, 31);
    pictureRect.moveCenter(place.center());
    // When the picture is larger than its place, centring would push it above or left of it; these
    // two steps pin its top-left to the place instead.
    if (pictureRect.left() < place.left()) pictureRect.moveLeft(place.left());
    if (pictureRect.top() < place.top()) pictureRect.moveTop(place.top());
    picture->setGeometry(pictureRect);

    Text(this, QString::fromLatin1(kCreditText), du.Rect(40, 40, 129, 22), true)
        ->setObjectName(QStringLiteral("creditText"));
    ok->setFocus();
}

}  // namespace kesh
