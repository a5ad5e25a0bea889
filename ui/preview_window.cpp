/*
 * Opens a top-level preview of one converted model. DrawPreview renders the model at kPictureSize
 * with the given colour map, and the RGB sheet becomes a picture label; the notes that come back
 * become a selectable, word-wrapped label below it. A label is left out when its content is empty.
 * The window deletes itself when closed.
 */
#include "ui/preview_window.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include "frontend/preview.h"

namespace kesh {

namespace {

// Decodes through QFile::decodeName, the local 8-bit file-name encoding, so that paths from the
// model layer show as the file system names them.
QString FromLocal(const std::string& text) {
    return QFile::decodeName(QByteArray::fromStdString(text));
}

}  // namespace

PreviewWindow::PreviewWindow(const std::string& modelPath, const std::string& colourMapFile,
                             QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Preview - %1").arg(FromLocal(modelPath)));

    const PreviewPicture preview = DrawPreview(modelPath, colourMapFile, kPictureSize);
    if (!preview.picture.empty()) {
        const RgbImage& sheet = preview.picture;
        // The QImage first only borrows sheet.pixels, with rows of width*3 bytes (a 256-wide sheet
        // gives 768-byte rows). copy() gives picture_ its own pixels, so it stays valid after
        // `preview` is destroyed at the end of the constructor.
        picture_ = QImage(sheet.pixels.data(), sheet.width, sheet.height, sheet.width * 3,
                          QImage::Format_RGB888)
                       .copy();
    }
    for (const std::string& note : preview.notes)
        notes_.append(FromLocal(note));

    auto* layout = new QVBoxLayout(this);
    if (!picture_.isNull()) {
        auto* label = new QLabel(this);
        label->setObjectName("picture");
        label->setPixmap(QPixmap::fromImage(picture_));
        layout->addWidget(label);
    }
    if (!notes_.isEmpty()) {
        auto* text = new QLabel(notes_.join('\n'), this);
        text->setObjectName("notes");
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    }
}

}  // namespace kesh
