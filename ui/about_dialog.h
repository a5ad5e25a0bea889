// The About box: the icon, the version, two lines of credits, "OK" and a picture.
#pragma once

#include <QDialog>

#include "frontend/dialog_texts.h"

namespace kesh {

// A fixed-size box laid out in dialog units from its own font. "OK", Escape and the close
// button end it.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace kesh
