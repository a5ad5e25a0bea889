// The About box: the icon, the version, two lines of credits, "OK" and a picture.
#pragma once

#include <QDialog>
#include <string>

#include "core/version.h"

namespace kesh {

inline constexpr const char* kAboutTitle = "About Kesh";
inline const std::string kVersionLine = std::string("Kesh Version ") + kVersion;

// A fixed-size box laid out in dialog units from its own font. "OK", Escape and the close
// button end it.
class AboutDialog : public QDialog {
    Q_OBJECT

  public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace kesh
