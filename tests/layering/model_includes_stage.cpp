// Compiled against the bottom library alone, this include of a stage (the OPT reader) must
// fail: the model records know nothing of the stages that fill them.
#include "opt/load_opt.h"
