// What the main dialog does, without any window: reading its fields into the settings of a
// run, the list of input files, "Convert" with its colour map check and the summing up of
// the run, and the 3DO file a row's preview shows. The Qt dialog and the Win32 dialog are
// views over it: they copy their controls' contents in and show what it returns.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "frontend/input_list.h"
#include "run/run.h"
#include "run/settings.h"

namespace kesh {

// The contents of the dialog's fields, as its controls hold them.
struct DialogFields {
    std::string colourMap = kDefaultColourMapFile;  // the colour map field
    int groupPosition = 0;                          // "Group:", 0 for "Red (default)"
    std::string maxGeo = kDefaultMaxGeoText;        // "MaxGeo:"
    std::string scale = kDefaultScaleText;          // "Scale:"
    bool xwaChecked = true;                         // "OPTs are XW-Alliance"
    bool fitEngineChecked = false;                  // "Fit engine limits"
};

// The settings a run takes from the fields: Group by position, MaxGeo and Scale as atoi and
// atof read them in the C locale, palette 3584 when "OPTs are XW-Alliance" is checked and
// 7680 when not, the colour map file only with texture support, and "Fit engine limits".
RunSettings SettingsFromFields(bool allowTextures, const DialogFields& fields);

// What the fields' texts make of the run when they are not what they seem: a Scale or MaxGeo
// that is not wholly a number is read as far as it is one (0 when not at all), and a MaxGeo
// of 0 writes no geometry set. One line each, in the order of the fields; none when all is
// well.
std::vector<std::string> FieldWarnings(const DialogFields& fields);

// What "Convert" ended with.
struct ConvertOutcome {
    bool ran = false;     // false when the colour map check stopped it before any file
    std::string message;  // the message to show; empty for none
};

class ConverterLogic {
  public:
    // Converts a batch, stepping the view's progress bar under its wait cursor; the view
    // passes RunConversion, or a test something in its place.
    using Runner = std::function<RunReport(const RunSettings&, const std::vector<std::string>&)>;

    // `allowTextures` holds for the dialog's whole life.
    explicit ConverterLogic(bool allowTextures) : allowTextures_(allowTextures) {}

    bool allowTextures() const { return allowTextures_; }
    std::string Title() const;

    InputList& files() { return files_; }
    const InputList& files() const { return files_; }

    // "Convert": with texture support, first makes sure the colour map opens and is whole,
    // and otherwise says so and converts nothing. Then runs the batch over every file of the
    // list, gives each row its result and tooltip, and sums up a run with failures, or with
    // warnings about the colour map or MAT names that collide, in the message.
    ConvertOutcome Convert(const DialogFields& fields, const Runner& runner);

    // The tooltip of the colour map field for `name`: the file it names now, and what is
    // wrong with it.
    std::string ColourMapTipFor(const std::string& name) const;

    // The 3DO file converted from row `row`, when it exists; empty otherwise.
    std::string PreviewModel(size_t row) const;

  private:
    bool allowTextures_ = false;
    InputList files_;
};

}  // namespace kesh
